"""docfields.exe, the field map tool that scripts use to place damage on a document: its
lines keep the agreed format (KIND OFFSET LENGTH [DETAIL]), cover the showcase document end
to end in order, and its class fields hold the stored class names that a reader of the
bytes finds there. A document that does not read still gets its fields up to the damage,
and a nonzero exit code.

Usage: docfields_test.py DOCUMENT (the showcase document)."""
import os
import re
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "pylib"))
import twtest  # noqa: E402
from twtest import check  # noqa: E402

LINE = re.compile(r"^(class|version|count|string|size|payload|value) (\d+) (\d+)(?: (\S+))?$")
VALUE_TYPES = {"int64", "float", "point", "uint", "short", "int", "char", "byte", "long"}


def stored_string(data, at):
    """(text, encoded length) of the stored string at `at`: three marker bytes, a length
    byte (0xFF: a 16-bit length follows; 0xFFFF: a 32-bit one), UTF-16LE units."""
    length, head = data[at + 3], 4
    if length == 0xFF:
        length, head = struct.unpack_from("<H", data, at + 4)[0], 6
        if length == 0xFFFF:
            length, head = struct.unpack_from("<I", data, at + 6)[0], 10
    return data[at + head:at + head + 2 * length].decode("utf-16-le"), head + 2 * length


def fields_of(path):
    code, out = twtest.tool("docfields.exe", twtest.win_path(path), timeout=280)
    return code, [line for line in out.splitlines() if line.strip()]


def main():
    document = sys.argv[1]
    with open(document, "rb") as f:
        data = f.read()

    code, lines = fields_of(document)
    check(code == 0, "the showcase document maps whole", "exit code %s" % code)
    parsed = [LINE.match(line) for line in lines]
    bad = [line for line, m in zip(lines, parsed) if not m]
    check(not bad, "every line is KIND OFFSET LENGTH [DETAIL]", "first bad line: %r" % (bad[:1],))
    fields = [(m.group(1), int(m.group(2)), int(m.group(3)), m.group(4)) for m in parsed if m]

    # In document order, end to end, with a detail exactly where one is agreed.
    end, gaps, details = 0, [], []
    for kind, offset, length, detail in fields:
        if offset != end or length == 0:
            gaps.append((kind, offset, length, end))
        end = offset + length
        if (detail is not None) != (kind in ("class", "value")) or (kind == "value" and detail not in VALUE_TYPES):
            details.append((kind, offset, detail))
    check(not gaps and end == len(data), "the fields cover the document end to end",
          "first gap %r, end %d of %d" % (gaps[:1], end, len(data)))
    check(not details, "class and value fields, and only they, carry a detail", "first: %r" % (details[:1],))

    # What the bytes say at each class field, read here without the player.
    wrong = []
    for i, (kind, offset, length, detail) in enumerate(fields):
        if kind != "class":
            continue
        text, encoded = stored_string(data, offset)
        following = fields[i + 1][0] if i + 1 < len(fields) else None
        if text != detail or encoded != length or following != "version":
            wrong.append((offset, detail, text, following))
    check(fields and fields[1][3] == "DS_SlideShow_Light", "the root's head follows the header")
    check(not wrong, "each class field holds its stored name and is followed by a version",
          "first: %r" % (wrong[:1],))
    payloads = {o: l for k, o, l, _ in fields if k == "payload"}
    check(all(struct.unpack_from("<I", data, o)[0] == payloads.get(o + 4, 0) for k, o, _, _ in fields if k == "size"),
          "each block size is the length of the payload after it")

    # A cut document: the fields read before the cut, and exit code 1.
    cut = os.path.join(twtest.WORK, "cut.dds")
    half = fields[len(fields) // 2][1] + 1
    with open(cut, "wb") as f:
        f.write(data[:half])
    code, lines = fields_of(cut)
    ends = [int(m.group(2)) + int(m.group(3)) for m in map(LINE.match, lines) if m]
    check(code == 1, "a cut document exits with 1", "exit code %s" % code)
    check(ends and max(ends) <= half and len(lines) >= len(fields) // 2,
          "a cut document still gets its fields up to the cut", "%d lines" % len(lines))

    code, _ = fields_of(os.path.join(twtest.WORK, "missing.dds"))
    check(code == 2, "a missing document exits with 2", "exit code %s" % code)
    return twtest.finish()


if __name__ == "__main__":
    sys.exit(main())
