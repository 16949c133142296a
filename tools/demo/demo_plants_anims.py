"""The demo scene's plants and sprite animations: a tuft of grass swaying at the left of
the coast with a crab walking the sand, a campfire flickering in the mountains, and
fireflies wandering over the night's hills. The plant and the sprites draw with the
effects the document carries (effects/plant.fx and effects/sprites.fx); the static
animation with the module's effect 116. Animated pictures are stored with their frames
and delays."""

import math
import os

import plants_anims

HERE = os.path.dirname(os.path.abspath(__file__))
PLANT_EFFECT_LINK = ("demo\\plant.fx", 4300)
SPRITES_EFFECT_LINK = ("demo\\sprites.fx", 4301)


def _source(name):
    with open(os.path.join(HERE, "effects", name), "rb") as f:
        return f.read()


def _soft(d):
    d = min(1.0, max(0.0, d))
    return (1.0 - d * d) ** 2


def paint_grass(x, y):
    """Blades of grass on a 64 x 128 picture, rooted at its bottom edge, darker low down."""
    for base, lean, width in ((14, -6, 3.0), (26, 2, 3.5), (34, 10, 3.0), (44, -2, 3.2), (52, 8, 2.6)):
        up = (127 - y) / 127.0
        centre = base + lean * up * up
        half = width * (1.0 - 0.85 * up)
        if abs(x - centre) <= half and up <= 0.95 - 0.1 * ((base // 7) % 2):
            shade = 0.55 + 0.45 * up
            return (int(60 * shade), int(170 * shade), int(50 * shade), 255)
    return (0, 0, 0, 0)


def paint_crab(step):
    """A red crab, 32 x 24, its legs in one of two steps."""
    def paint(x, y):
        dx, dy = (x - 15.5) / 9.0, (y - 12.0) / 6.0
        if dx * dx + dy * dy <= 1.0:
            return (210, 70, 40, 255)
        for side in (-1, 1):
            for k in range(3):
                lx = 15.5 + side * (8 + 3 * k)
                ly = 16 + (2 if (k + step) % 2 else 5)
                if abs(x - lx) <= 1.0 and 13 <= y <= ly:
                    return (180, 50, 30, 255)
            cx, cy = 15.5 + side * 11, 5
            if (x - cx) ** 2 + (y - cy) ** 2 <= 6:
                return (230, 90, 50, 255)
        return (0, 0, 0, 0)
    return paint


def paint_flame(phase):
    """A campfire's flame, 48 x 64, its tip swaying with the phase."""
    def paint(x, y):
        up = (63 - y) / 63.0
        centre = 23.5 + 5.0 * math.sin(phase + up * 3.0) * up
        half = 18.0 * (1.0 - up) ** 0.7
        if half <= 0.0 or abs(x - centre) > half:
            return (0, 0, 0, 0)
        core = 1.0 - abs(x - centre) / half
        return (255, int(120 + 130 * core * (1.0 - up)), int(40 * core), int(255 * min(1.0, 0.4 + core)))
    return paint


def paint_firefly(bright):
    """A glowing dot, 16 x 16, yellow-green."""
    def paint(x, y):
        glow = _soft(math.hypot(x - 7.5, y - 7.5) / 7.5) * bright
        return (220, 255, 120, int(255 * glow))
    return paint


def add_plants_anims(slides, pictures, records, png_rgba_bytes, W, H):
    """Adds the objects to the slides (1 mountains, 2 coast, 3 night), their pictures to
    `pictures` (an animated one as (link, file name, [frames], delays)) and the effects to
    `records`."""
    def still(name, stamp, w, h, paint):
        link = ("demo\\plants\\" + name, stamp)
        pictures.append((link, name, png_rgba_bytes(w, h, paint)))
        return link

    def animated(name, stamp, w, h, paints, delays):
        link = ("demo\\plants\\" + name, stamp)
        pictures.append((link, name, [png_rgba_bytes(w, h, p) for p in paints], list(delays)))
        return link

    grass = still("grass.png", 4310, 64, 128, paint_grass)
    crab = animated("crab.png", 4311, 32, 24, [paint_crab(0), paint_crab(1)], [0.18, 0.18])
    flame = animated("flame.png", 4312, 48, 64, [paint_flame(p) for p in (0.0, 2.1, 4.2)], [0.12, 0.09, 0.14])
    firefly = animated("firefly.png", 4313, 16, 16, [paint_firefly(1.0), paint_firefly(0.45)], [0.6, 0.4])
    records.append((PLANT_EFFECT_LINK, "plant.fx", _source("plant.fx")))
    records.append((SPRITES_EFFECT_LINK, "sprites.fx", _source("sprites.fx")))

    def quad(left, top, right, bottom):
        return ((left, top, 0.0), (left, bottom, 0.0), (right, top, 0.0), (right, bottom, 0.0))

    def tex(image, effect, name, colour=0xFFFFFF):
        t = dict(images=[image], colour1=(colour, 0), generator=dict(abobj=dict(name=name)))
        if effect:
            t["effect"] = effect
        return t

    # Coast: a tuft of grass at the lower left, leaning with the wind; a crab walking the
    # sand to and fro, facing its way.
    plant = lambda w: plants_anims.plant(  # noqa: E731
        w, sway_speed=100, frequency=12, w_magnitude=35, b_magnitude=12,
        rect=dict(corners=quad(0.06 * W, 0.62 * H, 0.06 * W + 96, 0.62 * H + 192),
                  static=dict(tex=tex(grass, PLANT_EFFECT_LINK, "Grass"))))
    crab_walk = lambda w: plants_anims.path_animation(  # noqa: E731
        w, walk_speed=12, sprite_scale=150, orient=2, path=dict(
            points=[(0.10 * W, 0.75 * H, 0.0), (0.24 * W, 0.78 * H, 0.0), (0.40 * W, 0.73 * H, 0.0)],
            tex=tex(crab, SPRITES_EFFECT_LINK, "Crab")))
    # Mountains: a campfire on the lake's shore.
    campfire = lambda w: plants_anims.static_animation(  # noqa: E731
        w, play_speed=100, rect=dict(corners=quad(0.30 * W, 0.56 * H, 0.30 * W + 48, 0.56 * H + 64),
                                     static=dict(tex=tex(flame, None, "Campfire"))))
    # Night: fireflies over the hills.
    fireflies = lambda w: plants_anims.brown_animation(  # noqa: E731
        w, wanderers=9, sprite_scale=100, wander_scale=12, retarget_period=10, steer_time=40,
        region=dict(region=quad(0.15 * W, 0.55 * H, 0.85 * W, 0.75 * H), tex=tex(firefly, SPRITES_EFFECT_LINK,
                                                                              "Fireflies")))
    for index, objects in ((1, [campfire]), (2, [plant, crab_walk]), (3, [fireflies])):
        slides[index]["objects"] = tuple(slides[index].get("objects", ())) + tuple(objects)
