"""The demo slide "Harbour": a summer night in a small harbour. A lighthouse on its islet
in the middle of the bay sends its light round, fireworks burst over the bay and show in
the water, whose ripples waver them, and two moored sailing boats bob on the swell.

How the effects make it:
- The lighthouse's pool of light ("DS_LightFX", the module's light effect) is centred on
  the picture: the painting puts the lamp at the picture's middle. It swells and fades on
  a sine, as the turning beam passes.
- The reflections are a copy of the scene drawn so far ("DS_BackgroundCopy"), moved down by
  0.55 of the picture's height, so the water below shows the sky above it: the moon and
  the fireworks. The copy's mask lets it show at about half strength over the water only,
  fading in from the shore and out at the foot of the picture, and keeps it off the boats.
- The ripples are straight waves ("DS_WavesFX") that push the water sideways by a few
  pixels, varying down the picture, over the copied sky as well.
- The boats bob with "DS_MoveFX": the picture under their mask moves up and down on a noise.
"""

import math

import demo_particles
import effects
from shading import clamp01, mix, smooth

PICTURE_LINK = ("demo\\harbour.png", 7100)
COPY_MASK_GUID = "{2B8C4F61-93D0-4E27-A5B8-6C1D0E9F3A81}"
WATER_MASK_GUID = "{2B8C4F61-93D0-4E27-A5B8-6C1D0E9F3A82}"
BOATS_MASK_GUID = "{2B8C4F61-93D0-4E27-A5B8-6C1D0E9F3A83}"

# Picture pixels of a 1024 x 640 picture.
SHORE = 384.0                   # the water line of the far shore
LAMP = (512.0, 320.0)           # the picture's middle
MOON = (819.0, 192.0, 24.0)
REFLECTION_SHIFT = 0.55         # of the picture's height
BOATS = [(210.0, 506.0, 90.0), (760.0, 452.0, 64.0)]  # hull centre at the water line, length


def far_shore(x):
    return SHORE - 22 - 12 * math.sin(x / 130.0 + 1.0) - 5 * math.sin(x / 37.0)


def boat_alpha(x, y, boat):
    """How much of a moored sailing boat covers (x, y): a hull, a mast and a furled sail."""
    bx, by, length = boat
    half = length / 2.0
    depth = length * 0.16
    if by - depth <= y <= by + 2 and abs(x - bx) <= half - (y - (by - depth)) * 1.1:
        return 1.0
    if by - length * 1.15 <= y < by - depth and abs(x - bx - half * 0.1) < 1.5:
        return 1.0
    if by - length * 0.95 <= y < by - depth - 3 and 0 <= x - bx - half * 0.1 <= 6 - (y - (by - length * 0.95)) * 0.05:
        return 0.9
    return 0.0


def boat_lantern(x, y, boat):
    bx, by, length = boat
    return math.hypot(x - bx - length * 0.05, y - (by - length * 1.15)) < 2.6


def inside_boat_area(x, y, margin):
    """Whether (x, y) lies within margin pixels of a boat's box."""
    for bx, by, length in BOATS:
        if bx - length / 2 - margin <= x <= bx + length / 2 + margin and \
                by - length * 1.2 - margin <= y <= by + 4 + margin:
            return True
    return False


