"""Writes matrix_code_fixtures.h: records of the matrix code layer made with the document
builder (tools/docbuilder/layer_matrix_code.py), versions 1 and 2, as byte arrays for the
matrix code tests."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tools", "docbuilder"))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))

from docbuilder import Writer  # noqa: E402
import layer_matrix_code  # noqa: E402
from fixture_header import write_header  # noqa: E402

PICTURE = ("pictures\\night.png", 17)
CAMERA = dict(mode=1, view=(300, 200), key_frames=[(5.0, 6.0, 0.0, 2.0)], zoom=130, speed=40,
              border=("pictures\\frame.png", 18))
# Values that differ from every default and from each other, so a field read from the
# wrong place shows. Colours are stored red in the lowest byte.
FIELDS = dict(cell_size=12, speed=65, mutating_cells=7, twinkle=1, background_mode=1, trail_style=0,
              glyph_colour=0x336699, head_colour=0xC0E0F0, opacity=25)


def fixtures():
    out = {}
    out["MatrixCodeV2"] = Writer().part(layer_matrix_code.matrix_code_light, PICTURE, CAMERA,
                                        glyph_image=("glyphs\\katakana.png", 19), **FIELDS).bytes()
    out["MatrixCodeV1"] = Writer().part(layer_matrix_code.matrix_code_light, PICTURE, CAMERA, version=1,
                                        **FIELDS).bytes()
    return out


def main(path):
    write_header(path, "tests/layers/matrix_code/make_fixtures.py", fixtures())


if __name__ == "__main__":
    main(sys.argv[1])
