"""The demo slide "Windmill": a summer evening on the hills. The sun has just set behind a
windmill, whose sails turn slowly against the glow; a tree on the slope sways in the
breeze, a full moon rises over the far hills on the left and swells a little as it
climbs, and the meadow in front is sprinkled with daisies. The camera glides along a
key-frame path.

How the effects make it:
- The sails turn with the rotation effect (tools/demo/effects/rotation.fx) about the hub,
  masked to the sails' disc. The sky is painted round about the hub (its colour depends
  only on the distance from it), so turning the disc turns the sails alone. The tower and
  the cap are not in the picture: a sprite draws them over the turning disc, so the sails
  pass behind the tower as a mill's do seen from behind.
- The tree bends about the foot of its trunk (tools/demo/effects/bend.fx, over its region);
  the farther from the foot, the more it leans, with gusts (bend mode 1). Its mask fades
  the bend out towards the region's edges, where only sky and grass lie.
- The daisies are a pattern tiled over the meadow ("DS_PatternBrushC"), held to the meadow
  by their mask.
- The moon swells and shrinks through the expand effect, a lens about its centre.
"""

import math

import effects
from shading import clamp01, mix, smooth
import sprites

PICTURE_LINK = ("demo\\windmill.png", 7000)
TOWER_LINK = ("demo\\windmill\\tower.png", 7001)
DAISIES_LINK = ("demo\\windmill\\daisies.png", 7002)
ROTATION_LINK = ("demo\\rotation.fx", 7003)
BEND_LINK = ("demo\\bend.fx", 7004)
SAILS_MASK_GUID = "{7A3D2E10-4C5B-4F8A-9E61-0B2C3D4E5F71}"
TREE_MASK_GUID = "{7A3D2E10-4C5B-4F8A-9E61-0B2C3D4E5F72}"
MEADOW_MASK_GUID = "{7A3D2E10-4C5B-4F8A-9E61-0B2C3D4E5F73}"
MOON_MASK_GUID = "{7A3D2E10-4C5B-4F8A-9E61-0B2C3D4E5F74}"

# Picture pixels of a 1024 x 640 picture.
HUB = (676.0, 240.0)
SAIL_LENGTH = 140.0
DISC = SAIL_LENGTH + 8.0          # the turning disc: the sails and a margin of sky
MOON = (300.0, 338.0, 22.0)       # centre and radius, low over the far hills
TREE_ROOT = (410.0, 462.0)
TREE_REGION = (325.0, 262.0, 495.0, 474.0)  # left, top, right, bottom


# The sky's colour by the distance from the hub: the glow of the set sun, rose, then the
# evening blue, darkest far up on the left where the desktop's icons stand.
SKY_STOPS = [(0.0, (255, 206, 140)), (90.0, (252, 178, 116)), (220.0, (214, 126, 112)),
             (380.0, (122, 86, 120)), (560.0, (52, 52, 104)), (760.0, (24, 28, 72))]


def sky(r):
    for (r0, c0), (r1, c1) in zip(SKY_STOPS, SKY_STOPS[1:]):
        if r <= r1:
            return mix(c0, c1, (r - r0) / (r1 - r0))
    return SKY_STOPS[-1][1]


def far_ridge(x, H):
    # Kept below the sails' disc (which ends at 0.6 H + 8) all along.
    return 0.63 * H + 9 * math.sin(x / 97.0 + 0.4) + 5 * math.sin(x / 41.0)


def near_hill(x, H):
    # A broad hill whose crest carries the mill, falling to the left and the right.
    return 0.69 * H + 0.16 * H * ((x - HUB[0]) / 900.0) ** 2 + 3 * math.sin(x / 23.0)


def sail_alpha(x, y):
    """How much of a sail covers (x, y): four arms, each a spar and a lattice sail on the
    side the sails turn away from."""
    dx, dy = x - HUB[0], y - HUB[1]
    r = math.hypot(dx, dy)
    if r > SAIL_LENGTH + 2:
        return 0.0
    best = 0.0
    for k in range(4):
        a = k * math.pi / 2 + 0.35
        ux, uy = math.cos(a), math.sin(a)
        along = dx * ux + dy * uy
        across = -dx * uy + dy * ux
        if along < 0:
            continue
        spar = clamp01(2.6 - abs(across)) * clamp01(SAIL_LENGTH + 1 - along)
        sail = 0.0
        if 26 <= along <= SAIL_LENGTH - 2 and 2 <= across <= 26:
            frame = abs(across - 26) < 1.6 or abs(along - 26) < 1.6 or abs(along - SAIL_LENGTH + 2) < 1.6
            bar = abs((along - 26) % 14.0 - 7.0) > 5.8 or abs((across - 2) % 8.0 - 4.0) > 3.2
            sail = 1.0 if frame else 0.85 if bar else 0.0
        best = max(best, spar, sail)
    return best


