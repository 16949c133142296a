"""The demo scene's explosion and text objects: a fireball that flares and dies now and
then over the night slide's hills, and on the coast slide a line of text scrolling through
the sky with a link text below it, and a still title over the night's hills. The texts are pictures the
document carries under GUID keys (painted here with a small block font); the explosion's
gradient and noise are pictures of the resource store. Both effects come with the document
(effects/explosion.fx, effects/text.fx)."""

import math
import os

import explosion_text

HERE = os.path.dirname(os.path.abspath(__file__))
EXPLOSION_EFFECT_LINK = ("demo\\explosion.fx", 6000)
TEXT_EFFECT_LINK = ("demo\\text.fx", 6001)
GRADIENT_LINK = ("demo\\explosion\\gradient.png", 6002)
NOISE_LINK = ("demo\\explosion\\noise.png", 6003)
SCROLL_TEXT_GUID = "{3F2A9C10-5B7E-4D21-8C36-A1E4F70B2D58}"
LINK_TEXT_GUID = "{3F2A9C10-5B7E-4D21-8C36-A1E4F70B2D59}"
TITLE_TEXT_GUID = "{3F2A9C10-5B7E-4D21-8C36-A1E4F70B2D5A}"

SCROLL_TEXT = "SUNSET OVER THE COAST   "
LINK_TEXT = "MORE SCENES"
TITLE_TEXT = "NORTHERN STARS"

# A 5 x 7 block font for the letters the demo's texts use: rows top to bottom, "#" set.
GLYPHS = {
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "H": ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    " ": [".....", ".....", ".....", ".....", ".....", ".....", "....."],
}
SCALE = 3            # pixels per font dot
ADVANCE = 6 * SCALE  # a glyph and a dot of space


def text_painter(text, width, height):
    """paint(x, y) -> (r, g, b, a) of the text in white on transparent, with a dark edge
    one dot wide so it reads over any picture; the line centred vertically."""
    top = (height - 7 * SCALE) // 2

    def dot(x, y):
        gx, gy = x // ADVANCE, (y - top) // SCALE
        cx = (x % ADVANCE) // SCALE
        if gx >= len(text) or gy < 0 or gy >= 7 or cx >= 5:
            return False
        return GLYPHS[text[gx]][gy][cx] == "#"

    def paint(x, y):
        if dot(x, y):
            return (255, 255, 255, 255)
        near = any(dot(x + dx, y + dy) for dx in (-SCALE, 0, SCALE) for dy in (-SCALE, 0, SCALE))
        return (0, 0, 0, 140) if near else (0, 0, 0, 0)
    return paint


def paint_gradient(x, y):
    """256 x 4: the fire's colour by heat v (x / 255): deep red, orange, yellow, white."""
    v = x / 255.0
    return (int(255 * min(1.0, 0.4 + 1.2 * v)), int(255 * min(1.0, max(0.0, 1.6 * v - 0.3))),
            int(255 * min(1.0, max(0.0, 2.5 * v - 1.5))), 255)


def _lattice(cells, seed):
    """A cells x cells grid of values in 0..1 from a fixed seed (a small LCG, so the demo
    is the same on every build)."""
    state, values = seed, []
    for _ in range(cells * cells):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        values.append((state >> 8) / float(1 << 23))
    return values


def paint_noise_picture(size=128):
    """paint(x, y): size x size value noise in three octaves, tileable (the lattices wrap),
    grey 0..255 stretched for contrast."""
    octaves = [(8, 0.55, _lattice(8, 11)), (16, 0.3, _lattice(16, 23)), (32, 0.15, _lattice(32, 37))]

    def smooth(t):
        return t * t * (3.0 - 2.0 * t)

    def paint(x, y):
        n = 0.0
        for cells, weight, grid in octaves:
            fx, fy = x * cells / float(size), y * cells / float(size)
            ix, iy = int(fx), int(fy)
            tx, ty = smooth(fx - ix), smooth(fy - iy)
            at = lambda i, j: grid[(j % cells) * cells + (i % cells)]  # noqa: E731
            top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx
            bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx
            n += weight * (top + (bottom - top) * ty)
        g = int(max(0.0, min(255.0, 128 + 1.8 * 255 * (n - 0.5))))
        return (g, g, g, 255)
    return paint


