"""Damaged copies of the demo scene through the real player, inside the stand-in desktop.

The demo scene (demo/demo_scene.dds in the build) first becomes a base document whose
slides all fade and show for a fraction of a second, so that a whole show passes in a few
seconds. Every variant is the base with one kind of damage, placed from the document's
field map (docfields.exe: one line per field the loader reads, `KIND OFFSET LENGTH
[DETAIL]`):

    control        the base itself
    rename         each distinct class name once, at one of its records
    version        \\
    string-length   one of these at every record, in turn: the record's version, the length
    count          /  of one of its strings, or one of its list counts
    truncate       cut short at offsets spread over the whole document and over its records
    size           the size fields of buffers, those of the resource store first
    random         several bytes at once from a fixed seed, mostly in the records
    payload        picture, sound, effect and mesh bytes only: the records stay intact
    extreme-size   one value that sizes what an object draws or makes set to its extreme
                   (2^31 - 1, 2^31 or 2^32 - 1), in turn at each record that holds one
                   (lightning widths and taper, firework spark and glow sizes, every
                   particle generator's size, the animated font's scale, a 3D object's
                   instance count, the lake's copy exponent), with the slide that holds it
                   kept on screen (its mode set to never end): the document still reads,
                   the slide plays for seconds, and the player must close in time

For each variant a copy of tarnwick.exe gets the variant as its "DDS" 107 (twdoc embed,
which reads the bytes back) and runs through `twctl run` (the exit code Windows gives it).
A variant must either:
  - show the player's "Cannot open file: Wrong file format." box and end with exit code 1
    once the box is answered, or
  - play: the run follows `twctl slide` until the last slide is on screen (or the show
    comes round again, or one slide stays far longer than the base's slides: the damage
    changed its times, or the variant keeps it on screen), then WM_CLOSE, and the player
    ends with exit code 0 within CLOSE_DEADLINE seconds: a slower close means frames that
    stand still. The slowest closes end the output.
A crash, a hang (no window and no box, no answer, or no exit after the box or WM_CLOSE), a
box for a document that should play (the control, damage in payload bytes only, the names
the loader does not compare) or any other exit code is a failure: the variant and its log
stay under out/hostile/failed/ and the run goes on.

Wine 10's gstreamer filters now and then hang a music graph's stop or end the program from
one of their own threads (tests/sound/soundcheck.py). Muting would not help: the "Mute"
setting only sets the graph's and the primary buffer's volumes, the graphs are built and
stopped all the same. A run that hangs inside DirectShow, ends from a thread other than the
program's main thread or on an X error (Xlib's exit), is run again (up to three times); one
that does so every time is listed on its own as "platform", apart from the player's faults,
and one that passed on another run is listed as a note. Both are kept.

Several players run at once, each with an Xvfb screen, a Wine prefix (copies of the first)
and a stand-in desktop of its own; they take variants from one list as they finish.

Runs inside the Debian 13 root with TW_BIN set and a session started (scripts/hostile-player
does all of that). Options: --jobs N (players at once), --kinds a,b (only those kinds),
--limit N (the first N variants of each kind), --ids I,J (those variants again).
"""
import argparse
import collections
import fcntl
import json
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "pylib"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "sound"))
import twtest  # noqa: E402
import soundcheck  # noqa: E402
from twtest import StandIn, twctl  # noqa: E402

SEED = 20261212
# The base's slide times (seconds). However short, every slide is drawn: the show moves on by
# at most one slide a frame.
BASE_FADE = 0.05
BASE_SHOW = 0.3
BASE_SLIDE = BASE_FADE + BASE_SHOW + BASE_FADE
BOX_CAPTION = "Tarnwick"
BOX_TEXT = "Cannot open file: Wrong file format."
# Names read by records whose class the loader already knows: not compared.
UNCOMPARED_NAMES = ("DS_SlideShow_Light", "DS_DocResManager", "DS_AudioFile")
KINDS = ("control", "rename", "version", "string-length", "count", "truncate", "size", "random",
         "payload", "extreme-size")
