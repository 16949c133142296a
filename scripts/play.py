"""Plays the demo scene: the stand-in desktop, then the player (tarnwick.exe, which carries
the demo scene) inside its icon view.

On a virtual screen (no TW_USE_DISPLAY) it takes one screenshot of each slide while the slide
is on screen, and keeps the settings dialog out of those pictures for the run:

- The demo build lists the show's slides beside the document (demo/demo_slides.txt in the
  build folder: index, fade-in, show and fade-out seconds, whether the slide advances, name).
- For each slide in turn it polls `twctl slide`, the player's own answer of which slide it
  shows and how far into it the show is, until the player shows that slide past its fade-in
  and half-way through its show; then it takes the screenshot and saves it as
  $TW_OUT/play-NN-name.png (out/; NN the slide's index). The waits follow the player's clock,
  not the wall clock, so a slow machine only makes them longer. A slide that never advances
  is the last one taken.
- Each wait has a deadline of four times the show's seconds since the last shot, plus 60 s.
  When one passes, or the player ends, the run fails with a message that names the slide.
- Either way it ends with $TW_OUT/play-sheet.png: every shot taken as a labelled thumbnail on
  one contact sheet, for a person to look at. Old play-*.png files go first.

On a real X display it simply plays until interrupted (Ctrl+C) or until the player is
closed from its tray menu.

Runs inside the Debian 13 root with TW_BIN set (scripts/play.sh does all of that).
"""
import glob
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "pylib"))
import twtest  # noqa: E402
from twtest import StandIn, twctl  # noqa: E402

SHEET = "play-sheet.png"


class Slide:
    def __init__(self, index, fade_in, show, fade_out, advances, name):
        self.index, self.name = index, name
        self.fade_in, self.show, self.fade_out, self.advances = fade_in, show, fade_out, advances

    @property
    def length(self):
        return self.fade_in + self.show + self.fade_out

    @property
    def shot_at(self):
        """Seconds into the slide for its shot: past the fade-in, half-way through the show."""
        return self.fade_in + self.show / 2

    def file_name(self):
        return "play-%02d-%s.png" % (self.index, re.sub(r"[^a-z0-9]+", "-", self.name.lower()).strip("-"))


def read_slides(path):
    """The slides of the demo build's list, up to the first that never advances."""
    slides = []
    with open(path) as f:
        for number, line in enumerate(f, 1):
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.split(None, 5)
            if len(fields) < 6:
                raise ValueError("%s:%d: expected index, fade-in, show, fade-out, advances, name"
                                 % (path, number))
            slide = Slide(int(fields[0]), float(fields[1]), float(fields[2]), float(fields[3]),
                          fields[4] != "0", fields[5].strip())
            slides.append(slide)
            if not slide.advances:
                break
    return slides


def slide_position():
    """`twctl slide`: (index, seconds into it), or None when the player answers no slide."""
    code, out = twctl("slide", timeout=30)
    m = re.match(r"slide (\d+) at (\d+\.\d+) s$", out) if code == 0 else None
    return (int(m.group(1)), float(m.group(2))) if m else None


def wait_for_slide(player, slide, timeout):
    """Polls the player until it shows `slide` at its shot time: None then, else a message
    naming the slide and what the player last answered."""
    last = []

    def ready():
        if player.poll() is not None:
            return True
        last[:] = [slide_position()]
        return at_shot_time(slide, last[0])
    twtest.wait_for(ready, timeout)
    if player.poll() is not None:
        return "the player ended (exit code %r) while the run waited for slide %d (%s)" % (
            player.returncode, slide.index, slide.name)
    if last and at_shot_time(slide, last[0]):
        return None
    return "slide %d (%s) was not shown half-way through its show (%.1f s into it) within %.0f s; " \
           "the player last answered %s" % (slide.index, slide.name, slide.shot_at, timeout, describe(last[0]))


def at_shot_time(slide, position):
    """Whether position (index, seconds) is within `slide`, past its shot time and, for a slide
    that advances, not yet fading out: the shot would miss the slide otherwise."""
    if position is None or position[0] != slide.index or position[1] < slide.shot_at:
        return False
    return not slide.advances or position[1] < slide.fade_in + slide.show


def describe(position):
    return "no slide" if position is None else "slide %d at %.3f s" % position