def _effect(name):
    with open(os.path.join(HERE, "effects", name), "rb") as f:
        return f.read()


def add_explosion_text(slides, pictures, records, guid_images, png_rgba_bytes, W, H):
    """Adds the objects to the slides' object lists, the explosion's pictures to `pictures`,
    both effects to `records` ((link, file name, bytes) items) and the text pictures to
    `guid_images` ((GUID string, picture bytes) items)."""
    pictures.append((GRADIENT_LINK, "gradient.png", png_rgba_bytes(256, 4, paint_gradient)))
    pictures.append((NOISE_LINK, "noise.png", png_rgba_bytes(128, 128, paint_noise_picture())))
    records.append((EXPLOSION_EFFECT_LINK, "explosion.fx", _effect("explosion.fx")))
    records.append((TEXT_EFFECT_LINK, "text.fx", _effect("text.fx")))
    guid_images.append((SCROLL_TEXT_GUID, png_rgba_bytes(512, 32, text_painter(SCROLL_TEXT, 512, 32))))
    guid_images.append((LINK_TEXT_GUID, png_rgba_bytes(256, 32, text_painter(LINK_TEXT, 256, 32))))
    guid_images.append((TITLE_TEXT_GUID, png_rgba_bytes(256, 32, text_painter(TITLE_TEXT, 256, 32))))

    # Night: a fireball over the hills, below the moon and the fireworks.
    fireball = lambda w: explosion_text.explosion(  # noqa: E731
        w, noise=(10, 45, 30), drift_direction=270, drift_speed=60, seed=7, second_colour=0x0030E0, stat=dict(
            centre=(0.6 * W, 0.5 * H, 0.0), fx=dict(effect=EXPLOSION_EFFECT_LINK, sprite=dict(
                size=230, colour=0x90F8FF, image=GRADIENT_LINK, second=NOISE_LINK,
                view=dict(speed=100, abobj=dict(name="Fireball", time_line_args=dict(
                    mode=1, hidden=(100, 250), shown=(400, 400), fade_in=60, fade_out=120)))))))

    def text(guid, centre, width, colour, name):
        return dict(key=guid, text=name, font=(21, 700, 0, "Block"), stat=dict(
            centre=centre, width=width, height=32, fx=dict(effect=TEXT_EFFECT_LINK, sprite=dict(
                colour=colour, view=dict(abobj=dict(name=name))))))

    # Coast: the line scrolls right to left through a band of the sky 0.42 of the picture
    # wide, between the sun and the greeting, right of the desktop's icon column and below
    # the icons at the top right; one
    # picture width (a third of an offset unit) passes in 10 s.
    scrolling = lambda w: explosion_text.scrolling_text(  # noqa: E731
        w, period=30, direction=0, spans=(32.0, 512.0),
        text=text(SCROLL_TEXT_GUID, (0.66 * W, 0.215 * H, 0.0), int(0.42 * W), 0xFFFFFF, SCROLL_TEXT.strip()))
    link = lambda w: explosion_text.text_link(  # noqa: E731
        w, link_value=1, text=text(LINK_TEXT_GUID, (0.4 * W, 0.42 * H, 0.0), 256, 0xFFD890, LINK_TEXT))

    # Night: a still title under the aurora, above the discharge and clear of the icons.
    title = lambda w: explosion_text.static_text(  # noqa: E731
        w, **text(TITLE_TEXT_GUID, (0.32 * W, 0.56 * H, 0.0), 256, 0xC8E0FF, TITLE_TEXT))

    additions = {3: [fireball, title], 2: [scrolling, link]}
    for index, objects in additions.items():
        slides[index]["objects"] = tuple(slides[index].get("objects", ())) + tuple(objects)
