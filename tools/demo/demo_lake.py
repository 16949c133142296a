"""The demo slide of the lake layer."""


def slide(links, pictures, stored_records, guid_images, png_rgba_bytes, W, H):
    """The slide (a dict of make_demo.slide's arguments), or None."""
    return None
