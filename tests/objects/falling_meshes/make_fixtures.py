"""Writes falling_meshes_fixtures.h: records of the falling 3D meshes made with the document
builder (tools/docbuilder/falling_meshes.py), the meshes they carry (a square, a leaf, one
with no size) and a red picture, as byte arrays for the falling-mesh tests."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tools", "docbuilder"))
sys.path.insert(0, os.path.join(ROOT, "tools", "demo"))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))

from docbuilder import Writer, interval  # noqa: E402
import falling_meshes  # noqa: E402
from make_demo import png_bytes  # noqa: E402
from fixture_header import write_header  # noqa: E402

# Three points in one place: a triangle whose bounding sphere has no radius.
POINT_X = falling_meshes.mesh_x("Point", [(0.5, 0.5, 0.0)] * 3, [(0.0, 0.0)] * 3, [(0, 1, 2)])


def red_png():
    return png_bytes(8, 8, [bytes((255, 0, 0)) * 8] * 8)


def fixtures():
    out = {}
    # Values that differ from every default and from each other, so a field read from the
    # wrong place shows.
    out["LeavesV1"] = Writer().part(
        falling_meshes.falling_meshes, count=7, mesh=falling_meshes.square_x(), texture=red_png(), size=44,
        speed=61, sway=23, drift_rate=9, spin=130, direction=270,
        abobj=dict(name="leaves", depth=64, time_line_args=dict(mode=2, intervals=[interval(1.0, 4.0)]))).bytes()
    # A count far beyond what is drawn.
    out["LeavesHuge"] = Writer().part(falling_meshes.falling_meshes, count=0xFFFFFFF0, size=10,
                                      abobj=dict(name="many")).bytes()
    out["SquareX"] = falling_meshes.square_x()
    out["LeafX"] = falling_meshes.leaf_x()
    out["PointX"] = POINT_X
    out["RedPng"] = red_png()
    return out


def main(path):
    write_header(path, "tests/objects/falling_meshes/make_fixtures.py", fixtures())


if __name__ == "__main__":
    main(sys.argv[1])
