"""The demo scene's 3D objects: a clock in the sky at the upper right of the mountains
slide, showing the local time, with the module's dial, hands and mesh ("velmora.dll" 70,
71, 72: the clock's defaults)."""

import mesh3d

CLOCK_CENTRE = (0.84, 0.26)  # fractions of the picture
CLOCK_SIDE = 0.5  # of the picture's height


def add_mesh3d(slides, W, H):
    """Puts the clock first in the mountains slide's list, so that it is drawn over the
    picture and whatever effect redraws it."""
    cx, cy = int(CLOCK_CENTRE[0] * W), int(CLOCK_CENTRE[1] * H)
    side = int(CLOCK_SIDE * H)
    half = side // 2
    clock = lambda w: mesh3d.clock(  # noqa: E731
        w, rect=(cx - half, cx + half, cy - half, cy + half, cx, cy),
        obj=dict(scale=side, view=dict(abobj=dict(name="Clock"))))
    slides[1]["objects"] = (clock,) + tuple(slides[1].get("objects", ()))
