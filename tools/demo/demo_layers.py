"""The slides whose layers are the special layers (flame, glass ball, matrix code,
underwater, lake, water ring). Each family's module gives its slide, or None; they go
before the last slide, which never advances."""

import demo_flame  # noqa: E402
import demo_glass_ball  # noqa: E402
import demo_lake  # noqa: E402
import demo_matrix_code  # noqa: E402
import demo_underwater  # noqa: E402
import demo_water_ring  # noqa: E402

FAMILIES = [demo_lake, demo_matrix_code, demo_glass_ball, demo_water_ring, demo_flame, demo_underwater]


def add_layer_slides(slides, links, pictures, stored_records, guid_images, png_rgba_bytes, W, H):
    """links: the painted pictures' links by file name ("dawn.png", "mountains.png",
    "coast.png", "night.png", "border.png"). pictures, stored_records and guid_images: the
    resource store's lists, as the other demo modules take them."""
    made = [family.slide(links, pictures, stored_records, guid_images, png_rgba_bytes, W, H) for family in FAMILIES]
    slides[-1:-1] = [s for s in made if s]
