"""Writes mesh3d_fixtures.h: clock and butterfly records made with the document builder
(tools/docbuilder/mesh3d.py), and the stand-in module's clock and butterfly meshes (module/make_resources.py)
as a document would carry it, as byte arrays for the 3D object tests."""

import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tools", "docbuilder"))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
sys.path.insert(0, os.path.join(ROOT, "module"))

from docbuilder import Writer, interval  # noqa: E402
import make_resources  # noqa: E402
import mesh3d  # noqa: E402
from fixture_header import write_header  # noqa: E402

# Values that differ from every default and from each other, so a field read from the
# wrong place shows.
VIEW = dict(rect=(11, 311, 21, 191, 7, 8), edges=(0.125, 0.875, 0.25, 0.75), flag=1, speed=70,
            abobj=dict(name="clock", depth=80, time_line_args=dict(mode=2, intervals=[interval(1.0, 4.0)])))
OBJ = dict(count=3, scale=240, texture=("clock\\dial.png", 43), mesh=("clock\\clock.x", 45), view=VIEW)
RECT = (380, 620, 180, 420, 500, 300)
HANDS = ("clock\\hands.png", 44)


def module_mesh(make):
    """The bytes of one of the stand-in module's .x meshes."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "mesh.x")
        make(path)
        with open(path, "rb") as f:
            return f.read()


def fixtures():
    out = {}
    out["Clock"] = mesh3d.clock(Writer(), rect=RECT, hands=HANDS, obj=OBJ).bytes()
    # The versions of both heads are read and not looked at.
    out["ClockV7"] = mesh3d.clock(Writer(), version=7, rect=RECT, hands=HANDS, obj=OBJ).bytes()
    out["ClockBaseV4"] = mesh3d.clock(Writer(), rect=RECT, hands=HANDS, obj=dict(OBJ, version=4)).bytes()
    out["ClockDefaults"] = mesh3d.clock(Writer()).bytes()
    out["ClockMesh"] = module_mesh(make_resources.mesh_clock)
    wings = dict(OBJ, texture=("butterfly\\wings.png", 46), mesh=("butterfly\\wing.x", 47))
    body = dict(body_image=("butterfly\\body.png", 48), body_mesh=("butterfly\\body.x", 49), first=30, second=70)
    out["Butterfly"] = mesh3d.butterfly(Writer(), wing_scale=1.5, obj=wings, **body).bytes()
    out["ButterflyV1"] = mesh3d.butterfly(Writer(), version=1, obj=wings, **body).bytes()
    out["ButterflyDefaults"] = mesh3d.butterfly(Writer()).bytes()
    out["ButterflyBodyMesh"] = module_mesh(make_resources.mesh_butterfly_body)
    out["ButterflyWingMesh"] = module_mesh(make_resources.mesh_butterfly_wing)
    return out


def main(path):
    write_header(path, "tests/objects/mesh3d/make_fixtures.py", fixtures())


if __name__ == "__main__":
    main(sys.argv[1])
