"""Writes lake_fixtures.h: records of the lake layer made with the document builder
(tools/docbuilder/layer_lake.py), versions 1 and 2, and damaged keys, as byte arrays for
the lake tests."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tools", "docbuilder"))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))

from docbuilder import Writer  # noqa: E402
import layer_lake  # noqa: E402
from fixture_header import write_header  # noqa: E402

PICTURE = ("lake\\picture.png", 77)
CAMERA = dict(mode=2, view=(300, 200), key_frames=[(10.0, 20.0, 0.0, 3.0)], zoom=140, speed=70,
              border=("lake\\border.png", 78))
# Values that differ from every default and from each other, so a field read from the
# wrong place shows.
FIELDS = dict(bump_tiling=250, ripple_speed=80, lake_height=10, generation_grey=60, tint_alpha=50, tint_fade=30,
              bump_amplitude=40, haze_height=9, copy_size=2, tint_colour=0x204060, key_name="ripples", key_flag=0)
KEY = "{6C616B65-1234-4567-89AB-CDEF01234567}"


def fixtures():
    out = {}
    out["LakeV2"] = Writer().part(layer_lake.lake, PICTURE, CAMERA, bump_key=KEY, **FIELDS).bytes()
    out["LakeV1"] = Writer().part(layer_lake.lake, PICTURE, CAMERA, bump_key=KEY, version=1).bytes()
    # Out-of-range lake heights as documents may hold them.
    out["LakeHeightAbove100"] = Writer().part(layer_lake.lake, PICTURE, CAMERA, lake_height=160).bytes()
    out["LakeHeightMinus100"] = Writer().part(layer_lake.lake, PICTURE, CAMERA, lake_height=-100).bytes()
    # A key that is no GUID.
    out["LakeBadKey"] = Writer().part(layer_lake.lake, PICTURE, CAMERA, bump_key="{6C616B65-nonsense}").bytes()
    out["LakeEmptyKey"] = Writer().part(layer_lake.lake, PICTURE, CAMERA, bump_key="").bytes()
    return out


def main(path):
    write_header(path, "tests/layers/lake/make_fixtures.py", fixtures())


if __name__ == "__main__":
    main(sys.argv[1])
