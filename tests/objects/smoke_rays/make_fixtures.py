"""Writes smoke_rays_fixtures.h: records of the smoke and the radial rays made with the
document builder (tools/docbuilder/smoke_rays.py), and the effect sources the device tests
draw with, as byte arrays."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tools", "docbuilder"))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))

from docbuilder import Writer, interval  # noqa: E402
import smoke_rays  # noqa: E402
from fixture_header import project_file, write_header  # noqa: E402

# Values that differ from every default and from each other, so a field read from the
# wrong place shows.
IMAGES = [("smoke\\puff.png", 31), ("smoke\\ray.png", 32)]


def tex(images):
    return dict(images=images, effect=("smoke\\smoke.fx", 41), colour1=(0x3366CC, 20), colour2=(0x00FF00, 40),
                blend=3, mirror_v=1, mirror_h=0, frame_sequences=0,
                generator=dict(stored=[(1.0, 2.0, 3.0)], life=11, rate=13, size=17, speed=19, path_emission=1,
                               abobj=dict(name="sky", depth=70,
                                          time_line_args=dict(mode=2, intervals=[interval(1.0, 4.0, 1.5, 3.0)]))))


def smoke(w, version=1):
    smoke_rays.smoke(w, wind=75, version=version,
                     origin=dict(life=125, rate=9, second=48, direction=90, clock=60, centre=(160.0, 180.0, 2.0),
                                 tex=tex(IMAGES[:1])))


def rays(w, version=1):
    smoke_rays.radial_rays(w, length=150, width=24, count=12, image=1, random=1, seed=4242, irregularity=30,
                           turn_speed=25, turn_mode=2, fade_depth=40, swing=80, version=version,
                           static=dict(centre=(200.0, 60.0, 0.0), tex=tex(IMAGES)))


def fixtures():
    out = {}
    for name, write, version in (("Smoke", smoke, 1), ("SmokeStampedV7", smoke, 7),
                                 ("RadialRays", rays, 1), ("RadialRaysStampedV0", rays, 0)):
        w = Writer()
        write(w, version)
        out[name] = w.bytes()
    out["ParticleEffect"] = project_file("tools", "demo", "effects", "particles.fx")
    out["SmokeEffect"] = project_file("tools", "demo", "effects", "smoke.fx")
    return out


def main(path):
    write_header(path, "tests/objects/smoke_rays/make_fixtures.py", fixtures())


if __name__ == "__main__":
    main(sys.argv[1])
