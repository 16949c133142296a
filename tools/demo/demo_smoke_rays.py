"""The demo scene's smoke and radial rays, on the dawn slide: a fan of warm rays turning
slowly about the rising sun, and a thin plume of smoke from a campfire on the grass at the
right. The rays go through the particle effect's mask (effects/particles.fx, stored by
demo_particles); the smoke draws its puffs with effects/smoke.fx, stored here.

Both stay clear of the first slide's probes: the rays reach 0.18 of the picture's height
from the sun (x 0.68, y 0.56), below the birds' region (y <= 0.36) and right of the
glints' (x <= 0.36); the plume rises from (0.9, 0.88) and fades out before y 0.45."""

import math

import demo_particles
import smoke_rays
from demo_effects import document_effect

SMOKE_EFFECT = document_effect("smoke.fx", 4300)
SUN = (0.68, 0.56)
CAMPFIRE = (0.90, 0.88)


def _soft(d):
    """1 at the centre falling smoothly to 0 at distance 1."""
    d = min(1.0, max(0.0, d))
    return (1.0 - d * d) ** 2


def paint_puff(x, y):
    """A soft round puff, pale grey, on a 64 x 64 picture, a little lumpy at its rim."""
    dx, dy = (x - 31.5) / 31.5, (y - 31.5) / 31.5
    r, a = math.hypot(dx, dy), math.atan2(dy, dx)
    rim = 1.0 + 0.12 * math.sin(3 * a) + 0.08 * math.sin(5 * a + 1.0)
    return (235, 232, 228, 180 * _soft(r * rim))


def paint_ray(x, y):
    """A ray, 128 x 16: u runs from the sun (x 0) to the tip, v across it. Brightest at the
    sun, fading to nothing at the tip, with soft sides."""
    along = 1.0 - x / 127.0
    across = _soft(abs(y - 7.5) / 7.5)
    return (255, 255, 255, 255 * along ** 1.5 * across)


PICTURES = {"smoke_puff.png": (64, 64, paint_puff), "sun_ray.png": (128, 16, paint_ray)}


def add_smoke_rays(slides, pictures, records, png_rgba_bytes, W, H):
    """Puts the rays and the smoke on the dawn slide, their pictures into `pictures` and the
    smoke effect into `records`. They go first in the slide's list, so they are drawn over
    the picture and whatever effect redraws it."""
    links = {}
    for i, (name, (pw, ph, paint)) in enumerate(sorted(PICTURES.items())):
        links[name] = ("demo\\smoke_rays\\" + name, 4310 + i)
        pictures.append((links[name], name, png_rgba_bytes(pw, ph, paint)))
    records.append(SMOKE_EFFECT)

    # Eighteen rays of random length and spacing from a fixed seed, so the fan keeps its
    # shape as it turns (0.06 rad/s); warm yellow at 60 % transparency.
    rays = lambda w: smoke_rays.radial_rays(  # noqa: E731
        w, length=int(0.18 * H), width=int(0.035 * H), count=18, random=1, seed=2024, irregularity=55,
        turn_speed=3, turn_mode=0, fade_depth=100,
        static=dict(centre=(SUN[0] * W, SUN[1] * H, 0.0),
                    tex=dict(images=[links["sun_ray.png"]], effect=demo_particles.EFFECT_LINK,
                             colour1=(0x60D8FF, 60), blend=3,
                             generator=dict(abobj=dict(name="Sun rays")))))
    # A campfire's plume: 14 puffs a second of 2.4 s, 26 px at birth, rising with a light
    # wind to the left (-16 px/s^2).
    smoke = lambda w: smoke_rays.smoke(  # noqa: E731
        w, wind=42, origin=dict(
            life=60, rate=14, second=26, direction=90, clock=50, centre=(CAMPFIRE[0] * W, CAMPFIRE[1] * H, 0.0),
            tex=dict(images=[links["smoke_puff.png"]], effect=SMOKE_EFFECT[0], colour1=(0xB8C0C8, 15),
                     generator=dict(abobj=dict(name="Campfire smoke")))))
    slides[0]["objects"] = (rays, smoke) + tuple(slides[0].get("objects", ()))