def paint_picture(W, H):
    """Rows of (r, g, b) for the whole picture."""
    stars = set()
    state = 777
    for _ in range(500):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        x = state % W
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        y = state % int(SHORE - 60)
        stars.add((x, y))
    lights = [x for x in range(20, W - 20, 23) if abs(x - LAMP[0]) > 70 and (x * 7) % 5 < 3]
    rows = []
    for y in range(H):
        row = []
        for x in range(W):
            if y < SHORE:
                c = mix((6, 10, 30), (44, 52, 96), (y / SHORE) ** 1.4)
                if (x, y) in stars:
                    b = 140 + (x * 31 + y * 17) % 100
                    c = (b, b, min(255, b + 20))
                mr = math.hypot(x - MOON[0], y - MOON[1])
                if mr <= MOON[2]:
                    c = mix((244, 240, 222), (214, 210, 196), 0.3 + 0.1 * math.sin(x / 4.0) * math.sin(y / 6.0))
                elif mr < MOON[2] * 2.4:
                    c = mix(c, (180, 186, 210), 0.3 * (1 - smooth(MOON[2], MOON[2] * 2.4, mr)))
                if y >= far_shore(x):
                    c = (14, 18, 30)
                    if any(abs(x - lx) <= 1 for lx in lights) and SHORE - 12 <= y <= SHORE - 9:
                        c = (250, 206, 120)
            else:
                t = (y - SHORE) / (H - SHORE)
                c = mix((24, 38, 70), (6, 12, 28), t ** 0.8)
                # The moon's path on the water: short level glints below the moon.
                if abs(x - MOON[0]) < 34 - 20 * t and (int(y) % 5 == 0) and ((x * 13 + y * 7) % 11) < 6:
                    c = mix(c, (200, 204, 214), 0.55 * (1 - t))
                # The far shore's lights, drawn out into streaks on the water.
                for lx in lights:
                    if abs(x - lx) < 1.5 and y - SHORE < 26 and int(y) % 3 == 0:
                        c = mix(c, (240, 190, 110), 0.5 * (1 - (y - SHORE) / 26.0))
            # The lighthouse on its islet, the lamp at the picture's middle.
            dx = x - LAMP[0]
            if 392 <= y <= 410 and abs(dx) < 46 - (y - 392) * -0.6 and abs(dx) < 40 + 8 * math.sin(x / 5.0 + y):
                c = mix((30, 30, 36), (46, 44, 50), ((x * 5 + y * 3) % 7) / 7.0)
            if 340 <= y < 396 and abs(dx) <= 9 + (y - 340) * 0.09:
                c = (168, 170, 180) if int((y - 340) / 14) % 2 == 0 else (136, 42, 44)
                c = mix(c, (40, 40, 50), clamp01(-dx / 14.0) * 0.6)
            if 336 <= y < 340 and abs(dx) <= 14:
                c = (34, 30, 34)
            if 310 <= y < 336 and abs(dx) <= 8:
                c = (255, 240, 180) if abs(dx) <= 6 and y >= 313 else (40, 36, 38)
            if 298 <= y < 310 and abs(dx) <= 11 - (310 - y) * 0.9:
                c = (96, 30, 32)
            lamp_d = math.hypot(dx, y - LAMP[1])
            if 8 < lamp_d < 46 and not (310 <= y < 410 and abs(dx) <= 14):
                c = mix(c, (255, 232, 170), 0.55 * (1 - smooth(8, 46, lamp_d)))
            for boat in BOATS:
                a = boat_alpha(x, y, boat)
                if a > 0:
                    c = mix(c, (20, 18, 24), a)
                if boat_lantern(x, y, boat):
                    c = (255, 204, 120)
            row.append(c)
        rows.append(row)
    return rows


def mask_png(png_rgba_bytes, W, H, value, w=256, h=160):
    def pixel(i, j):
        v = 255 * clamp01(value((i + 0.5) * W / w, (j + 0.5) * H / h))
        return (v, v, v, 255)
    return png_rgba_bytes(w, h, pixel)


