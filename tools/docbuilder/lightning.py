"""The lightning's record, for the document builder.

    from docbuilder import Writer
    import lightning
    w = Writer()
    lightning.lightning_gn(w, core_width=6, subdivisions=5, glow_width=24,
                           string=dict(start=(100.0, 0.0, 0.0), end=(160.0, 300.0, 0.0),
                                       tex=dict(images=[("bolt.png", 7)], effect=("particles.fx", 8))))

Scaled fields are stored as their integer values: displacement x 0.004 of the segment
length, fork length and flicker in hundredths, fork angle in units of pi / 200, taper in
per cent narrowing towards the last point.
"""

from particles import string_part

__all__ = ["lightning_gn"]


def lightning_gn(w, core_width=0, subdivisions=0, displacement=0, seed=0, fork_length=0, fork_angle=0, taper=0,
                 first_forks=0, second_forks=0, third_forks=0, flicker=0, glow_width=0, random_each_time=0,
                 old=(0, 0, 0, 0, 0, 0, 0), version=2, string=None):
    """"DS_LightningGN": fields 1 to 10 as integers; below version 2 the seven old
    time-line values (old: fade-in, fade-out, shown, hidden minimum, hidden maximum, two
    unused; milliseconds); flicker and glow width as integers, RandomEachTime as a long;
    then the "DS_StringGenerator" part (string: keyword arguments of string_part)."""
    old = list(old)
    if len(old) != 7:
        raise ValueError("a version 1 record carries seven old values")
    with w.record("DS_LightningGN", version):
        for value in (core_width, subdivisions, displacement, seed, fork_length, fork_angle, taper, first_forks,
                      second_forks, third_forks):
            w.i32(value)
        if version < 2:
            for value in old:
                w.i32(value)
        w.i32(flicker).i32(glow_width)
        w.long(random_each_time)
        string_part(w, **(string or {}))
    return w