# The integer values of a record that size what its object draws or makes: (index among
# the record's own values, counted from the end when negative; what the value is; the
# extreme it is set to).
EXTREME_SIZES = {
    "DS_LightningGN": ((0, "core width", 0x7FFFFFFF), (6, "taper", 0x80000000), (11, "glow width", 0xFFFFFFFF)),
    "DS_FireworkSimple": ((1, "spark size", 0xFFFFFFFF), (3, "glow scale", 0xFFFFFFFF)),
    # Life, rate, size, speed and path emission end the record, after any stored particles.
    "DS_ParticleGenerator": ((-3, "particle size", 0x80000000),),
    "DS_AnimatedFont": ((1, "scale", 0x80000000),),
    # The clock's and the butterflies' instance count.
    "DS_3D_Obj_Ctrl": ((0, "instance count", 0xFFFFFFFF),),
    # Six scaled values, bump amplitude and haze height, then the copy exponent.
    "FakeLake2D": ((8, "copy exponent", 0x7FFFFFFF),),
}
# The slide container's mode that never ends the slide.
NEVER_ENDS = 1
OUTCOMES = ("box", "played", "played-partial", "platform", "FAIL")
ATTEMPTS = 3
START_DEADLINE = 90
# Every close, even of a frame at the budgets' bounds, takes a few seconds at most.
CLOSE_DEADLINE = 10
SLOWEST_SHOWN = 8
# The player answers twctl within seconds even while it builds a slide's objects.
NO_ANSWER_LIMIT = 30


# ---- The document's fields -----------------------------------------------------------------

class Field:
    def __init__(self, kind, offset, length, detail=""):
        self.kind, self.offset, self.length, self.detail = kind, offset, length, detail

    @property
    def end(self):
        return self.offset + self.length


def read_field_map(path):
    """docfields.exe's map of a document: [Field], in document order."""
    code, out = twtest.tool("docfields.exe", twtest.win_path(path), timeout=120)
    if code != 0:
        raise RuntimeError("docfields failed (exit code %r): %s" % (code, out[-400:]))
    fields = []
    for line in out.splitlines():
        f = line.split(None, 3)
        if len(f) >= 3 and f[1].isdigit():
            fields.append(Field(f[0], int(f[1]), int(f[2]), f[3].strip() if len(f) > 3 else ""))
    if not fields:
        raise RuntimeError("docfields printed no fields")
    return fields


class Record:
    """A class field, the version after it and the fields up to the next record's head."""

    def __init__(self, index, head, version):
        self.index, self.head, self.version = index, head, version
        self.name = head.detail
        self.fields = []
        self.region = ""


def split_records(fields):
    """The records of the map (nested ones apart from the record around them), each with the
    part of the document it lies in: the root, slide N, the audio files or the store."""
    records = []
    slide = -1
    region = "root"
    current = None
    for i, field in enumerate(fields):
        if field.kind == "class":
            if field.detail == "DS_SlideContainer":
                slide += 1
                region = "slide %d" % slide
            elif field.detail == "DS_AudioFile":
                region = "audio"
            elif field.detail == "DS_DocResManager":
                region = "store"
            version = fields[i + 1] if i + 1 < len(fields) and fields[i + 1].kind == "version" else None
            current = Record(len(records), field, version)
            current.region = region
            records.append(current)
        elif current is not None and field.kind != "version":
            current.fields.append(field)
    return records


def u32(doc, offset):
    return struct.unpack_from("<I", doc, offset)[0]


def make_base(showcase, records):
    """The showcase with every slide's fades and show cut short; its mode (whether it
    advances) stays. Returns (bytes, number of slides)."""
    doc = bytearray(showcase)
    slides = [r for r in records if r.name == "DS_SlideContainer"]
    for r in slides:
        if r.version is None or u32(doc, r.version.offset) < 5:
            raise RuntimeError("slide record at %d has no version 5 times" % r.head.offset)
        # Version 5: mode (4 bytes), fade-in, fade-out and show (floats).
        at = r.version.end
        values = [f for f in r.fields if f.kind == "value"][:4]
        if [f.offset for f in values] != [at, at + 4, at + 8, at + 12]:
            raise RuntimeError("slide record at %d: the map has no times where version 5 keeps them"
                               % r.head.offset)
        struct.pack_into("<fff", doc, at + 4, BASE_FADE, BASE_FADE, BASE_SHOW)
    return bytes(doc), len(slides)


# ---- Variants ------------------------------------------------------------------------------

def variant(kind, label, region, patches=(), cut=None, expect=None, holds=False):
    """patches: [(offset, bytes as hex)]; cut: the length the document is cut to; holds: the
    patches keep a slide on screen (see drive)."""
    return {"kind": kind, "label": label, "region": region,
            "patches": [(o, b.hex()) for o, b in patches], "cut": cut, "expect": expect, "holds": holds}


