"""Writes fill_budget_fixtures.h: the effect sources that documents carry for the
particle generators, the explosion and the texts, as byte arrays for the fill-budget
tests."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))

from fixture_header import project_file, write_header  # noqa: E402


def fixtures():
    return {
        "ParticleEffect": project_file("tools", "demo", "effects", "particles.fx"),
        "ExplosionFx": project_file("tools", "demo", "effects", "explosion.fx"),
        "TextFx": project_file("tools", "demo", "effects", "text.fx"),
    }


def main(path):
    write_header(path, "tests/objects/device/make_fill_budget_fixtures.py", fixtures())


if __name__ == "__main__":
    main(sys.argv[1])
