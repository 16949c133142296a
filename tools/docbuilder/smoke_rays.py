"""Records of the smoke and the radial rays, for the document builder.

    from docbuilder import Writer
    import smoke_rays
    w = Writer()
    smoke_rays.smoke(w, wind=60, origin=dict(life=100, rate=8, second=32, centre=(80.0, 90.0, 0.0),
                                             tex=dict(images=[("smoke.png", 7)], effect=("smoke.fx", 8))))

Keyword arguments carry the stored values; `origin` and `static` are the keyword arguments
of particles.origin_block and particles.static_part.
"""

from particles import origin_block, static_part

__all__ = ["smoke", "radial_rays"]


def smoke(w, wind=50, version=1, origin=None):
    """"DS_Smoke": the wind (Int), then the origin block (no head of its own)."""
    with w.record("DS_Smoke", version):
        w.u32(wind)
        origin_block(w, **(origin or {}))
    return w


def radial_rays(w, length=0, width=0, count=0, image=0, random=0, seed=0, irregularity=0, turn_speed=0,
                turn_mode=0, fade_depth=0, swing=0, version=1, static=None):
    """"DS_RadialRays": ray length, ray width, ray count (Int), image index, random flag
    (Long), seed, irregularity, turn speed (Int), turn mode (Long), fade depth, swing
    amplitude (Int), then the "DS_StaticGenerator" part."""
    with w.record("DS_RadialRays", version):
        w.u32(length).u32(width).u32(count)
        w.long(image).long(random)
        w.u32(seed).u32(irregularity).u32(turn_speed)
        w.long(turn_mode)
        w.u32(fade_depth).u32(swing)
        static_part(w, **(static or {}))
    return w