def paint_picture(W, H):
    """Rows of (r, g, b) for the whole picture."""
    sail_colour = (52, 34, 38)
    trunk, leaves, lit = (46, 34, 26), (38, 58, 34), (112, 92, 52)
    crown = [(410, 318, 44), (380, 344, 36), (442, 346, 38), (408, 362, 40), (396, 296, 28), (430, 306, 30)]
    rows = []
    for y in range(H):
        row = []
        for x in range(W):
            c = sky(math.hypot(x - HUB[0], y - HUB[1]))
            # The moon, with a faint halo.
            mr = math.hypot(x - MOON[0], y - MOON[1])
            if mr < MOON[2] * 2.2:
                halo = (1 - smooth(MOON[2], MOON[2] * 2.2, mr)) * 0.35
                c = mix(c, (236, 228, 210), halo)
                if mr <= MOON[2]:
                    shade = 0.06 * math.sin(x / 5.0) * math.sin(y / 7.0)
                    c = mix((238, 230, 208), (200, 196, 186), 0.3 + shade) if mr < MOON[2] - 1 else \
                        mix(c, (238, 230, 208), MOON[2] - mr + 1)
            a = sail_alpha(x, y)
            if a > 0:
                c = mix(c, sail_colour, a)
            ridge = far_ridge(x, H)
            if y >= ridge:
                c = mix((96, 72, 104), (70, 58, 88), (y - ridge) / 40.0)
            hill = near_hill(x, H)
            if y >= hill:
                t = (y - hill) / (H - hill + 1)
                c = mix((78, 96, 48), (34, 52, 28), t ** 0.7)
                # Evening light along the crest.
                c = mix(c, (150, 120, 70), 0.35 * (1 - smooth(0, 14, y - hill)) * (1 - abs(x - HUB[0]) / W))
            # The tree: a trunk and a crown of overlapping leafy discs, lit from the right.
            if abs(x - TREE_ROOT[0] - 0.04 * (TREE_ROOT[1] - y)) < 5 + 3 * (y - 350) / 110.0 and 340 <= y <= TREE_ROOT[1]:
                c = trunk
            for cx, cy, cr in crown:
                d = math.hypot(x - cx, y - cy)
                if d < cr:
                    rim = smooth(cr * 0.55, cr, d) * clamp01((x - cx) / cr + 0.3)
                    speck = 0.12 * math.sin(x * 1.7 + y * 0.9) * math.sin(y * 1.3 - x * 0.4)
                    c = mix(leaves, lit, 0.45 * rim + speck)
                    break
            row.append(c)
        rows.append(row)
    return rows


def paint_tower(x, y):
    """The tower (128 x 256 sprite, the hub at (64, 36)): a cap, a tapering white-washed
    body in the evening shade, a door and a window, and the hub's boss."""
    cx = 64.0
    if math.hypot(x - cx, y - 36) < 7:
        return (60, 42, 40, 255)
    if 14 <= y <= 44:
        half = 30 * math.sqrt(max(0.0, 1 - ((44 - y) / 30.0) ** 2))
        if abs(x - cx) <= half:
            return (86, 58, 50, 255) if x < cx + half * 0.3 else (150, 96, 70, 255)
    if 44 < y <= 252:
        half = 22 + (y - 44) / 208.0 * 28
        if abs(x - cx) <= half:
            if 214 <= y and abs(x - cx) < 9:
                return (40, 30, 28, 255)
            if 110 <= y <= 128 and abs(x - cx) < 6:
                return (250, 210, 120, 255)
            lit = clamp01((x - cx) / half + 0.2)
            c = mix((120, 106, 112), (226, 180, 150), lit * 0.8)
            return c + (255,)
    return (0, 0, 0, 0)


def paint_daisies(size=256):
    """A tile of small daisies on nothing: white petals about a yellow heart, some nodding
    smaller, scattered with a fixed seed."""
    state = [4242]

    def draw():
        state[0] = (state[0] * 1103515245 + 12345) & 0x7FFFFFFF
        return (state[0] >> 8) / float(1 << 23)

    flowers = [(draw() * size, draw() * size, 3.0 + 2.5 * draw(), draw() * math.pi) for _ in range(60)]

    def pixel(x, y):
        for fx, fy, r, turn in flowers:
            dx, dy = (x - fx + size / 2) % size - size / 2, (y - fy + size / 2) % size - size / 2
            d = math.hypot(dx, dy * 1.6)
            if d < r * 0.45:
                return (250, 206, 60, 255)
            if d < r:
                petals = abs(math.cos(3 * math.atan2(dy, dx) + turn))
                if petals > 0.35:
                    return (246, 240, 230, 230)
        return (0, 0, 0, 0)
    return pixel


def disc_mask(centre, radius, feather, w, h, W, H):
    """Black within radius of centre (picture pixels), white outside, soft over feather."""
    def pixel(i, j):
        x, y = (i + 0.5) * W / w, (j + 0.5) * H / h
        v = 255 * smooth(radius - feather, radius, math.hypot(x - centre[0], y - centre[1]))
        return (v, v, v, 255)
    return pixel


