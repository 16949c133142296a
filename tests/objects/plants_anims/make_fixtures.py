"""Writes plants_anims_fixtures.h: every stored version of the plant, static animation,
Brownian animation and path animation records made with the document builder
(tools/docbuilder/plants_anims.py), a few hostile ones, and the effect sources the device
tests file in the resource store as a document would."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tools", "docbuilder"))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))

from docbuilder import Writer, interval  # noqa: E402
import plants_anims  # noqa: E402
from fixture_header import project_file, write_header  # noqa: E402

# Values that differ from every default and from each other, so a field read from the
# wrong place shows.
CORNERS = ((10.0, 20.0, 0.0), (12.0, 120.0, 0.0), (90.0, 22.0, 0.0), (94.0, 118.0, 1.0))
TEX = dict(images=[("plants\\fern.png", 31), ("plants\\leaf.png", 32)], effect=("plants\\plant.fx", 33),
           colour1=(0x336699, 20), colour2=(0x996633, 40), blend=0, mirror_v=1, mirror_h=0, frame_sequences=0,
           generator=dict(stored=[(1.0, 2.0, 3.0)], life=5, rate=6, size=7, speed=8, path_emission=0,
                          abobj=dict(name="garden", depth=60,
                                     time_line_args=dict(mode=1, intervals=[interval(0.0, 5.0)]))))
STATIC = dict(centre=(50.0, 70.0, 0.0), tex=TEX)
REGION = ((20.0, 30.0, 0.0), (20.0, 130.0, 0.0), (220.0, 30.0, 0.0), (220.0, 130.0, 0.0))
POINTS = [(10.0, 10.0, 0.0), (110.0, 10.0, 0.0), (110.0, 60.0, 0.0)]


def rect(version=2):
    return dict(corners=CORNERS, version=version, extra=(7.5, -2.5), static=STATIC)


def records():
    """{name: writer} for every stored version of each class."""
    out = {}
    for version in (1, 2):
        out["PlantRectV%d" % version] = lambda w, v=version: plants_anims.plant(
            w, sway_speed=150, frequency=30, w_magnitude=40, b_magnitude=25, rect=rect(v))
        out["StaticAnimationRectV%d" % version] = lambda w, v=version: plants_anims.static_animation(
            w, play_speed=250, backwards=1, rect=rect(v))
    for version in (1, 2):
        out["BrownAnimationV%d" % version] = lambda w, v=version: plants_anims.brown_animation(
            w, version=v, wanderers=5, sprite_scale=50, wander_scale=75, retarget_period=100, steer_time=40,
            animation_speed=300, region=dict(region=REGION, tex=TEX))
        out["PathAnimationV%d" % version] = lambda w, v=version: plants_anims.path_animation(
            w, version=v, walk_speed=20, sprite_scale=80, orient=2, flip_v=1, mirror_h=1, animation_speed=40,
            path=dict(points=POINTS, tex=TEX))
    return out


def fixtures():
    out = {}
    for name, write in records().items():
        w = Writer()
        write(w)
        out[name] = w.bytes()

    # Counts no document can hold: the path's points, then the wanderers.
    w = Writer()
    plants_anims.path_animation(w, walk_speed=20, path=dict(points=POINTS[:1], count=0x7FFFFFFF, tex=TEX))
    out["PathHugePointCount"] = w.bytes()
    w = Writer()
    plants_anims.brown_animation(w, wanderers=-16, sprite_scale=50, region=dict(region=REGION, tex=TEX))
    out["BrownHugeWandererCount"] = w.bytes()

    out["PlantEffect"] = project_file("tools", "demo", "effects", "plant.fx")
    out["SpritesEffect"] = project_file("tools", "demo", "effects", "sprites.fx")
    out["StaticAnimationEffect"] = project_file("module", "effects", "staticanimation.fx")
    return out


if __name__ == "__main__":
    write_header(sys.argv[1], "tests/objects/plants_anims/make_fixtures.py", fixtures())
