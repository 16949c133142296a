"""The demo slide of the glass ball layer: the coast seen through a glass ball that swings
slowly left and right over an evening gradient, shaded by the module's highlight and rim."""

import layer_glass_ball


def colour(r, g, b):
    """A colour as the record stores it, 0x00BBGGRR."""
    return r | g << 8 | b << 16


def slide(links, pictures, stored_records, guid_images, png_rgba_bytes, W, H):
    """The slide (a dict of make_demo.slide's arguments), or None."""
    # Speed stored 100 (3.0): a whole swing, right and back, every 32 / 3 = 10.7 s. The
    # camera's slow pan and zoom (1.2) carry the ball over the screen and enlarge it by
    # 1.2 x 1.2, so size 40 fills about four fifths of the screen's height; swing 20
    # widens the lens a little.
    ball = lambda w, picture, camera_args: layer_glass_ball.glass_ball(  # noqa: E731
        w, picture, camera_args, speed=100, size=40, swing=20, animation=3,
        top_colour=colour(18, 32, 70), bottom_colour=colour(210, 150, 110))
    return dict(name="Glass ball", picture=links["coast.png"], camera_args=dict(mode=1, zoom=120, speed=50, border=links["border.png"]), show=12.0, layer=ball)
