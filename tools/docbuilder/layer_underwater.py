"""The underwater layer's record ("FakeUndervater", spelt as documents spell it), for the
document builder.

    from docbuilder import Writer
    import layer_underwater
    w = Writer()
    layer_underwater.fake_undervater(w, ("pictures\\coast.png", 5), dict(mode=0),
                                     effect=dict(amplitude=80))

`effect` holds the keyword arguments of effects.underwater_fx (version 2); version 1
stores only a speed, which the reader halves.
"""

import effects
from layers import layer_base


def fake_undervater(w, picture, camera_args, version=2, speed=50, effect=None,
                    effect_class="DS_UnderwaterFX"):
    """"FakeUndervater", version 1 (speed) or 2 (the whole "DS_UnderwaterFX" record, whose
    class name may be given otherwise: the reader does not compare it), then the base
    part."""
    with w.record("FakeUndervater", version):
        if version < 2:
            w.i32(speed)
        else:
            inner = effects.underwater_fx(type(w)(), **(effect or {})).bytes()
            if effect_class != "DS_UnderwaterFX":
                name = type(w)().string("DS_UnderwaterFX").bytes()
                inner = type(w)().string(effect_class).bytes() + inner[len(name):]
            w.raw(inner)
        layer_base(w, picture, camera_args)
    return w
