"""The flame layer's record ("DS_FlameLight"), for the document builder.

    from docbuilder import Writer
    import layer_flame
    w = Writer()
    layer_flame.flame_light(w, ("pictures\\night.png", 5), dict(mode=0), fire_offset=20)

Scaled fields are stored integers: scroll speed x 0.001 per second, strength x 0.002,
bump scale 1 - 0.009 x stored. `fire` holds the keyword arguments of effects.fire_fx (the
embedded fire's record, version 2 of the layer); the layer's own defaults for it are the
module's flame pictures 7 ("Pattern") and 8 ("Noise") and its fire effect 92.
"""

import effects
from layers import file_link, layer_base

MODULE = "velmora.dll"


def embedded_fire(**kw):
    """The keyword arguments of the fire record a new flame layer writes."""
    return dict(dict(pattern=(MODULE, 7), noise=(MODULE, 8)), **kw)


def flame_light(w, picture, camera_args, version=2, fire_enabled=1, distortion_enabled=1, fire_offset=0,
                fire_speed=50, bump=(MODULE, 62), effect=(MODULE, 63), scroll_speed=50, strength=25, bump_scale=88,
                fire=None, dropped=(("", 0), ("", 0))):
    """"DS_FlameLight", version 1 or 2. Version 1 carries the fire's speed after the fire
    offset and two links (dropped) in place of the fire's record; version 2 the whole
    fire record. The base part (picture link, camera_args) ends it."""
    with w.record("DS_FlameLight", version):
        w.i32(fire_enabled).i32(distortion_enabled).i32(fire_offset)
        if version < 2:
            w.i32(fire_speed)
        file_link(w, *bump)
        file_link(w, *effect)
        w.i32(scroll_speed).i32(strength).i32(bump_scale)
        if version >= 2:
            effects.fire_fx(w, **embedded_fire(**(fire or {})))
        else:
            for link in dropped:
                file_link(w, *link)
        layer_base(w, picture, camera_args)
    return w
