"""Writes glass_ball_fixtures.h: records of the glass ball layer made with the document
builder (tools/docbuilder/layer_glass_ball.py): the defaults, a record with every field
changed, and the same record under another version number."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tools", "docbuilder"))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))

from docbuilder import written  # noqa: E402
import layer_glass_ball  # noqa: E402
from fixture_header import write_header  # noqa: E402

PICTURE = ("pictures\\slide.png", 70)
CAMERA = dict(mode=1, zoom=150, speed=60, border=("pictures\\frame.png", 71))
# Every field other than its default: overlays and background of their own, speed 50
# (2.0), the ball 30 pixels left of and 12 below the picture's centre, size 80, swing 40,
# overlay A off, B off, C on, the background picture, scrolling right, two colours.
FIELDS = dict(overlay_a=("ball\\a.png", 72), overlay_b=("ball\\b.png", 73), overlay_c=("ball\\c.png", 74),
              background=("ball\\sky.png", 75), speed=50, position=(-30, 12), size=80, swing=40, show_a=0,
              show_b=0, show_c=1, background_mode=1, animation=2, top_colour=0x102030, bottom_colour=0x605040)


def fixtures():
    return {
        "GlassBallDefaults": written(layer_glass_ball.glass_ball, PICTURE, CAMERA),
        "GlassBallFields": written(layer_glass_ball.glass_ball, PICTURE, CAMERA, **FIELDS),
        "GlassBallFieldsV0": written(layer_glass_ball.glass_ball, PICTURE, CAMERA, version=0, **FIELDS),
        "GlassBallFieldsV9": written(layer_glass_ball.glass_ball, PICTURE, CAMERA, version=9, **FIELDS),
    }


def main(path):
    write_header(path, "tests/layers/glass_ball/make_fixtures.py", fixtures())


if __name__ == "__main__":
    main(sys.argv[1])
