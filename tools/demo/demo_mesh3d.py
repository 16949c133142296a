"""The demo scene's 3D objects on the mountains slide: a clock in the middle of the
picture, showing the local time with the module's dial, hands and mesh ("velmora.dll" 70,
71, 72: the clock's defaults), and three butterflies over the meadow at the lower left,
with the module's body and wing meshes (68, 69) and wings painted here."""

import math

import mesh3d

# The slide's camera pans and zooms (130 %), and the screen may crop the picture further
# to fill a wider window: the clock stays inside the part of the picture that every camera
# position shows, whole, so a screenshot can read its hands at any moment of the slide.
CLOCK_CENTRE = (0.6, 0.48)  # fractions of the picture
CLOCK_SIDE = 0.36  # of the picture's height
# The colours the module's dial (71) and hands (72) pictures are painted in.
DIAL_COLOUR = (242, 237, 217)
HANDS_COLOUR = (20, 20, 26)
MEADOW = (0.05, 0.45, 0.55, 0.9)  # left, right, top, bottom: where the butterflies fly
WING_LINK = ("demo\\mesh3d\\wing.png", 4400)


def paint_wing(x, y):
    """The wing picture, 64 x 64, as the wing mesh maps it: u runs out from the body, v from
    the head (0) to the tail (1). Orange, darker toward the rim, with dark veins."""
    u, v = (x + 0.5) / 64.0, (y + 0.5) / 64.0
    r = math.hypot(u, v - 0.5)
    rim = min(1.0, max(0.0, (r - 0.55) / 0.3))
    vein = abs(math.sin(math.atan2(v - 0.5, u) * 6.0)) < 0.08
    shade = 0.25 if vein else 1.0 - 0.7 * rim
    return (int(250 * shade), int(140 * shade), int(30 * shade), 235)


def clock_square(W, H):
    """The clock's square (left, right, top, bottom) in fractions of the picture."""
    cx, cy = int(CLOCK_CENTRE[0] * W), int(CLOCK_CENTRE[1] * H)
    half = int(CLOCK_SIDE * H) // 2
    return ((cx - half) / W, (cx + half) / W, (cy - half) / H, (cy + half) / H)


def add_mesh3d(slides, pictures, png_rgba_bytes, W, H):
    """Puts the clock and the butterflies first in the mountains slide's list, so that they
    are drawn over the picture and whatever effect redraws it, and the wing picture into
    `pictures`."""
    cx, cy = int(CLOCK_CENTRE[0] * W), int(CLOCK_CENTRE[1] * H)
    side = int(CLOCK_SIDE * H)
    half = side // 2
    clock = lambda w: mesh3d.clock(  # noqa: E731
        w, rect=(cx - half, cx + half, cy - half, cy + half, cx, cy),
        obj=dict(scale=side, view=dict(abobj=dict(name="Clock"))))

    pictures.append((WING_LINK, "wing.png", png_rgba_bytes(64, 64, paint_wing)))
    l, r, t, b = MEADOW
    butterflies = lambda w: mesh3d.butterfly(  # noqa: E731
        w, wing_scale=1.2, obj=dict(count=3, scale=120, texture=WING_LINK, view=dict(
            rect=(int(l * W), int(r * W), int(t * H), int(b * H), 0, 0), edges=MEADOW, flag=1,
            abobj=dict(name="Butterflies"))))
    slides[1]["objects"] = (clock, butterflies) + tuple(slides[1].get("objects", ()))
