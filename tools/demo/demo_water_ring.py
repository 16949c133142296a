"""The demo slide of the water ring layer: rain drops on a calm sea. The coast picture is
seen from above through a water surface; drops fall about one and a half times a second
and spread rings that refract the picture and catch the light."""

from layer_water_ring import water_ring_layer


def slide(links, pictures, stored_records, guid_images, png_rgba_bytes, W, H):
    """The slide (a dict of make_demo.slide's arguments), or None."""
    layer = water_ring_layer(render_mode=1,      # the whole slide through the surface
                             drop_rate=90,       # 1.5 drops per second
                             drop_strength=90,   # 0.73
                             damping=60,         # 0.9918: rings that travel before they fade
                             refraction_depth=60,
                             ripple_speed=10,
                             specular_level=75, specular_power=50)
    return dict(name="Water rings", picture=links["coast.png"], show=12.0,
                camera_args=dict(mode=0, border=links["border.png"]), layer=layer)