def slide(pictures, stored_records, guid_images, png_rgba_bytes, W, H, border):
    """The slide (a dict of make_demo.slide's arguments); its pictures, effect sources and
    masks go to the resource store's lists."""
    rows = paint_picture(W, H)
    pictures.append((PICTURE_LINK, "windmill.png", png_rgba_bytes(W, H, lambda x, y: rows[y][x] + (255,))))
    pictures.append((TOWER_LINK, "tower.png", png_rgba_bytes(128, 256, paint_tower)))
    stored_records.append((DAISIES_LINK, "daisies.png", png_rgba_bytes(256, 256, paint_daisies())))
    for link, name in ((ROTATION_LINK, "rotation.fx"), (BEND_LINK, "bend.fx")):
        with open(_effect_path(name), "rb") as f:
            stored_records.append((link, name, f.read()))

    guid_images.append((SAILS_MASK_GUID, png_rgba_bytes(256, 160, disc_mask(HUB, DISC, 8.0, 256, 160, W, H))))
    guid_images.append((MOON_MASK_GUID, png_rgba_bytes(256, 160, disc_mask(MOON, 60.0, 16.0, 256, 160, W, H))))

    def tree_mask(i, j):
        x, y = (i + 0.5) * W / 256, (j + 0.5) * H / 160
        l, t, r, b = TREE_REGION
        inside = min(x - l, r - x, y - t, b - y)
        v = 255 * (1 - smooth(4.0, 26.0, inside))
        return (v, v, v, 255)
    guid_images.append((TREE_MASK_GUID, png_rgba_bytes(256, 160, tree_mask)))

    def meadow_mask(i, j):
        x, y = (i + 0.5) * W / 256, (j + 0.5) * H / 160
        # The daisies grow in the foreground, thinning out up the slope, and not under the
        # tree or the mill.
        v = 255 * (1 - smooth(near_hill(x, H) + 6, near_hill(x, H) + 40, y))
        return (v, v, v, 255)
    guid_images.append((MEADOW_MASK_GUID, png_rgba_bytes(256, 160, meadow_mask)))

    # Speed 100 (0.5 radians a second): a whole turn of the sails in 12.6 s. Zoom 1000
    # (1.0): round, not squashed.
    sails = lambda w: effects.rotation_fx(  # noqa: E731
        w, zoom=1000, angle=0, reverse=1, central=dict(centre=(HUB[0], HUB[1], 0.0), fx=dict(
            speed=100, effect=ROTATION_LINK, mask_guid=SAILS_MASK_GUID, abobj=dict(name="Sails"))))
    # The lean swings between 0.15 and -0.05 radians (first and second extremes 75 and 25)
    # times |q| ^ 1.6, q the distance from the foot in picture heights: the crown's top,
    # 190 pixels (0.3 heights) up, sways about 4 pixels one way and 1.4 the other; gusts
    # (bend mode 1) roughen the swing. Speed 40 (0.8): a sway every 8 s.
    l, t, r, b = TREE_REGION
    tree = lambda w: effects.bend_fx(  # noqa: E731
        w, first=75, second=25, bend=160, bend_mode=1, central=dict(
            centre=(TREE_ROOT[0], TREE_ROOT[1], 0.0), fx=dict(
                speed=40, effect=BEND_LINK, mask_guid=TREE_MASK_GUID, region=effects.region_rect(l, t, r, b),
                abobj=dict(name="Tree in the breeze"))))
    # Daisies 256 pixels a tile at pattern scale 1, turned a little so the rows of the
    # tiling do not line up with the hills; mirrored, so neighbouring tiles differ.
    daisies = lambda w: effects.pattern_brush_c(  # noqa: E731
        w, pattern=DAISIES_LINK, mirror_h=1, angle=12, pattern_scale=100,
        fx=dict(technique=1, mask_guid=MEADOW_MASK_GUID, abobj=dict(name="Daisies")))
    # The lens: scale 5 (0.1), full within 0.075 heights (48 pixels) of the moon's centre;
    # the moon swells by up to 1 / (1 - 0.08), about 9 %, on a sine of period 12.6 s.
    moon = lambda w: effects.expand_fx(  # noqa: E731
        w, first=16, second=0, wave_form=1, central=dict(centre=(MOON[0], MOON[1], 0.0), fx=dict(
            speed=25, technique=1, scale=5, mask_guid=MOON_MASK_GUID, abobj=dict(name="Rising moon"))))
    tower = lambda w: sprites.stat_obj(  # noqa: E731
        w, bounds=(0, 0, 0, 0, int(HUB[0]), int(HUB[1]) + 92), sprite=dict(
            view=dict(rect=(0, W, 0, H, 0, 0), edges=(0.0, 1.0, 0.0, 1.0), abobj=dict(name="Windmill")),
            image=TOWER_LINK, size=256))
    # The camera glides along the slope and back, its centres kept 409.5 to 614.5 across and
    # 256 to 384 down, where its window (80 % of the picture) stays inside the picture.
    return dict(name="Windmill", picture=PICTURE_LINK, show=14.0, objects=(tower, moon, daisies, tree, sails),
                camera_args=dict(mode=2, key_frames=[(470, 300, 0, 7.0), (600, 280, 0, 7.0)], border=border))


def _effect_path(name):
    import os
    return os.path.join(os.path.dirname(os.path.abspath(__file__)), "effects", name)
