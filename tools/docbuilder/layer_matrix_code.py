"""The matrix code layer's record ("DS_MatrixCodeLight"), for the document builder.

    from docbuilder import Writer
    import layers, layer_matrix_code
    w = Writer()
    layer_matrix_code.matrix_code_light(w, ("pictures\\night.png", 7), dict(mode=0),
                                        cell_size=12, glyph_colour=0x00FF00, head_colour=0xCCFFCC)

Colours are stored red in the lowest byte (0x00BBGGRR). The opacity is stored as a
transparency percentage: the glyphs are drawn with 1 - opacity / 100.
"""

from layers import file_link, layer_base

__all__ = ["matrix_code_light"]


def matrix_code_light(w, picture, camera_args, cell_size=16, speed=20, mutating_cells=50, twinkle=0,
                      background_mode=0, trail_style=2, glyph_colour=0, head_colour=0, opacity=0,
                      glyph_image=("velmora.dll", 40), version=2):
    """Version 2 carries the glyph image's link; version 1 keeps the module's glyph strip.
    picture and camera_args: the layer base part's (layers.layer_base)."""
    with w.record("DS_MatrixCodeLight", version):
        w.i32(cell_size).i32(speed).i32(mutating_cells)
        w.long(twinkle).long(background_mode).long(trail_style)
        w.u32(glyph_colour).u32(head_colour)
        w.i32(opacity)
        if version > 1:
            file_link(w, *glyph_image)
        layer_base(w, picture, camera_args)
    return w
