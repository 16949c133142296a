"""Writes explosion_text_fixtures.h: records of the explosion and the text objects made
with the document builder, every stored version, as byte arrays, and the effect sources
their device tests draw with.

Each record carries values that differ from the class's defaults, so a reader that skips
or misplaces a field shows it in the values that follow."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools", "docbuilder"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))

from docbuilder import Writer  # noqa: E402
import explosion_text  # noqa: E402
from fixture_header import project_file, write_header  # noqa: E402

KEY = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"

# The stat-FX part every fixture ends with; its last value is the animation speed, so a
# reader that stops short or runs on shows there.
STAT = dict(centre=(160.0, 100.0, 0.0), height=32, width=128,
            fx=dict(effect=("fx\\text.fx", 5),
                    sprite=dict(size=64, colour=0x336699, transparency=10, image=("grad.png", 2),
                                second=("noise.png", 3), animation_speed=150,
                                view=dict(speed=75, abobj=dict(name="thing", depth=60,
                                                               time_line_args=dict(mode=1, fade_in=70))))))

TEXT = dict(params=(7, -3), text="Hello", font=(24, 400, 2, "Tahoma"), key=KEY, key_flag=0, stat=STAT)


def fixtures():
    out = {}

    def record(name, write, **kwargs):
        w = Writer()
        write(w, **kwargs)
        out[name] = w.bytes()

    record("ExplosionV2", explosion_text.explosion, noise=(30, 20, 50), drift_direction=90, drift_speed=80,
           seed=4242, random_each_time=3, second_colour=0x0080FF, stat=STAT)
    # Fade-in 250, shown 400, fade-out 120, hidden 305 + 97: tenths of the time line's.
    record("ExplosionV1", explosion_text.explosion, version=1, noise=(30, 20, 50), drift_direction=90,
           drift_speed=80, old_timing=(250, 400, 120, 305, 97), seed=4242, random_each_time=3,
           second_colour=0x0080FF, stat=STAT)
    record("StaticTextV3", explosion_text.static_text, **TEXT)
    record("StaticTextV2", explosion_text.static_text, version=2, **TEXT)
    # Fade-in 150, fade-out 250, shown 600, hidden 330.
    record("StaticTextV1", explosion_text.static_text, version=1, old_timing=(150, 250, 600, 330), **TEXT)
    # A shown time of 0: always shown, nothing else taken.
    record("StaticTextV1Always", explosion_text.static_text, version=1, old_timing=(150, 250, 0, 330), **TEXT)
    record("ScrollingTextV2", explosion_text.scrolling_text, period=4, direction=3, spans=(16.0, 64.0), text=TEXT)
    record("ScrollingTextV1", explosion_text.scrolling_text, version=1, period=2, direction=1, text=TEXT)
    record("TextLink", explosion_text.text_link, link_value=99, text=TEXT)
    out["ExplosionFx"] = project_file("tools", "demo", "effects", "explosion.fx")
    out["TextFx"] = project_file("tools", "demo", "effects", "text.fx")
    return out


def main(path):
    write_header(path, "tests/objects/explosion_text/make_fixtures.py", fixtures())


if __name__ == "__main__":
    main(sys.argv[1])
