"""The glass ball layer's record ("DS_GlassBallLight", version 1), for the document builder.

    from docbuilder import Writer
    import layer_glass_ball
    w = Writer()
    layer_glass_ball.glass_ball(w, ("pictures\\dawn.png", 40), dict(mode=0), animation=3,
                                top_colour=0x804020, bottom_colour=0x201008)

Links are (path, stamp) pairs; a module resource is ("velmora.dll", id). Colours are
stored 0x00BBGGRR. The speed is stored in fiftieths above 1.0 (stored 50: 2.0).
"""

from layers import file_link, layer_base

__all__ = ["glass_ball"]

MODULE = "velmora.dll"


def glass_ball(w, picture, camera_args, overlay_a=(MODULE, 58), overlay_b=(MODULE, 59), overlay_c=(MODULE, 60),
               background=(MODULE, 5), speed=0, position=(0, 0), size=100, swing=0, show_a=1, show_b=1, show_c=0,
               background_mode=0, animation=3, top_colour=0, bottom_colour=0, version=1):
    """The layer's record: four links, the speed, the ball's position (picture pixels from
    the picture's centre, y down), size and swing (per cent), five flags, two colours, then
    the plain layer's record over the slide's picture and camera as its base part."""
    with w.record("DS_GlassBallLight", version):
        for link in (overlay_a, overlay_b, overlay_c, background):
            file_link(w, *link)
        w.i32(speed).i32(position[0]).i32(position[1]).i32(size).i32(swing)
        for flag in (show_a, show_b, show_c, background_mode, animation):
            w.i32(flag)
        w.u32(top_colour).u32(bottom_colour)
        layer_base(w, picture, camera_args)
    return w
