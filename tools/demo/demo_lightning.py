"""The demo scene's storm: lightning over the night slide's hills, drawn with the particle
effect that the document carries (demo_particles.EFFECT_LINK, "BlendMask_Max" for the
masks and "Main" for the composite)."""

import lightning
from demo_particles import EFFECT_LINK

BOLT_PICTURE = "bolt.png"
BOLT_LINK = ("demo\\lightning\\" + BOLT_PICTURE, 4300)


def paint_bolt(x, y):
    """Across a strip (v runs over the height): white, bright in the middle and soft at
    the sides; the same all along it. 32 x 32."""
    d = min(1.0, abs(y - 15.5) / 15.5)
    return (255, 255, 255, 255 * (1.0 - d * d) ** 2)


def _colour(r, g, b):
    """A colour value: red in the low byte."""
    return r | (g << 8) | (b << 16)


def bolt(name, start, end, subdivisions, forks, hidden):
    """A bolt that strikes now and then for a moment (a random cycle: hidden `hidden`
    hundredths, shown 0.25 to 0.45 s, a quick fade in and a slower fade out), flickering
    while it shows. It goes on with the running random sequence (a new shape each time):
    a bolt that reseeded at each strike would restart every other object's draws with it."""
    first, second, third = forks
    return lambda w: lightning.lightning_gn(
        w, core_width=5, subdivisions=subdivisions, displacement=55, fork_length=45, fork_angle=22,
        taper=70, first_forks=first, second_forks=second, third_forks=third, flicker=55, glow_width=26,
        random_each_time=1,
        string=dict(start=start, end=end,
                    tex=dict(images=[BOLT_LINK], effect=EFFECT_LINK, colour1=(_colour(240, 244, 255), 0),
                             colour2=(_colour(110, 130, 255), 45), blend=1,
                             generator=dict(abobj=dict(name=name, time_line_args=dict(
                                 mode=1, hidden=hidden, shown=(25, 45), fade_in=4, fade_out=35))))))


def add_lightning(slides, pictures, png_rgba_bytes, W, H):
    """Adds the storm to the night slide (index 3) and its picture to `pictures`; the
    effect is the one the particle generators already store."""
    pictures.append((BOLT_LINK, BOLT_PICTURE, png_rgba_bytes(32, 32, paint_bolt)))
    storm = [
        # A branching strike from the clouds to the hills left of the moon.
        bolt("Lightning", (0.44 * W, 0.0, 0.0), (0.50 * W, 0.82 * H, 0.0), 6, (3, 2, 2), (250, 600)),
        # A smaller, distant one to the left, right of the desktop's icon column and above the
        # title.
        bolt("Distant lightning", (0.28 * W, 0.04 * H, 0.0), (0.33 * W, 0.55 * H, 0.0), 5, (2, 1, 0), (400, 900)),
    ]
    slides[3]["objects"] = tuple(slides[3].get("objects", ())) + tuple(storm)


__all__ = ["add_lightning", "paint_bolt", "BOLT_LINK"]
