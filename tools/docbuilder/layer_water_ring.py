"""The water ring layer's record ("DS_WaterRingLight"), for the document builder.

    from docbuilder import Writer
    import layer_water_ring
    w = Writer()
    layer_water_ring.water_ring_light(w, ("pictures\\coast.png", 7), dict(mode=0), render_mode=1, drop_rate=60)

Every tuning value is stored as its integer: ripple speed (velocity factor 1 + v x 0.02),
row stretch and grid density (1 + v x 0.01), drop strength (v x 0.007 + 0.1), damping
(0 gives 0.9, 50 gives 0.99, 100 gives 0.999), refraction depth (v x 0.01), drop rate
(v / 60 drops per second), specular level (v x 0.01) and specular power (v x 0.8).
"""

from layers import layer_base

__all__ = ["water_ring_light", "water_ring_layer"]


def water_ring_light(w, picture, camera_args, version=2, render_mode=0, ripple_speed=0, row_stretch=0,
                     grid_density=0, drop_strength=50, damping=50, refraction_depth=20, drop_rate=30,
                     specular_level=90, specular_power=50):
    """Version 2 holds the nine tuning values; version 1 only the render mode. Both end with
    the plain layer's record as the base part."""
    with w.record("DS_WaterRingLight", version):
        if version > 1:
            for value in (ripple_speed, row_stretch, grid_density, drop_strength, damping, refraction_depth,
                          drop_rate, specular_level, specular_power):
                w.i32(value)
        w.i32(render_mode)
        layer_base(w, picture, camera_args)
    return w


def water_ring_layer(**fields):
    """A slide's layer function (w, picture, camera_args) writing this record."""
    return lambda w, picture, camera_args: water_ring_light(w, picture, camera_args, **fields)
