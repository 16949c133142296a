"""Stops and resumes the real player again and again: tarnwick.exe plays the demo scene
inside the stand-in desktop with a sound card that writes a file (soundcheck.capture_env),
and gets PAIRS stop requests (WM_USER+2), each followed by a resume request (WM_USER+3),
all through twctl.

What the player does with them (shell/PlayerApp.cpp): a stop ends the music, deletes the
scene with its sounds, and hides the window; a resume shows the window again and reads the
scene again from the player's document, so its first slide and its music come back. Every
pair is checked for:
- the window: hidden after the stop, shown after the resume (`twctl find`), and the scene
  back after the resume (`twctl slide` answers a slide again);
- the sound, by the capture's own clock (bytes of sound the device took, never the wall's:
  the null device has no clock of its own and the mixer falls behind under load): before
  each stop sound is arriving, or the stop would prove nothing; after the stop, once what
  was already mixed has drained (at most DRAIN_LIMIT seconds of sound), only zeros arrive
  for QUIET seconds; after the resume sound arrives again;
- memory: `twctl mem` after every pair, printed before the first stop and after pairs 1,
  10, 50 and the last (under Wine the private bytes are the player's committed private
  regions). From pair 10 on (the first pairs still settle) the private bytes may grow by at
  most LEAK_PER_PAIR a pair on average. Every resume makes the scene's textures and media
  graphs again, and Wine's side keeps a little of each (about 0.2 MB a pair here, while the
  player's own heap comes back to the byte and every graph's last Release returns 0); a
  scene that a stop failed to free would keep its pictures, tens of MB a pair.

Wine 10's gstreamer MP3 filters now and then hang in a graph's stop (tests/sound/
soundcheck.py), and every stop here finds the music's graph running. A request the player does not answer is looked at where the player's main
thread waits: inside Wine's DirectShow it is the platform's stall, reported with its pair
(exit code 3), anywhere else the player's own hang (exit code 1). A stop that Wine holds up
for a while and then finishes is noted and the run goes on. The same filters also fault now
and then in a thread of their own while a graph starts or stops, which ends the player. After
either, the player is started again (at most RESTARTS times, each noted) and the pair is done
again, and the memory is judged over the last player's pairs.

Prints a line per pair and a summary: pairs done, hides and shows seen, stops and silences
heard, the memory figures (the scene is read and deleted again in every pair, so a leak in
any scene class shows as growth) and the time taken. Exit code 0 when every check held.

Runs inside the Debian 13 root with TW_BIN set and a session started (scripts/stop-resume
does all of that). Arguments: [--pairs N] (default 100).
"""
import argparse
import array
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "sound"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "pylib"))
from soundcheck import (capture_env, data_offset, platform_fault, stalled_in_graph,  # noqa: E402
                        summary, wine_backtrace)
import twtest  # noqa: E402
from twtest import Player, StandIn, player_visible, settings, twctl, wait_for  # noqa: E402

PLAYER = "tarnwick.exe"
PAIRS = 100
MEMORY_AFTER = (1, 10, 50)  # and the last pair
# 48 kHz stereo, 32-bit floats.
FRAME_BYTES = 8
BYTES_PER_SECOND = 48000 * FRAME_BYTES
# Sound seconds: what was mixed before a stop may still arrive for a while (the mixer and
# the device each hold some), then the capture must stay zeros for a while longer.
DRAIN_LIMIT = 3.0
QUIET = 2.0
# Silence is exact zeros (the mixer writes nothing else when nothing plays): any sample
# louder than HEARD is sound. The scene must be at least LOUD before the first stop.
HEARD = 0.0
LOUD = 0.05
# Growth of the private bytes per pair, from pair 10 on, that counts as a leak.
LEAK_PER_PAIR = 0.5 * 1024 * 1024
# Wall-clock deadlines: only a hung or ended program ever reaches them.
WINDOW_DEADLINE = 30
SOUND_DEADLINE = 60
# A stop that Wine's graphs hold up gets this long to finish before it counts as a stall.
SLOW_STOP_DEADLINE = 120
# Players that Wine's sound filters ended and that were started again.
RESTARTS = 5


class Stop(Exception):
    """Ends the run: the message says why; platform says whether Wine is to blame."""

    def __init__(self, message, platform=False):
        super().__init__(message)
        self.platform = platform


