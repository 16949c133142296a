"""The demo slide of the matrix code layer: green glyph rain over the mountains, on black
(background mode 1), so that the mountains show through the brightness of the glyphs: the
bright sky as bright rain, the dark slopes as dim rain. Trail heads are pale green, every
third column is a falling trail at a time (speed 70), some cells keep changing and a few
flash."""

import layer_matrix_code


def _colour(r, g, b):
    """A colour value: red in the low byte."""
    return r | (g << 8) | (b << 16)


def slide(links, pictures, stored_records, guid_images, png_rgba_bytes, W, H):
    """The slide (a dict of make_demo.slide's arguments), or None."""
    def layer(w, picture, camera_args):
        layer_matrix_code.matrix_code_light(
            w, picture, camera_args, cell_size=14, speed=70, mutating_cells=80, twinkle=1, background_mode=1,
            trail_style=2, glyph_colour=_colour(40, 255, 90), head_colour=_colour(220, 255, 225), opacity=0)

    return dict(name="Matrix code", picture=links["mountains.png"], show=12.0,
                camera_args=dict(mode=0, border=links["border.png"]), layer=layer)
