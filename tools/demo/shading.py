"""Small shading helpers that the painted demo pictures share: values kept within 0..1, a
smooth step between two edges, and colours mixed in floating point."""


def clamp01(t):
    return 0.0 if t < 0 else 1.0 if t > 1 else t


def smooth(a, b, v):
    """0 at or below a, 1 at or above b, a smooth S-curve between."""
    t = clamp01((v - a) / (b - a))
    return t * t * (3 - 2 * t)


def mix(c0, c1, t):
    t = clamp01(t)
    return tuple(a + (b - a) * t for a, b in zip(c0, c1))