class Capture:
    """The capture file read as it grows: its length in sound seconds, where the last sample
    that was sound ended, and the loudest sample of what was read."""

    def __init__(self, path):
        self.path = path
        self.start = None  # where the samples begin
        self.read_to = 0  # bytes of samples read, from start
        self.last_sound_end = 0  # bytes from start up to the end of the last sound heard
        self.loudest = 0.0
        self.file = None

    def update(self):
        if self.start is None:
            self.start = data_offset(self.path)
            if self.start is None:
                return
            self.file = open(self.path, "rb")
        self.file.seek(self.start + self.read_to)
        data = self.file.read()
        data = data[:len(data) // FRAME_BYTES * FRAME_BYTES]
        if not data:
            return
        samples = array.array("f", data)
        loud = max(max(samples), -min(samples))
        if loud > HEARD:
            # The sound ends with the frame of its last loud sample (two samples a frame).
            self.last_sound_end = self.read_to + (_last_loud(samples) // 2 + 1) * FRAME_BYTES
            self.loudest = max(self.loudest, loud)
        self.read_to += len(data)

    def seconds(self):
        """The sound the device took so far, in seconds."""
        self.update()
        return self.read_to / BYTES_PER_SECOND

    def last_sound(self):
        """Where (sound seconds) the last sound heard ended."""
        return self.last_sound_end / BYTES_PER_SECOND

    def close(self):
        if self.file:
            self.file.close()


def _last_loud(samples):
    """The index of the last sample louder than HEARD (the caller knows there is one)."""
    # Blocks from the end keep the Python loop short: the loud part is found by C-speed
    # max/min first.
    block = 4096
    end = len(samples)
    while end > 0:
        begin = max(0, end - block)
        part = samples[begin:end]
        if max(max(part), -min(part)) > HEARD:
            for i in range(end - 1, begin - 1, -1):
                if abs(samples[i]) > HEARD:
                    return i
        end = begin
    return 0


class Run:
    def __init__(self, pairs, home):
        self.pairs = pairs
        self.home = home
        self.env, self.capture_path = capture_env(home)
        self.capture = Capture(self.capture_path)
        self.player = None
        self.failures = []
        self.notes = []
        self.done = 0
        self.hides = self.shows = 0
        self.silent_after_stop = self.resumes_heard = self.scenes_back = 0
        self.drains = []
        self.memory = []  # (label, private, working)
        self.segment = []  # (pair, private, working) of the running player, after each pair
        self.restarts = []  # the pairs at which Wine's filters ended the player
        self.pair_seconds = []
        # Sound seconds: the first stop sent, answered, and the last sound before the quiet.
        self.first_stop = None

    # ---- Looking at the player -----------------------------------------------------------

    def fail(self, what):
        print("FAIL " + what, flush=True)
        self.failures.append(what)

    def check_alive(self, when):
        code = self.player.poll()
        if code is None:
            return
        out = self.log_text()
        if self.player.main_thread():
            out += "\nmain thread %s\n" % self.player.main_thread()
        fault = platform_fault(code, out)
        if fault:
            raise Stop("the platform ended the player %s: %s" % (when, fault), platform=True)
        raise Stop("the player ended %s (exit %r): %s" % (when, code, self.log_tail()))

    def log_text(self):
        try:
            return open(os.path.join(self.home, "player.log"), errors="replace").read()
        except OSError:
            return ""

    def log_tail(self):
        lines = [line for line in self.log_text().splitlines()
                 if line.strip() and "ALSA lib" not in line and "GStreamer" not in line]
        return " | ".join(lines)[-1500:]

    def request(self, what, pair):
        """Sends a stop or resume request. A request the player does not answer is looked at
        where its main thread waits; one that Wine's graphs hold up gets SLOW_STOP_DEADLINE
        seconds to finish. The request's last step (hiding or showing the window) tells
        whether it finished."""
        sent = time.monotonic()
        code, out = twctl(what, timeout=60)
        if code == 0:
            return
        self.check_alive("at %s %d" % (what, pair))
        if code == 2:
            raise Stop("%s %d: the player's window is gone (%s)" % (what, pair, out))
        expected = 0 if what == "stop" else 1

        def finished():
            return player_visible() == expected

        def late():
            self.notes.append("%s %d was answered only after %.0f s" % (
                what, pair, time.monotonic() - sent))
        if finished():
            return late()
        trace = wine_backtrace(PLAYER)
        where = summary(trace, PLAYER)
        print("note  %s %d was not answered (%s); the player's main thread:\n    %s"
              % (what, pair, out or "no answer", where), flush=True)
        if finished():
            return late()
        if not stalled_in_graph(trace, PLAYER):
            raise Stop("%s %d: the player hangs outside DirectShow; its main thread:\n    %s"
                       % (what, pair, where))
        if wait_for(finished, SLOW_STOP_DEADLINE, 0.5):
            self.notes.append("%s %d: Wine's DirectShow held the player for %.0f s" % (
                what, pair, time.monotonic() - sent))
            return
        self.check_alive("at %s %d" % (what, pair))
        raise Stop("%s %d: Wine's DirectShow stalled the player in a graph's stop (%.0f s "
                   "without an answer); its main thread:\n    %s"
                   % (what, pair, time.monotonic() - sent, where), platform=True)

    def wait_visible(self, expected, what, pair):
        answers = []

        def seen():
            answers[:] = [twctl("find")]
            code, out = answers[0]
            return code == 0 and (" visible %d " % expected) in out
        if wait_for(seen, WINDOW_DEADLINE):
            return True
        self.check_alive("after %s %d" % (what, pair))
        self.fail("%s %d: the window is not %s within %d s; twctl find last answered %r" % (
            what, pair, "shown" if expected else "hidden", WINDOW_DEADLINE, answers[0]))
        return False

    def quiet_after(self, since):
        """Waits until the capture has QUIET seconds of zeros after the last sound, counted
        from `since` (sound seconds). Returns how long sound still arrived after `since`,
        or None when it kept coming for DRAIN_LIMIT seconds of sound."""
        outcome = []

        def settled():
            now = self.capture.seconds()
            sound_end = max(since, self.capture.last_sound())
            if now - sound_end >= QUIET:
                outcome.append(sound_end - since)
                return True
            if sound_end - since > DRAIN_LIMIT:
                outcome.append(None)
                return True
            return False
        if not wait_for(settled, SOUND_DEADLINE, 0.1):
            raise Stop("the capture did not grow by %.0f s of sound within %d s: the sound "
                       "device stopped taking sound" % (QUIET, SOUND_DEADLINE))
        return outcome[0]

    def read_memory(self, label, quiet=False):
        code, out = twctl("mem", PLAYER)
        m = re.search(r"private (\d+) working (\d+) peak \d+ from (\w+)", out) if code == 0 else None
        if not m:
            self.fail("memory after %s: twctl mem answered %r (%r)" % (label, code, out))
            return
        private, working = int(m.group(1)), int(m.group(2))
        if label.startswith("pair "):
            self.segment.append((int(label.split()[1]), private, working))
        if quiet:
            return
        self.memory.append((label, private, working))
        print("memory after %s: private %.1f MB (from %s), working set %.1f MB" % (
            label, private / 2 ** 20, m.group(3), working / 2 ** 20), flush=True)

    # ---- The run --------------------------------------------------------------------------

    def start(self):
        standin = StandIn()
        if not standin.started():
            raise Stop("the stand-in desktop did not start")
        with open(os.path.join(self.home, "player.log"), "w") as log:
            self.player = Player(PLAYER, limit=24 * 3600, env=self.env, log=log)
        if not self.player.started(60):
            raise Stop("the player did not start")
        if not wait_for(lambda: player_visible() == 1, 60):
            self.check_alive("before it showed its window")
            raise Stop("the player did not show its window within 60 s")
        if not wait_for(lambda: self.capture.seconds() > 0 and self.capture.loudest > LOUD,
                        SOUND_DEADLINE, 0.2):
            self.check_alive("before its sound was heard")
            raise Stop("the scene was not heard within %d s of the start (loudest sample %g)"
                       % (SOUND_DEADLINE, self.capture.loudest))
        print("the scene is heard (%.1f s of sound so far, loudest sample %.2f)"
              % (self.capture.seconds(), self.capture.loudest), flush=True)
        return standin

    def restart(self, n, why):
        """Wine's filters ended the player at pair n: a new player, a new capture, and a new
        stretch of memory readings."""
        self.restarts.append(n)
        self.notes.append("pair %d: %s; the player was started again" % (n, why))
        print("note  pair %d: %s; starting the player again" % (n, why), flush=True)
        if self.player.poll() is None:
            self.player.kill()
        self.capture.close()
        if os.path.exists(self.capture_path):
            os.remove(self.capture_path)
        self.capture = Capture(self.capture_path)
        self.segment = []
        with open(os.path.join(self.home, "player.log"), "w") as log:
            self.player = Player(PLAYER, limit=24 * 3600, env=self.env, log=log)
        if not self.player.started(60) or not wait_for(lambda: player_visible() == 1, 60):
            raise Stop("the player did not start again")
        if not wait_for(lambda: self.capture.seconds() > 0 and self.capture.loudest > LOUD,
                        SOUND_DEADLINE, 0.2):
            raise Stop("the player started again was not heard within %d s" % SOUND_DEADLINE)

    def playing(self):
        """Whether sound is arriving now: the last sound ends within the newest tenth of a
        second of the capture."""
        return self.capture.seconds() - self.capture.last_sound() < 0.1

    def pair(self, n):
        began = time.monotonic()
        if n == 1:
            # For comparison only: the scene's memory still settles in its first seconds.
            self.read_memory("the start, before stop 1 (with the scene)")
        if not wait_for(self.playing, SOUND_DEADLINE, 0.05):
            # A stop in a pause of the music would prove nothing.
            raise Stop("no sound arrived for a while before stop %d" % n)
        sent_at = self.capture.seconds()
        self.request("stop", n)
        stopped_at = self.capture.seconds()
        hidden = self.wait_visible(0, "stop", n)
        self.hides += hidden
        drain = self.quiet_after(stopped_at)
        if drain is None:
            self.fail("stop %d: sound still arrives %.0f s of sound after the stop"
                      % (n, DRAIN_LIMIT))
        else:
            self.silent_after_stop += 1
            self.drains.append(drain)
        if n == 1:
            self.first_stop = (sent_at, stopped_at, self.capture.last_sound())
            answer = twctl("slide")
            if answer != (3, "no slide"):
                self.fail("stop 1: a stopped player has no scene, yet it answered %r" % (answer,))

        self.request("resume", n)
        resumed_at = self.capture.seconds()
        shown = self.wait_visible(1, "resume", n)
        self.shows += shown
        # The scene is back: the show has a slide on screen and its music plays again.
        back = wait_for(lambda: twctl("slide")[0] == 0, WINDOW_DEADLINE)
        if back:
            self.scenes_back += 1
        else:
            self.check_alive("after resume %d" % n)
            self.fail("resume %d: the scene did not come back (twctl slide: %r)" % (n, twctl("slide")))
        heard = wait_for(lambda: self.capture.seconds() and self.capture.last_sound() > resumed_at,
                         SOUND_DEADLINE, 0.05)
        if heard:
            self.resumes_heard += 1
        else:
            self.check_alive("after resume %d" % n)
            self.fail("resume %d: no sound within %d s of the resume" % (n, SOUND_DEADLINE))
        self.check_alive("after pair %d" % n)
        self.done = n
        took = time.monotonic() - began
        self.pair_seconds.append(took)
        print("pair %d: stop: %s, %s; resume: %s, %s  [%.1f s]" % (
            n, "hidden" if hidden else "NOT hidden",
            "silent %.2f s of sound after the answer" % drain if drain is not None else "NOT silent",
            "shown" if shown else "NOT shown", "music again" if heard else "NO music", took),
            flush=True)
        if n in MEMORY_AFTER or n == self.pairs:
            self.read_memory("pair %d" % n)
        else:
            self.read_memory("pair %d" % n, quiet=True)

    def end_player(self):
        if not self.player or self.player.poll() is not None:
            return
        twctl("close")
        try:
            code = self.player.wait(timeout=60)
            if code != 0:
                self.fail("WM_CLOSE ended the player with exit code %r" % (code,))
        except subprocess.TimeoutExpired:
            trace = wine_backtrace(PLAYER)
            self.notes.append("the player did not end within 60 s of WM_CLOSE; its main thread: "
                              + summary(trace, PLAYER).replace("\n    ", " | "))
            if not stalled_in_graph(trace, PLAYER):
                self.fail("the player did not end after WM_CLOSE, outside DirectShow")
            self.player.kill()

    def report(self, elapsed, stopped):
        print("\n== summary", flush=True)
        print("pairs done: %d of %d" % (self.done, self.pairs))
        print("window hidden after %d stops, shown after %d resumes" % (self.hides, self.shows))
        print("scene back after %d resumes" % self.scenes_back)
        print("music: silent after %d stops; heard again after %d resumes" % (
            self.silent_after_stop, self.resumes_heard))
        if self.first_stop:
            sent, answered, last = self.first_stop
            print("the first stop, in seconds of sound: sent at %.2f, answered at %.2f, the last "
                  "sound ended at %.2f (%.2f after it was sent)" % (sent, answered, last, last - sent))
        if self.drains:
            print("sound that still arrived after a stop was answered: %.3f s at most (seconds "
                  "of sound)" % max(self.drains))
        print("capture: %.0f s of sound, %.0f MB" % (
            self.capture.seconds(), self.capture.read_to / 2 ** 20))
        for label, private, working in self.memory:
            print("memory after %s: private %.2f MB, working set %.2f MB" % (
                label, private / 2 ** 20, working / 2 ** 20))
        # Over the last player's pairs, from its tenth on (its first ones still settle).
        if len(self.segment) > 10:
            (p0, first_private, first_working), (p1, last_private, last_working) = self.segment[9], self.segment[-1]
            grown = last_private - first_private
            print("memory from pair %d to pair %d (%d pairs of one player): private %+.2f MB "
                  "(%+.3f MB a pair), working set %+.2f MB" % (
                      p0, p1, p1 - p0, grown / 2 ** 20, grown / 2 ** 20 / (p1 - p0),
                      (last_working - first_working) / 2 ** 20))
            if grown > LEAK_PER_PAIR * (p1 - p0):
                self.fail("the private bytes grew by %.2f MB from pair %d to pair %d"
                          % (grown / 2 ** 20, p0, p1))
        if self.restarts:
            print("Wine's sound filters ended the player %d times (at pairs %s); it was started "
                  "again each time" % (len(self.restarts), ", ".join(map(str, self.restarts))))
        if self.pair_seconds:
            print("a pair took %.2f s on average, %.2f s at most" % (
                sum(self.pair_seconds) / len(self.pair_seconds), max(self.pair_seconds)))
        for note in self.notes:
            print("note  " + note)
        if stopped:
            print(("PLATFORM " if stopped.platform else "FAIL ") + str(stopped))
        for failure in self.failures:
            print("FAIL " + failure)
        print("total time: %.1f s" % elapsed, flush=True)


def main():
    parser = argparse.ArgumentParser(description="Stops and resumes the player again and again.")
    parser.add_argument("--pairs", type=int, default=PAIRS)
    args = parser.parse_args()
    for exe in (PLAYER, "desktop_standin.exe", "twctl.exe"):
        if not os.path.exists(os.path.join(twtest.BIN, exe)):
            print("not built:", os.path.join(twtest.BIN, exe))
            return 1
    out = os.path.join(os.environ.get("TW_OUT") or os.path.join(os.getcwd(), "out"), "stop-resume")
    shutil.rmtree(out, ignore_errors=True)
    run = Run(args.pairs, out)
    began = time.monotonic()
    stopped = None
    standin = None
    with settings(showdialog=0, mute=0, volume=100):
        try:
            standin = run.start()
            n = 1
            while n <= args.pairs:
                try:
                    run.pair(n)
                    n += 1
                except Stop as e:
                    if not e.platform or len(run.restarts) >= RESTARTS:
                        raise
                    run.restart(n, str(e))
        except Stop as e:
            stopped = e
            print(("PLATFORM " if e.platform else "FAIL ") + str(e), flush=True)
        finally:
            if run.player:
                run.end_player()
                if run.player.poll() is None:
                    run.player.kill()
            if standin:
                standin.close()
    run.report(time.monotonic() - began, stopped)
    run.capture.close()
    if stopped and stopped.platform and not run.failures:
        return 3
    if run.restarts and not run.failures and not stopped:
        print("every check held; Wine's sound filters ended %d players on the way" % len(run.restarts))
    if stopped or run.failures:
        print("the capture and the player's log stay in", out)
        return 1
    # The capture grows by about a megabyte a second; a passing run leaves none behind.
    os.remove(run.capture_path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
