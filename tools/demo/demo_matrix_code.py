"""The demo slide of the matrix code layer: green glyph rain over the night picture, which
stays under the glyphs (background mode 0), so the hills and the moon show between the
falling trails. Trails are a deep green, so the desktop's white icon labels
read over them, their heads pale green; new trails start often (speed 70), some cells
keep changing and a few flash; the camera zooms slowly, the glyphs with the picture."""

import layer_matrix_code


def _colour(r, g, b):
    """A colour value: red in the low byte."""
    return r | (g << 8) | (b << 16)


def slide(links, pictures, stored_records, guid_images, png_rgba_bytes, W, H):
    """The slide (a dict of make_demo.slide's arguments), or None."""
    def layer(w, picture, camera_args):
        layer_matrix_code.matrix_code_light(
            w, picture, camera_args, cell_size=14, speed=70, mutating_cells=80, twinkle=1, background_mode=0,
            trail_style=2, glyph_colour=_colour(24, 160, 56), head_colour=_colour(220, 255, 225), opacity=0)

    return dict(name="Matrix code", picture=links["night.png"], show=12.0,
                camera_args=dict(mode=1, zoom=115, speed=30, border=links["border.png"]), layer=layer)
