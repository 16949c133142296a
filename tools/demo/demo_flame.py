"""The demo slide of the flame layer: a campfire night. Flames rise from the foot of the
night picture, set low by the fire offset, and the whole frame shimmers as through the
fire's hot air. The layer's fire, bump map and effects are the resource module's own."""

import layer_flame


def slide(links, pictures, stored_records, guid_images, png_rgba_bytes, W, H):
    """The slide (a dict of make_demo.slide's arguments), or None."""
    def layer(w, picture, camera_args):
        # Offset 40: the fire spans 55 % to 120 % of the height, its tongues over the
        # lower half. A slightly stronger, slower shimmer than the defaults.
        layer_flame.flame_light(w, picture, camera_args, fire_offset=40, scroll_speed=40, strength=35,
                                fire=dict(fx=dict(speed=60)))
    return dict(name="Campfire", picture=links["night.png"], show=12.0,
                camera_args=dict(mode=1, zoom=115, speed=30, border=links["border.png"]), layer=layer)
