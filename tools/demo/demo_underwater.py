"""The demo slide of the underwater layer: the coast seen as from below the surface, the
whole picture wobbling gently through the module's underwater effect."""

import layer_underwater


def slide(links, pictures, stored_records, guid_images, png_rgba_bytes, W, H):
    """The slide (a dict of make_demo.slide's arguments), or None."""
    def layer(w, picture, camera_args):
        # Amplitude 0.015 of the picture, waves about 0.08 long, a slow clock.
        layer_underwater.fake_undervater(w, picture, camera_args,
                                         effect=dict(amplitude=120, wavelength=40, fx=dict(speed=20)))
    return dict(name="Under water", picture=links["coast.png"], show=12.0,
                camera_args=dict(mode=1, zoom=110, speed=20, border=links["border.png"]), layer=layer)
