"""The demo slide of the lake layer: the mountains picture, whose painted shore lies at 60 %
of its height, becomes a lake below the shore that mirrors the range and the sky, rippled
by a bump picture of soft horizontal waves, under a blue-green tint and a thin haze."""

import math

import layer_lake

BUMP_KEY = "{6C616B65-DE30-4000-8000-000000000001}"


def ripple_picture(png_rgba_bytes, size=128):
    """du in red and dv in green, 128 meaning no shift: the slopes of a few long waves
    running across the picture, with a slow wobble along them. It tiles seamlessly."""
    def height_slope(x, y):
        k = 2 * math.pi / size
        du = 0.35 * math.cos(k * (2 * x + 3 * y)) * 2 + 0.25 * math.cos(k * (5 * x - y)) * 5 * 0.3
        dv = 0.35 * math.cos(k * (2 * x + 3 * y)) * 3 - 0.25 * math.cos(k * (5 * x - y)) * 0.3 \
            + 0.3 * math.sin(k * 7 * y)
        return du, dv

    def pixel(x, y):
        du, dv = height_slope(x, y)
        clamp = lambda v: max(0, min(255, int(round(128 + 60 * v))))  # noqa: E731
        return (clamp(du), clamp(dv), 128, 255)
    return png_rgba_bytes(size, size, pixel)


def slide(links, pictures, stored_records, guid_images, png_rgba_bytes, W, H):
    """The slide (a dict of make_demo.slide's arguments)."""
    guid_images.append((BUMP_KEY, ripple_picture(png_rgba_bytes)))
    # Lake height 10: the lake covers the lowest 45 %, from just above the shore down, and
    # mirrors the band from 10 % to 55 %: the peaks with their snow and the sky between them.
    lake = layer_lake.layer(lake_height=10, bump_tiling=900, ripple_speed=30, tint_alpha=55, tint_fade=60,
                            haze_height=12, copy_size=2, tint_colour=0x6A5A20, bump_key=BUMP_KEY)
    return dict(name="Lake", picture=links["mountains.png"], show=12.0,
                camera_args=dict(mode=0, border=links["border.png"]), layer=lake)
