"""The lake layer's record ("FakeLake2D"), for the document builder.

    from docbuilder import Writer
    import layer_lake
    w = Writer()
    layer_lake.lake(w, picture, camera_args, lake_height=25, bump_key="{...}")

Scaled fields are stored as their integer values: bump tiling in hundredths (100: the
bump texture repeats once across the lake), ripple speed in fiftieths, lake height as
h with the lake covering 0.5 - 0.005 h of the picture (25: 37.5 %, 0: the lower half,
100: no lake), generation grey and tint fade in hundredths, tint alpha in units of
0.008. The tint colour is stored with red in the lowest byte.
"""

from layers import layer_base

__all__ = ["lake"]

DEFAULT_KEY = "{6C616B65-0000-4000-8000-000000000001}"


def lake(w, picture, camera_args, bump_tiling=100, ripple_speed=50, lake_height=25, generation_grey=100,
         tint_alpha=31, tint_fade=58, bump_amplitude=25, haze_height=7, copy_size=1, tint_colour=0x408000,
         bump_key=DEFAULT_KEY, key_name="", key_flag=1, version=2):
    """"FakeLake2D": from version 2 the six scaled values, bump amplitude and haze height
    (i32 each), the copy size and the tint colour; then the bump key (its GUID as text,
    which bump_key gives as it is stored, so a damaged one can be written), its name and
    flag byte, and the plain layer's record as the base part."""
    with w.record("FakeLake2D", version):
        if version > 1:
            for value in (bump_tiling, ripple_speed, lake_height, generation_grey, tint_alpha, tint_fade,
                          bump_amplitude, haze_height, copy_size):
                w.i32(value)
            w.u32(tint_colour)
        w.string(bump_key).string(key_name).byte(key_flag)
        layer_base(w, picture, camera_args)
    return w


def layer(**kw):
    """A slide's layer function (w, picture, camera_args) writing the lake record."""
    return lambda w, picture, camera_args: lake(w, picture, camera_args, **kw)