def apply(base, v):
    doc = bytearray(base)
    for offset, hexbytes in v["patches"]:
        b = bytes.fromhex(hexbytes)
        doc[offset:offset + len(b)] = b
    if v["cut"] is not None:
        del doc[v["cut"]:]
    return bytes(doc)


def string_length_field(doc, field):
    """Where a stored string keeps its length, and that field's width: the byte after the
    three marker bytes, or the 16- or 32-bit value after an escape of all ones."""
    n = doc[field.offset + 3]
    if n != 0xFF:
        return field.offset + 3, 1
    if struct.unpack_from("<H", doc, field.offset + 4)[0] != 0xFFFF:
        return field.offset + 4, 2
    return field.offset + 6, 4


def string_lengths(current, width, turn):
    top = (1 << (8 * width)) - 1
    # All ones in the one-byte field escapes to a wider length read from the text itself.
    choices = [top, 0, current + 1, current - 1 if current > 1 else top - 1, top - 1]
    return choices[turn % len(choices)] & top


def build_variants(base, fields, records):
    rng = random.Random(SEED)
    out = [variant("control", "the base document", "-", expect="play")]

    # One rename per distinct class name, at a record picked from its records.
    by_name = collections.OrderedDict()
    for r in records:
        by_name.setdefault(r.name, []).append(r)
    for name, rs in by_name.items():
        r = rs[rng.randrange(len(rs))]
        last = r.head.end - 2
        # Same length, so only the name differs: the last letter becomes another.
        new = b"Q\x00" if base[last:last + 2] != b"Q\x00" else b"Z\x00"
        out.append(variant("rename", "%s at %d" % (name, r.head.offset), r.region, [(last, new)],
                           expect="play" if name in UNCOMPARED_NAMES else None))

    # Every record: a version, a string length or a count, in turn.
    turns = collections.Counter()
    for r in records:
        strings = [f for f in r.fields if f.kind == "string"]
        counts = [f for f in r.fields if f.kind == "count"]
        order = ("version", "string-length", "count")
        start = r.index % 3
        for kind in order[start:] + order[:start]:
            turn = turns[kind]
            if kind == "version" and r.version:
                v = u32(base, r.version.offset)
                new = (0, v + 1, 0xFFFFFFFF)[turn % 3]
                out.append(variant(kind, "%s at %d: version %d -> %d" % (r.name, r.head.offset, v, new),
                                   r.region, [(r.version.offset, struct.pack("<I", new))],
                                   expect="play" if r.name in ("DS_SlideShow_Light", "DS_AudioFile") else None))
            elif kind == "string-length" and strings:
                s = strings[turn % len(strings)]
                at, width = string_length_field(base, s)
                old = int.from_bytes(base[at:at + width], "little")
                new = string_lengths(old, width, turn)
                out.append(variant(kind, "%s at %d: string at %d length %d -> %d" % (
                    r.name, r.head.offset, s.offset, old, new), r.region,
                    [(at, new.to_bytes(width, "little"))]))
            elif kind == "count" and counts:
                c = counts[turn % len(counts)]
                old = u32(base, c.offset)
                new = (0xFFFFFFFF, 0x7FFFFFFF, 0x10000, old + 1, 0)[turn % 5]
                if new == old:
                    new = old + 2
                out.append(variant(kind, "%s at %d: count at %d %d -> %d" % (
                    r.name, r.head.offset, c.offset, old, new), r.region,
                    [(c.offset, struct.pack("<I", new))]))
            else:
                continue
            turns[kind] += 1
            break

    region_at = region_finder(records)

    # Cuts spread over the whole file, and over the bytes of the records alone.
    record_fields = [f for f in fields if f.kind != "payload"]
    cuts = {max(1, len(base) * i // 24) for i in range(24)}
    cuts |= {record_fields[len(record_fields) * i // 24].offset + 1 for i in range(24)}
    for cut in sorted(cuts):
        out.append(variant("truncate", "cut to %d bytes" % cut, region_at(cut), cut=cut))

    # Every size field of a buffer, in the records and in the resource store.
    for turn, f in enumerate(f for f in fields if f.kind == "size"):
        old = u32(base, f.offset)
        left = len(base) - f.end
        new = (0xFFFFFFFF, old + 1, max(old, 1) - 1, left + 1, 0x80000000, old // 2)[turn % 6]
        if new == old:
            new = old + 3
        out.append(variant("size", "size at %d: %d -> %d" % (f.offset, old, new), region_at(f.offset),
                           [(f.offset, struct.pack("<I", new))]))

    # Random damage, most of it in the records: a few bytes within a small window, now and
    # then with the document cut shortly after.
    payloads = [f for f in fields if f.kind == "payload" and f.length > 0]
    for i in range(48):
        if rng.random() < 0.8 or not payloads:
            anchor = record_fields[rng.randrange(len(record_fields))].offset
        else:
            p = payloads[rng.randrange(len(payloads))]
            anchor = p.offset + rng.randrange(p.length)
        patches = []
        for _ in range(rng.randint(2, 8)):
            at = min(len(base) - 1, anchor + rng.randrange(32))
            patches.append((at, bytes([rng.randrange(256)])))
        cut = anchor + 32 + rng.randrange(64) if rng.random() < 0.15 else None
        if cut is not None and cut >= len(base):
            cut = None
        out.append(variant("random", "%d bytes near %d%s" % (len(patches), anchor,
                                                            ", cut to %d" % cut if cut else ""),
                           region_at(anchor), patches, cut))

    # Payload bytes only: the reading is the same, what the objects make of the bytes is not.
    if payloads:
        for i in range(16):
            p = payloads[len(payloads) * i // 16]
            patches = [(p.offset + rng.randrange(p.length), bytes([rng.randrange(256)]))
                       for _ in range(min(16, p.length))]
            out.append(variant("payload", "%d bytes in the %d-byte payload at %d" % (
                len(patches), p.length, p.offset), region_at(p.offset), patches, expect="play"))
    # Sizes at their extreme: each quad far larger than the picture, thousands of them a frame,
    # or the most instances and the largest copy an object makes, on a slide that stays.
    slide_modes = {r.region: r.version.end for r in records if r.name == "DS_SlideContainer"}
    for r in records:
        values = [f for f in r.fields if f.kind == "value"]
        for index, what, extreme in EXTREME_SIZES.get(r.name, ()):
            if not -len(values) <= index < len(values):
                continue
            f = values[index]
            if f.length != 4 or f.detail not in ("int", "uint", "long"):
                continue
            patches = [(f.offset, struct.pack("<I", extreme))]
            if r.region in slide_modes:
                patches.append((slide_modes[r.region], struct.pack("<I", NEVER_ENDS)))
            out.append(variant("extreme-size", "%s at %d: %s %d -> %d" % (
                r.name, r.head.offset, what, u32(base, f.offset), extreme), r.region, patches, expect="play",
                holds=r.region in slide_modes))
    for i, v in enumerate(out):
        v["id"] = i
    return out


def region_finder(records):
    heads = [(r.head.offset, r.region) for r in records]

    def region_at(offset):
        region = "header"
        for at, name in heads:
            if at > offset:
                break
            region = name
        return region
    return region_at


# ---- One player ----------------------------------------------------------------------------

class Log:
    def __init__(self):
        self.lines = []
        self.started = time.monotonic()

    def __call__(self, text):
        self.lines.append("[%6.1f s] %s" % (time.monotonic() - self.started, text))


def slide_answer():
    """(twctl's exit code, (index, seconds) or None)."""
    code, out = twctl("slide", timeout=30)
    m = re.match(r"slide (\d+) at (\d+\.\d+) s$", out) if code == 0 else None
    return code, ((int(m.group(1)), float(m.group(2))) if m else None)


def wine_fault(text):
    m = re.search(r"^wine: Unhandled .*$", text, re.M)
    return m.group(0) if m else None


def fault_thread(text):
    m = re.search(r"^wine: Unhandled .*\(thread ([0-9a-f]+)\)", text, re.M)
    return int(m.group(1), 16) if m else None


def run_once(exe, log_path, last_slide, log, holds=False):
    """One run of the player with its document: (outcome, detail, platform), where platform
    says that a failure looks like one of Wine's or X's own (see ended and hung)."""
    with open(log_path, "w") as wine_log:
        player = twtest.Player(exe, limit=600, log=wine_log)
        try:
            return drive(player, last_slide, log, log_path, holds)
        finally:
            if player.poll() is None:
                player.kill()
                log("player killed")
            gone = twtest.wait_for(lambda: twctl("find")[0] == 2, 30)
            if not gone:
                log("a player window stayed after the kill: the prefix's programs end")
                subprocess.run(["wineserver", "-k"], capture_output=True)


def ended(player, log_path, log, want):
    """The outcome of a player that ended: its exit code checked against want."""
    code = player.poll()
    text = open(log_path, errors="replace").read()
    fault = wine_fault(text)
    log("exit code %r%s" % (code, "; " + fault if fault else ""))
    if code == want and not fault:
        return None, None
    main = player.main_thread()
    thread = fault_thread(text)
    # Xlib ends a program with exit code 1 on an X error that Wine does not handle; seen
    # once in hundreds of runs, while a window was configured, and not again on the same
    # document. Run again: an error the document causes comes back every time.
    platform = ((thread is not None and main is not None and thread != int(main, 16)) or
                (isinstance(code, int) and code in soundcheck.EXCEPTION_EXITS and not fault) or
                "X Error of failed request" in text)
    return "crash" if fault or code not in (0, 1) else "exit code %r" % (code,), platform


def hung(log, what):
    """A run that hangs: the player's main thread from winedbg, and whether it waits in
    DirectShow."""
    trace = soundcheck.wine_backtrace("tarnwick.exe")
    log("hang: %s; main thread:\n    %s" % (what, soundcheck.summary(trace, "tarnwick.exe")))
    return soundcheck.stalled_in_graph(trace, "tarnwick.exe")


def drive(player, last_slide, log, log_path, holds=False):
    """holds: the variant keeps one slide on screen, which the run then watches for seconds
    before it closes the player, also where that slide is the last."""
    if not player.started(60):
        return "FAIL", "twctl run did not start the player", False
    log(player.pid_line.strip())
    # Start: the slide show, or the box.
    deadline = time.monotonic() + START_DEADLINE
    first = None
    window_seen = False
    while time.monotonic() < deadline:
        if player.poll() is not None:
            fault, platform = ended(player, log_path, log, None)
            return "FAIL", "ended before a box or a slide: %s" % fault, platform
        code, position = slide_answer()
        if position:
            first = position
            break
        window_seen = window_seen or code in (1, 3)
        code, out = twctl("msgbox", "--timeout", "1")
        if code != 3 and "caption:" in out:
            log("box: " + out.replace("\n", " | "))
            return after_box(player, out, log, log_path)
    if first is None:
        if window_seen and player.poll() is None:
            log("a window but no slide within %d s" % START_DEADLINE)
            return close(player, log, log_path, "played-partial", "no slide on screen")
        return "FAIL", "hang: no box and no slide within %d s" % START_DEADLINE, \
            hung(log, "no box and no slide")

    # Playing: follow the show to its last slide.
    log("slide %d at %.3f s" % first)
    seen = {first[0]}
    previous = first
    last_answer = time.monotonic()
    play_deadline = time.monotonic() + 60 + 4 * BASE_SLIDE * (last_slide + 1)
    stayed = None
    while max(seen) < last_slide or holds:
        if player.poll() is not None:
            fault, platform = ended(player, log_path, log, None)
            return "FAIL", "ended while it played: %s" % fault, platform
        if time.monotonic() > play_deadline:
            stayed = "the show reached slide %d of %d within the deadline" % (max(seen), last_slide)
            break
        code, position = slide_answer()
        if code == 0 and position:
            last_answer = time.monotonic()
            if position[0] < previous[0]:
                log("slide %d at %.3f s: the show came round" % position)
                seen.add(last_slide)  # every slide the show has was on screen
                break
            if position != previous:
                log("slide %d at %.3f s" % position)
            seen.add(position[0])
            previous = position
            if position[1] > 3 * BASE_SLIDE + 5:
                stayed = "the show stays on slide %d (%.1f s into it)" % position
                break
        elif time.monotonic() - last_answer > NO_ANSWER_LIMIT:
            return "FAIL", "hang: no slide answer for %d s" % NO_ANSWER_LIMIT, \
                hung(log, "no slide answer")
    return close(player, log, log_path, "played-partial" if stayed else "played",
                 stayed or "slides 0 to %d" % last_slide)


def close(player, log, log_path, outcome, detail):
    asked = time.monotonic()
    code, out = twctl("close")
    log("close: %s" % out)
    failure = exit_failure(player, log, log_path, 0, "WM_CLOSE")
    # How long the player took to close shows a frame that stands still.
    return failure or (outcome, "%s, closed in %.1f s" % (detail, time.monotonic() - asked), False)


def close_seconds(detail):
    """How long a played run took to close, from its detail (None for other outcomes)."""
    found = re.search(r"closed in ([0-9.]+) s", detail or "")
    return float(found.group(1)) if found else None


def exit_failure(player, log, log_path, expected_code, after):
    """The failure when the player does not end with expected_code soon after `after`."""
    try:
        player.wait(CLOSE_DEADLINE)
    except subprocess.TimeoutExpired:
        return "FAIL", "hang: no exit within %d s of %s" % (CLOSE_DEADLINE, after), \
            hung(log, "no exit after %s" % after)
    fault, platform = ended(player, log_path, log, expected_code)
    if fault:
        return "FAIL", "after %s: %s" % (after, fault), platform
    return None


def after_box(player, out, log, log_path):
    lines = dict(line.split(": ", 1) for line in out.splitlines() if ": " in line)
    if lines.get("caption") != BOX_CAPTION or lines.get("text") != BOX_TEXT:
        return "FAIL", "another box: %s" % out.replace("\n", " | "), False
    failure = exit_failure(player, log, log_path, 1, "the box")
    return failure or ("box", "", False)


def run_variant(v, base, pristine, work, failed_dir, last_slide):
    doc = apply(base, v)
    name = "%03d-%s" % (v["id"], v["kind"])
    doc_path = os.path.join(work, "variant.dds")
    exe = os.path.join(work, "tarnwick.exe")
    log = Log()
    started = time.monotonic()
    with open(doc_path, "wb") as f:
        f.write(doc)
    shutil.copyfile(pristine, exe)
    code, out = twtest.tool("twdoc.exe", "embed", twtest.win_path(exe), twtest.win_path(doc_path))
    if code != 0 or out != "embedded %d bytes" % len(doc):
        raise RuntimeError("twdoc embed: exit code %r: %s" % (code, out))
    attempts = []
    for attempt in range(1, ATTEMPTS + 1):
        log("attempt %d: %s (%s)" % (attempt, v["label"], v["region"]))
        wine_log = os.path.join(work, "wine.log")
        outcome, detail, platform = run_once(exe, wine_log, last_slide, log, v["holds"])
        log("-> %s %s" % (outcome, detail))
        log("wine's output:\n" + open(wine_log, errors="replace").read().rstrip())
        attempts.append((outcome, detail))
        if outcome != "FAIL" or not platform:
            break
        outcome, detail = "platform", "every run: " + detail
    if outcome in ("box",) and v["expect"] == "play":
        outcome, detail = "FAIL", "the box for a document that should play"
    keep = outcome in ("FAIL", "platform") or len(attempts) > 1
    if keep:
        os.makedirs(failed_dir, exist_ok=True)
        shutil.copyfile(doc_path, os.path.join(failed_dir, name + ".dds"))
        with open(os.path.join(failed_dir, name + ".log"), "w") as f:
            f.write("%s: %s (%s)\n%s\n" % (v["kind"], v["label"], v["region"], "\n".join(log.lines)))
    return dict(id=v["id"], kind=v["kind"], label=v["label"], region=v["region"], outcome=outcome,
                detail=detail, attempts=len(attempts), seconds=time.monotonic() - started,
                close=close_seconds(detail),
                kept=name if keep else None)


def worker(args):
    """Takes variants from the plan (a claim file each) until none is left."""
    with open(args.plan) as f:
        plan = json.load(f)
    with open(plan["base"], "rb") as f:
        base = f.read()
    work = os.path.join(plan["out"], "work-%d" % args.worker)
    os.makedirs(work, exist_ok=True)
    pristine = os.path.join(work, "pristine.exe")
    shutil.copyfile(os.path.join(twtest.BIN, "tarnwick.exe"), pristine)
    # The sound objects' preview pictures and the glass ball come from the module beside
    # the program.
    shutil.copyfile(os.path.join(twtest.BIN, "velmora.dll"), os.path.join(work, "velmora.dll"))
    claims = os.path.join(plan["out"], "claims")
    results = open(os.path.join(plan["out"], "results-%d.jsonl" % args.worker), "w")
    standin = None
    with twtest.settings(showdialog=0):
        try:
            for v in plan["variants"]:
                try:
                    os.close(os.open(os.path.join(claims, str(v["id"])), os.O_CREAT | os.O_EXCL))
                except FileExistsError:
                    continue
                if standin is None or standin.proc.poll() is not None:
                    if standin:
                        standin.close()
                    standin = StandIn(folder=work)
                    if not standin.started():
                        raise RuntimeError("the stand-in desktop did not start")
                try:
                    r = run_variant(v, base, pristine, work, plan["failed"], plan["last_slide"])
                except (RuntimeError, OSError, subprocess.SubprocessError) as e:
                    # The harness's own trouble: the variant counts as failed, the rest still run.
                    r = dict(id=v["id"], kind=v["kind"], label=v["label"], region=v["region"],
                             outcome="FAIL", detail="the harness: %s" % e, attempts=1, seconds=0.0,
                             kept=None)
                print("%3d %-13s %-14s %5.1f s  %s%s" % (r["id"], r["kind"], r["outcome"], r["seconds"],
                                                         r["label"], "  (" + r["detail"] + ")" if r["detail"] else ""),
                      flush=True)
                results.write(json.dumps(r) + "\n")
                results.flush()
        finally:
            if standin:
                standin.close()
    return 0


# ---- The run -------------------------------------------------------------------------------

def start_screen():
    """An Xvfb of its own: (process, DISPLAY)."""
    read, write = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0",
                             os.environ.get("TW_SCREEN", "1280x720x24"), "-nolisten", "tcp"],
                            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        number = f.readline().strip()
    return proc, ":" + number


def prefix_copy(source, target):
    """A copy of the session's ready prefix, made again when the session's is newer."""
    stamp = lambda p: open(os.path.join(p, ".tw-ready")).read() if os.path.exists(os.path.join(p, ".tw-ready")) else None
    if stamp(target) is not None and stamp(target) == stamp(source) and \
            os.path.getmtime(os.path.join(target, ".tw-ready")) >= os.path.getmtime(os.path.join(source, ".tw-ready")):
        return
    shutil.rmtree(target, ignore_errors=True)
    subprocess.run(["cp", "-a", source, target], check=True)


def print_table(results, variants, seconds):
    table = collections.defaultdict(collections.Counter)
    for r in results:
        table[r["kind"]][r["outcome"]] += 1
    width = max(len(o) for o in OUTCOMES) + 2
    print("\n%-14s" % "kind" + "".join("%*s" % (width, o) for o in OUTCOMES) + "%*s" % (width, "all"))
    totals = collections.Counter()
    for kind in KINDS:
        row = table.get(kind)
        if not row:
            continue
        totals.update(row)
        print("%-14s" % kind + "".join("%*d" % (width, row[o]) for o in OUTCOMES) +
              "%*d" % (width, sum(row.values())))
    print("%-14s" % "all" + "".join("%*d" % (width, totals[o]) for o in OUTCOMES) +
          "%*d" % (width, sum(totals.values())))
    regions = collections.Counter(v["region"].split()[0] for v in variants)
    print("\nvariants by part of the document: " +
          ", ".join("%s %d" % (k, n) for k, n in sorted(regions.items())))
    slowest = max(results, key=lambda r: r["seconds"]) if results else None
    if slowest:
        print("slowest variant: %d (%s, %s) %.1f s" % (slowest["id"], slowest["kind"],
                                                      slowest["outcome"], slowest["seconds"]))
    closes = sorted((r for r in results if r.get("close") is not None), key=lambda r: -r["close"])
    if closes:
        print("slowest closes (of %d; the limit is %d s):" % (len(closes), CLOSE_DEADLINE))
        for r in closes[:SLOWEST_SHOWN]:
            print("  %5.1f s  %d %s: %s" % (r["close"], r["id"], r["kind"], r["label"]))
    print("%d variants in %.0f s (%.1f s of players' time each)" % (
        len(results), seconds, sum(r["seconds"] for r in results) / max(1, len(results))))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--jobs", type=int, default=int(os.environ.get("TW_HOSTILE_JOBS", "3")))
    parser.add_argument("--kinds", default="")
    parser.add_argument("--limit", type=int, default=0)
    parser.add_argument("--ids", default="", help="only these variants (numbers from an earlier run)")
    parser.add_argument("--worker", type=int, default=None)
    parser.add_argument("--plan", default=None)
    args = parser.parse_args()
    if args.worker is not None:
        return worker(args)
    started = time.monotonic()
    for exe in ("tarnwick.exe", "desktop_standin.exe", "twctl.exe", "twdoc.exe", "docfields.exe", "velmora.dll"):
        if not os.path.exists(os.path.join(twtest.BIN, exe)):
            print("not built:", os.path.join(twtest.BIN, exe))
            return 1
    out = os.path.join(os.environ.get("TW_OUT") or os.path.join(os.getcwd(), "out"), "hostile")
    os.makedirs(out, exist_ok=True)
    # Two runs in one folder would take each other's variants and work files.
    lock = open(os.path.join(out, ".lock"), "w")
    try:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError:
        print("another run uses %s: give this one another TW_OUT" % out)
        return 1
    failed = os.path.join(out, "failed")
    shutil.rmtree(failed, ignore_errors=True)
    shutil.rmtree(os.path.join(out, "claims"), ignore_errors=True)
    os.makedirs(os.path.join(out, "claims"))
    for old in os.listdir(out):
        if old.startswith("results-"):
            os.remove(os.path.join(out, old))

    showcase_path = os.path.join(twtest.BIN, "..", "demo", "demo_scene.dds")
    showcase = open(showcase_path, "rb").read()
    records = split_records(read_field_map(showcase_path))
    base, slide_count = make_base(showcase, records)
    base_path = os.path.join(out, "base.dds")
    with open(base_path, "wb") as f:
        f.write(base)
    fields = read_field_map(base_path)
    records = split_records(fields)
    variants = build_variants(base, fields, records)
    if args.kinds:
        wanted = args.kinds.split(",")
        variants = [v for v in variants if v["kind"] in wanted]
    if args.ids:
        wanted = {int(i) for i in args.ids.split(",")}
        variants = [v for v in variants if v["id"] in wanted]
    if args.limit:
        taken = collections.Counter()
        kept = []
        for v in variants:
            taken[v["kind"]] += 1
            if taken[v["kind"]] <= args.limit:
                kept.append(v)
        variants = kept
    print("%d records, %d fields, %d slides; %d variants: %s" % (
        len(records), len(fields), slide_count, len(variants),
        ", ".join("%s %d" % (k, n) for k, n in collections.Counter(v["kind"] for v in variants).items())),
        flush=True)
    plan = os.path.join(out, "plan.json")
    with open(plan, "w") as f:
        json.dump({"base": base_path, "out": out, "failed": failed, "last_slide": slide_count - 1,
                   "variants": variants}, f)

    # The first player uses the session's screen and prefix; each other one a screen of its
    # own and a copy of the prefix, made before any Wine program of this run starts.
    jobs = max(1, min(args.jobs, len(variants)))
    screens, workers = [], []
    prefix = os.environ["WINEPREFIX"].rstrip("/")
    try:
        for k in range(jobs):
            env = dict(os.environ)
            # Mesa draws each player's frames on as many threads as there are cores; players
            # side by side then mostly wait for each other.
            env.setdefault("LP_NUM_THREADS", "2")
            if k > 0:
                env["WINEPREFIX"] = "%s-%d" % (prefix, k)
                prefix_copy(prefix, env["WINEPREFIX"])
                proc, display = start_screen()
                screens.append((proc, env))
                env["DISPLAY"] = display
            workers.append(subprocess.Popen([sys.executable, os.path.abspath(__file__), "--worker", str(k),
                                             "--plan", plan], env=env))
        codes = [w.wait() for w in workers]
    finally:
        for w in workers:
            if w.poll() is None:
                w.kill()
        for proc, env in screens:
            subprocess.run(["wineserver", "-k"], env=env, capture_output=True)
            proc.kill()
            proc.wait()
    results = []
    for k in range(jobs):
        path = os.path.join(out, "results-%d.jsonl" % k)
        if os.path.exists(path):
            results += [json.loads(line) for line in open(path)]
    results.sort(key=lambda r: r["id"])
    print_table(results, variants, time.monotonic() - started)
    bad = [r for r in results if r["outcome"] == "FAIL"]
    noted = [r for r in results if r["outcome"] == "platform" or (r["attempts"] > 1 and r["outcome"] != "FAIL")]
    for r in noted:
        print("note  %d %s: %s after %d runs (%s); kept as %s.*" % (
            r["id"], r["kind"], r["outcome"], r["attempts"], r["label"], os.path.join(failed, str(r["kept"]))))
    for r in bad:
        print("FAILED %d %s: %s (%s, %s); kept as %s.*" % (
            r["id"], r["kind"], r["detail"], r["label"], r["region"], os.path.join(failed, str(r["kept"]))))
    missing = len(variants) - len(results)
    if missing or any(codes):
        print("%d variants were not run (worker exit codes %s)" % (missing, codes))
    return 1 if bad or missing or any(codes) else 0


if __name__ == "__main__":
    sys.exit(main())
