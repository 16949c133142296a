"""The demo scene's falling leaves: autumn leaves blown across the mountains slide by a
wind from the upper left, tumbling as they fall. Each object carries the leaf mesh
(falling_meshes.leaf_x) and its picture as resource records."""

import math

import falling_meshes


def paint_leaf(base, vein):
    """The picture laid over the leaf (u, v over -1..1 of the mesh, v down): the base colour,
    darker towards the rim, with a midrib and a few side veins. 32 x 32, opaque."""
    def paint(x, y):
        u, v = (x + 0.5) / 16.0 - 1.0, (y + 0.5) / 16.0 - 1.0
        shade = 1.0 - 0.35 * min(1.0, math.hypot(u * 1.6, v))
        colour = tuple(c * shade for c in base)
        rib = abs(u) < 0.06 and v > -0.95
        side = abs(abs(u) - (0.6 - (v + 0.2) * 0.8)) < 0.05 and abs(u) < 0.45 and v < 0.6
        if rib or side:
            colour = vein
        return colour + (255,)
    return paint


def leaves(name, count, size, speed, sway, drift_rate, spin, direction, picture):
    return lambda w: falling_meshes.falling_meshes(
        w, count=count, mesh=falling_meshes.leaf_x(), texture=picture, size=size, speed=speed, sway=sway,
        drift_rate=drift_rate, spin=spin, direction=direction, mesh_name="leaf.x", texture_name=name + ".png",
        abobj=dict(name=name))


def add_falling_meshes(slides, png_rgba_bytes, W, H):
    """Adds two kinds of leaves to the mountains slide (index 1): large orange ones drifting
    down to the right, and smaller yellow ones that sway more and come a little faster."""
    orange = png_rgba_bytes(32, 32, paint_leaf((232, 110, 36), (150, 60, 20)))
    yellow = png_rgba_bytes(32, 32, paint_leaf((240, 196, 52), (170, 120, 30)))
    objects = [
        leaves("Autumn leaves", 18, 34, 40, 30, 25, 70, 300, orange),
        leaves("Small leaves", 24, 22, 55, 55, 40, 110, 290, yellow),
    ]
    slides[1]["objects"] = tuple(slides[1].get("objects", ())) + tuple(objects)


__all__ = ["add_falling_meshes", "paint_leaf"]
