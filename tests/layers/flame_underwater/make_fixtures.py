"""Writes flame_underwater_fixtures.h: the flame and underwater layers' records of every
stored version, damaged embedded effect records, and one-slide documents over the
160 x 100 picture of the device-life documents (left half (200, 100, 50), right half
(40, 200, 120)), all made with the document builder."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools", "docbuilder"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools", "demo"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
sys.path.insert(0, os.path.join(HERE, ".."))

from docbuilder import Writer  # noqa: E402
import effects  # noqa: E402
import layer_flame  # noqa: E402
import layer_underwater  # noqa: E402
from fixture_header import write_header  # noqa: E402
from make_device_life_documents import WOBBLE, document, flame_document, underwater_document  # noqa: E402

PICTURE = ("pictures\\picture.png", 90)
CAMERA = dict(mode=0, view=(320, 200), zoom=140, speed=70, border=("pictures\\border.png", 91))

# Values that differ from every default, so a field read from the wrong place shows.
FLAME = dict(fire_enabled=0, distortion_enabled=1, fire_offset=30, bump=("pictures\\bump.png", 44),
             effect=("fx\\distort.fx", 45), scroll_speed=70, strength=60, bump_scale=20)
FIRE = dict(colour1=0x2040FF, colour2=0x1020C0, stored=5, density=150, brightness=40, tiling=200,
            fx=dict(speed=70, effect=("fx\\fire.fx", 61)))
UNDERWATER = dict(amplitude=80, wavelength=30, fx=dict(speed=40, effect=("fx\\water.fx", 62)))


def text(value):
    return Writer().string(value).bytes()


def renamed(data, old, new):
    """The record with the string `old` replaced by `new` (both whole encoded strings)."""
    assert data.count(text(old)) == 1
    return data.replace(text(old), text(new))


def cut_inside(data, inner, keep):
    """The record cut `keep` bytes into the embedded record `inner` (after its head)."""
    start = data.find(inner)
    assert start > 0
    return data[:start + keep]


def records():
    out = {}
    out["FlameV1"] = Writer().part(layer_flame.flame_light, PICTURE, CAMERA, version=1, fire_speed=80,
                                   dropped=(("fire\\a.png", 46), ("fire\\b.png", 47)), **FLAME).bytes()
    out["FlameV2"] = Writer().part(layer_flame.flame_light, PICTURE, CAMERA, fire=FIRE, **FLAME).bytes()
    out["FlameV2OtherName"] = renamed(out["FlameV2"], "DS_FireFX", "DS_TorchFX")
    # Cut after the fire's two colours and its stored value: a fire half read.
    fire_record = Writer().part(effects.fire_fx, **layer_flame.embedded_fire(**FIRE)).bytes()
    fire_head = len(text("DS_FireFX")) + 4
    out["FlameFireCut"] = cut_inside(out["FlameV2"], fire_record, fire_head + 12)
    for speed in (51, 0, 1, 100):
        out["UnderwaterV1Speed%d" % speed] = Writer().part(layer_underwater.fake_undervater, PICTURE, CAMERA,
                                                           version=1, speed=speed).bytes()
    out["UnderwaterV2"] = Writer().part(layer_underwater.fake_undervater, PICTURE, CAMERA,
                                        effect=UNDERWATER).bytes()
    out["UnderwaterV2OtherName"] = Writer().part(layer_underwater.fake_undervater, PICTURE, CAMERA,
                                                 effect=UNDERWATER, effect_class="DS_SeaFX").bytes()
    # Cut after the effect's amplitude and wavelength: an effect half read.
    effect_record = Writer().part(effects.underwater_fx, **UNDERWATER).bytes()
    out["UnderwaterEffectCut"] = cut_inside(out["UnderwaterV2"], effect_record, len(text("DS_UnderwaterFX")) + 4 + 8)
    return out


def documents():
    """One-slide documents; see the device test for what each shows."""
    # Each pixel reads the one 16 pixels to its right: the bump map's red is 1.0, green
    # 0.502, and "stenght" 1000 x 0.002 x 0.05 = 0.1 of the width.
    shift_right = dict(bump=(255, 128, 128), strength=1000)
    no_fire_effect = dict(fx=dict(speed=50, effect=("missing\\fire.fx", 4000)))
    return {
        "PlainDocument": document([]),
        "FlameOffDocument": flame_document(fire_enabled=0, distortion_enabled=0),
        "FlameFireDocument": flame_document(distortion_enabled=0),
        "FlameFireOffset100Document": flame_document(distortion_enabled=0, fire_offset=100),
        "FlameShimmerDocument": flame_document(fire_enabled=0, **shift_right),
        "FlameNoFireEffectDocument": flame_document(distortion_enabled=0, fire=no_fire_effect),
        "UnderwaterDocument": underwater_document(effect=WOBBLE),
    }


def main(path):
    write_header(path, "tests/layers/flame_underwater/make_fixtures.py", {**records(), **documents()})


if __name__ == "__main__":
    main(sys.argv[1])