def take_shots(player, out_dir, slides):
    """A screenshot of each slide at its shot time, then the contact sheet of those taken.
    The exit code: 0 when every slide was taken mid-show."""
    for old in glob.glob(os.path.join(out_dir, "play-*.png")):
        os.remove(old)
    os.makedirs(out_dir, exist_ok=True)
    taken, failures = [], []
    previous = None
    for slide in slides:
        # The show's seconds from the last shot to this one; the first slide starts at the
        # end of its fade-in.
        ahead = slide.shot_at - slide.fade_in if previous is None else \
            previous.length - previous.shot_at + slide.shot_at
        failure = wait_for_slide(player, slide, 4 * ahead + 60)
        if failure:
            failures.append(failure)
            break
        path = os.path.join(out_dir, slide.file_name())
        twtest.screenshot().save_png(path)
        taken.append((slide, path))
        # The screenshot takes a moment: the player still showing the slide afterwards, and
        # not yet fading out, says the picture is of the slide itself.
        after = slide_position()
        if at_shot_time(slide, after) or (after and after[0] == slide.index and not slide.advances):
            print("saved", path, "(slide %d, %s)" % (slide.index, describe(after)), flush=True)
        else:
            failures.append("the shot of slide %d (%s) may show a fade: after it the player answered %s"
                            % (slide.index, slide.name, describe(after)))
        previous = slide
    if not write_sheet(os.path.join(out_dir, SHEET), taken):
        failures.append("no contact sheet")
    for failure in failures:
        print("FAILED:", failure, flush=True)
    return 1 if failures else 0


def write_sheet(path, taken):
    """Every shot as a thumbnail labelled with its slide's number and name, four to a row."""
    if not taken:
        print("no shot was taken, so there is no contact sheet", flush=True)
        return False
    command = ["montage", "-font", "DejaVu-Sans", "-pointsize", "15", "-fill", "white",
               "-background", "#202020"]
    for slide, shot in taken:
        # montage reads % in a label as an escape.
        command += ["-label", ("%d  %s" % (slide.index, slide.name)).replace("%", "%%"), shot]
    command += ["-tile", "%dx" % min(4, len(taken)), "-geometry", "320x180+6+6", path]
    made = subprocess.run(command, capture_output=True, text=True)
    if made.returncode != 0:
        print("montage failed:", made.stderr.strip(), flush=True)
        return False
    print("saved", path, "(%d shots)" % len(taken), flush=True)
    return True


def shown():
    code, out = twctl("find")
    return code == 0 and " visible 1 " in out


def stop(proc, close_first=True):
    if proc.poll() is not None:
        return
    if close_first:
        twctl("close")
        try:
            proc.wait(timeout=20)
            return
        except subprocess.TimeoutExpired:
            pass
    proc.kill()
    proc.wait(timeout=20)


def main():
    for exe in ("tarnwick.exe", "desktop_standin.exe", "twctl.exe"):
        if not os.path.exists(os.path.join(twtest.BIN, exe)):
            print("not built:", os.path.join(twtest.BIN, exe))
            return 1
    on_display = bool(os.environ.get("TW_USE_DISPLAY"))
    out_dir = os.environ.get("TW_OUT") or os.path.join(os.getcwd(), "out")
    slides = []
    if not on_display:
        slides_path = os.path.join(twtest.BIN, "..", "demo", "demo_slides.txt")
        try:
            slides = read_slides(slides_path)
        except (OSError, ValueError) as e:
            print("cannot read the demo's slides:", e)
            return 1
        if not slides:
            print("the demo's slide list is empty:", slides_path)
            return 1
    dialog_before = None
    if not on_display:
        dialog_before = twctl("get", "showdialog")
        twctl("set", "showdialog", 0)

    # The player's own icon view lists the Desktop folder: give it the stand-in's icons.
    with twtest.desktop_items():
        return play(on_display, out_dir, dialog_before, slides)


def play(on_display, out_dir, dialog_before, slides):
    standin = StandIn()
    player = None
    try:
        if not standin.started():
            print("the stand-in desktop did not start")
            return 1
        player = twtest.start("tarnwick.exe")
        if not twtest.wait_for(shown, 60):
            print("the player did not show its window (exit code %r)" % (player.poll(),))
            return 1
        if on_display:
            print("Playing the demo scene; Ctrl+C or the tray menu's Exit ends it.", flush=True)
            try:
                player.wait()
            except KeyboardInterrupt:
                pass
            return 0
        return take_shots(player, out_dir, slides)
    finally:
        if player:
            stop(player)
        standin.close()
        if dialog_before is not None:
            code, out = dialog_before
            if code == 0 and out.startswith("dword "):
                twctl("set", "showdialog", out.split()[1])
            else:
                twctl("delete", "showdialog")


if __name__ == "__main__":
    sys.exit(main())
