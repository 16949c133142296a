"""Writes lightning_fixtures.h: records of the lightning made with the document builder
(tools/docbuilder/lightning.py), versions 1 and 2, and the particle effect's source, as
byte arrays for the lightning tests."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tools", "docbuilder"))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))

from docbuilder import Writer, interval  # noqa: E402
import lightning  # noqa: E402
from fixture_header import project_file, write_header  # noqa: E402

# Values that differ from every default and from each other, so a field read from the
# wrong place shows.
STRING = dict(start=(10.0, 20.0, 1.0), end=(200.0, 150.0, 2.0),
              tex=dict(images=[("storm\\bolt.png", 11)], effect=("storm\\particles.fx", 21), colour1=(0xFFEEDD, 20),
                       colour2=(0x884422, 40), blend=1, mirror_v=0, mirror_h=1, frame_sequences=0,
                       generator=dict(life=50, rate=15, size=40, speed=30, path_emission=1,
                                      abobj=dict(name="storm", depth=70,
                                                 time_line_args=dict(mode=2, fade_in=30, fade_out=40,
                                                                     intervals=[interval(1.0, 4.0, 1.5, 3.0)])))))
FIELDS = dict(core_width=6, subdivisions=5, displacement=75, seed=1234, fork_length=45, fork_angle=50, taper=30,
              first_forks=3, second_forks=2, third_forks=1, flicker=60, glow_width=24, random_each_time=7)


def fixtures():
    out = {}
    out["LightningV2"] = Writer().part(lightning.lightning_gn, string=STRING, **FIELDS).bytes()
    # Seven old values in milliseconds; 1,234, 3,005 and 509 show the integer division.
    out["LightningV1"] = Writer().part(lightning.lightning_gn, version=1, old=(250, 1234, 3005, 509, 2000, 77, 88),
                                       string=STRING, **FIELDS).bytes()
    out["ParticleEffect"] = project_file("tools", "demo", "effects", "particles.fx")
    return out


def main(path):
    write_header(path, "tests/objects/lightning/make_fixtures.py", fixtures())


if __name__ == "__main__":
    main(sys.argv[1])