def slide(pictures, stored_records, guid_images, png_rgba_bytes, W, H, border):
    """The slide (a dict of make_demo.slide's arguments); its picture and masks go to the
    resource store's lists."""
    rows = paint_picture(W, H)
    pictures.append((PICTURE_LINK, "harbour.png", png_rgba_bytes(W, H, lambda x, y: rows[y][x] + (255,))))

    def boats_held(x, y, feather=6.0):
        """1 on and about the boats (the hull and the mast with its sail), falling to 0 over
        feather pixels outside them."""
        best = 0.0
        for bx, by, length in BOATS:
            hull = max(abs(x - bx) - length / 2, (by - length * 0.16) - y, y - (by + 4), 0.0)
            mast = max(abs(x - bx - length * 0.05 - 3) - 6, (by - length * 1.2) - y, y - by, 0.0)
            best = max(best, 1 - smooth(2.0, 2.0 + feather, min(hull, mast)))
        return best

    def copy_mask(x, y):
        # White (the plain water) at the shore, about half the copy from 30 pixels out, and
        # fading back near the foot of the picture; never over the boats.
        show = 0.5 * smooth(SHORE + 4, SHORE + 34, y) * (1 - smooth(H - 60, H - 20, y))
        return max(1 - show, boats_held(x, y))
    guid_images.append((COPY_MASK_GUID, mask_png(png_rgba_bytes, W, H, copy_mask, 512, 320)))

    def water_mask(x, y):
        return max(1 - smooth(SHORE + 2, SHORE + 10, y), boats_held(x, y))
    guid_images.append((WATER_MASK_GUID, mask_png(png_rgba_bytes, W, H, water_mask, 512, 320)))

    def boats_mask(x, y):
        return 1 - boats_held(x, y, feather=10.0)
    guid_images.append((BOATS_MASK_GUID, mask_png(png_rgba_bytes, W, H, boats_mask, 512, 320)))

    # Speed 8: the effect time runs 8 a second, so the light's sine (sin 0.2 t) comes round
    # every 3.9 s. Intensity 0.7 at the lamp; scale 18 (0.36): the pool reaches 0.36
    # picture heights (230 pixels) from the middle.
    light = lambda w: effects.light_fx(  # noqa: E731
        w, intensity=70, flicker=0, fx=dict(speed=8, scale=18, abobj=dict(name="Lighthouse")))
    links = demo_particles.picture_links()
    colour = lambda r, g, b: r | g << 8 | b << 16  # noqa: E731
    gold = demo_particles.firework(links, "Harbour gold", (0.38 * W, 0.2 * H, 0.0), colour(255, 214, 120),
                                   colour(255, 120, 40), 180, 0)
    green = demo_particles.firework(links, "Harbour green", (0.6 * W, 0.14 * H, 0.0), colour(170, 255, 200),
                                    colour(40, 200, 160), 220, 140)
    # The copy reads the scene 0.55 heights above: offset (0, 0.55) in picture fractions,
    # the rectangle's further integers in picture pixels.
    reflection = lambda w: effects.background_copy(  # noqa: E731
        w, rect=(0, 0, 0, 0, 0, int(REFLECTION_SHIFT * H)),
        fx=dict(technique=1, mask_guid=COPY_MASK_GUID, abobj=dict(name="Reflections")))
    # Angle 90: the waves push sideways and vary down the picture. Amplitude 12 (0.003 of
    # the width, 3 pixels), wavelength 16 (0.009 heights, about 6 pixels); at the default
    # speed (25) the ripples run by 2 radians a second.
    ripples = lambda w: effects.waves_fx(  # noqa: E731
        w, amplitude=12, wavelength=16, angle=90,
        fx=dict(technique=1, mask_guid=WATER_MASK_GUID, abobj=dict(name="Ripples")))
    # Amount 25 both ways (0.005 heights, about 3 pixels up and down), on a noise
    # (motion mode 1) at speed 1.
    bobbing = lambda w: effects.move_fx(  # noqa: E731
        w, motion_mode=1, second_extreme=25, direction=dict(
            amount=25, angle=90, fx=dict(technique=1, mask_guid=BOATS_MASK_GUID, abobj=dict(name="Boats"))))
    return dict(name="Harbour", picture=PICTURE_LINK, show=14.0,
                objects=(bobbing, ripples, reflection, gold, green, light),
                camera_args=dict(mode=1, zoom=110, speed=20, border=border))
