"""Records of the plants, single rectangles, sprite animations and paths, for the document
builder.

Each function writes one complete record (class name, version, fields) or one nested base
part. Keyword arguments carry the stored values; `static` is the keyword arguments of
particles.static_part (its centre and textured part), `region` those of
particles.rct_rgn_part and `tex` those of particles.tex_part:

    from docbuilder import Writer
    import plants_anims
    w = Writer()
    plants_anims.plant(w, sway_speed=50, frequency=20, w_magnitude=10, b_magnitude=5,
                       rect=dict(corners=((0, 0, 0), (0, 90, 0), (40, 0, 0), (40, 90, 0)),
                                 static=dict(tex=dict(images=[("fern.png", 7)], effect=("plant.fx", 8)))))

Quad corners are (x, y, z) in the order 0 left top, 1 left bottom, 2 right top, 3 right
bottom: corners 0 and 2 carry the picture's top edge.
"""

import particles

__all__ = ["single_rect_part", "plant", "static_animation", "brown_animation", "path_part", "path_animation",
           "STATIC_ANIMATION_EFFECT"]

# The module's static-animation effect, which that class names at construction.
STATIC_ANIMATION_EFFECT = ("velmora.dll", 116)


def single_rect_part(w, corners=((0.0, 0.0, 0.0),) * 4, version=2, extra=(0.0, 0.0), static=None):
    """"DS_SingleRectGN": the quad's twelve floats, below version 2 the two further floats
    (extra), then the static part."""
    with w.record("DS_SingleRectGN", version):
        w.quad(corners)
        if version < 2:
            w.float(extra[0]).float(extra[1])
        particles.static_part(w, **(static or {}))
    return w


def plant(w, sway_speed=0, frequency=0, w_magnitude=0, b_magnitude=0, version=1, rect=None):
    """"DS_Plant": sway speed, frequency, W and B magnitudes (Int each), then the
    single-rectangle part (rect: keyword arguments of single_rect_part)."""
    with w.record("DS_Plant", version):
        w.i32(sway_speed).i32(frequency).i32(w_magnitude).i32(b_magnitude)
        single_rect_part(w, **(rect or {}))
    return w


def static_animation(w, play_speed=0, backwards=0, version=1, rect=None):
    """"DS_StaticAnimation": play speed (Int), backwards (Long), then the single-rectangle
    part. Without an effect in rect's textured part the module's effect is written, as the
    class names it."""
    rect = dict(rect or {})
    static = dict(rect.get("static") or {})
    tex = dict(static.get("tex") or {})
    tex.setdefault("effect", STATIC_ANIMATION_EFFECT)
    static["tex"] = tex
    rect["static"] = static
    with w.record("DS_StaticAnimation", version):
        w.i32(play_speed).long(backwards)
        single_rect_part(w, **rect)
    return w


def brown_animation(w, wanderers=0, sprite_scale=0, wander_scale=0, retarget_period=0, steer_time=0,
                    animation_speed=100, version=2, region=None):
    """"DS_BrownAnimation": wanderer count, sprite scale, wander scale, retarget period,
    steering time, animation speed (version > 1; Int each), then the region part (region:
    keyword arguments of particles.rct_rgn_part)."""
    with w.record("DS_BrownAnimation", version):
        w.i32(wanderers).i32(sprite_scale).i32(wander_scale).i32(retarget_period).i32(steer_time)
        if version > 1:
            w.i32(animation_speed)
        particles.rct_rgn_part(w, **(region or {}))
    return w


def path_part(w, points=(), version=1, count=None, tex=None):
    """"DS_PathGenerator": the point count (count overrides it, for hostile records), x, y,
    z of each point, then the textured part."""
    points = list(points)
    with w.record("DS_PathGenerator", version):
        w.u32(len(points) if count is None else count)
        for p in points:
            w.vec3(*p)
        particles.tex_part(w, **(tex or {}))
    return w


def path_animation(w, walk_speed=0, sprite_scale=0, orient=0, flip_v=0, mirror_h=0, animation_speed=100,
                   version=2, path=None):
    """"DS_PathAnimtion" (spelled as documents store it): walk speed, sprite scale (Int),
    orientation, vertical flip, horizontal mirror (Long), animation speed (version > 1),
    then the path part (path: keyword arguments of path_part)."""
    with w.record("DS_PathAnimtion", version):
        w.i32(walk_speed).i32(sprite_scale).long(orient).long(flip_v).long(mirror_h)
        if version > 1:
            w.i32(animation_speed)
        path_part(w, **(path or {}))
    return w
