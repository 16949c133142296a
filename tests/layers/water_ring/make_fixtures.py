"""Writes water_ring_fixtures.h: records of the water ring layer made with the document
builder (tools/docbuilder/layer_water_ring.py), versions 1 and 2, for the layer's tests."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tools", "docbuilder"))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))

from docbuilder import Writer  # noqa: E402
import layer_water_ring  # noqa: E402
from fixture_header import write_header  # noqa: E402

PICTURE = ("pictures\\coast.png", 41)
CAMERA = dict(mode=0, view=(300, 200), zoom=130, speed=60, border=("pictures\\frame.png", 42))
# Values that differ from every default and from each other, so a field read from the
# wrong place shows.
TUNED = dict(render_mode=1, ripple_speed=25, row_stretch=10, grid_density=30, drop_strength=100, damping=0,
             refraction_depth=40, drop_rate=120, specular_level=70, specular_power=35)


def fixtures():
    out = {}
    out["WaterRingV2"] = Writer().part(layer_water_ring.water_ring_light, PICTURE, CAMERA, **TUNED).bytes()
    # Version 1 holds only the render mode; the tuning values keep their defaults.
    out["WaterRingV1"] = Writer().part(layer_water_ring.water_ring_light, PICTURE, CAMERA, version=1,
                                       render_mode=1).bytes()
    return out


def main(path):
    write_header(path, "tests/layers/water_ring/make_fixtures.py", fixtures())


if __name__ == "__main__":
    main(sys.argv[1])
