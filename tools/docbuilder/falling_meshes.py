"""Records of the falling 3D meshes, and the small .x meshes they carry.

    from docbuilder import Writer
    import falling_meshes
    w = Writer()
    falling_meshes.falling_meshes(w, count=20, mesh=falling_meshes.leaf_x(), texture=png,
                                  size=40, speed=50, sway=30, drift_rate=20, spin=100, direction=270,
                                  abobj=dict(name="leaves"))

The mesh and the texture are resource records: bytes with a file name (mesh_name,
texture_name), no module.
"""

from docbuilder import abobj_part

__all__ = ["falling_meshes", "mesh_x", "leaf_x", "square_x"]


def mesh_x(name, vertices, uvs, faces):
    """A text .x file of one mesh: vertices (x, y, z), texture coordinates (u, v), one per
    vertex, and triangles (i, j, k). The loader works out the normals."""
    def rows(items, fmt):
        return ",\n".join(" " + fmt(item) for item in items) + ";\n"
    text = "xof 0303txt 0032\n"
    text += "Mesh %s {\n" % name
    text += " %d;\n" % len(vertices)
    text += rows(vertices, lambda v: "%.6f;%.6f;%.6f;" % v)
    text += " %d;\n" % len(faces)
    text += rows(faces, lambda f: "3;%d,%d,%d;" % f)
    text += " MeshTextureCoords {\n"
    text += " %d;\n" % len(uvs)
    text += rows(uvs, lambda t: "%.6f;%.6f;" % t)
    text += " }\n}\n"
    return text.encode("ascii")


def _flat(name, outline):
    """A flat mesh in the z = 0 plane: a fan from (0, 0) over the outline's points, the
    picture laid over the square -1..1 (v down the picture)."""
    vertices = [(0.0, 0.0, 0.0)] + [(x, y, 0.0) for x, y in outline]
    uvs = [(x * 0.5 + 0.5, 0.5 - y * 0.5) for x, y, _ in vertices]
    n = len(outline)
    faces = [(0, 1 + i, 1 + (i + 1) % n) for i in range(n)]
    return mesh_x(name, vertices, uvs, faces)


def leaf_x():
    """A leaf of six triangles, pointed at the top, about 1.1 wide and 2 high."""
    return _flat("Leaf", [(0.0, 1.0), (0.55, 0.3), (0.4, -0.5), (0.0, -1.0), (-0.4, -0.5), (-0.55, 0.3)])


def square_x():
    """The square -1..1 of two triangles: bounding sphere centred on (0, 0, 0), radius
    sqrt(2)."""
    vertices = [(-1.0, -1.0, 0.0), (-1.0, 1.0, 0.0), (1.0, 1.0, 0.0), (1.0, -1.0, 0.0)]
    uvs = [(0.0, 1.0), (0.0, 0.0), (1.0, 0.0), (1.0, 1.0)]
    return mesh_x("Square", vertices, uvs, [(0, 1, 2), (0, 2, 3)])


def falling_meshes(w, count=0, mesh=b"", texture=b"", size=0, speed=50, sway=0, drift_rate=0, spin=100,
                   direction=0, mesh_name="leaf.x", texture_name="leaf.png", name=None, version=1, abobj=None):
    """"DS_3D_in_2D_array_Constructor": the object name, the instance count (Int), the mesh and
    the texture (resource records), size, speed, sway, drift change rate, spin, direction in
    degrees (Int), then the "DS_ABObj_Constructor" part. name defaults to the base part's."""
    abobj = dict(abobj or {})
    with w.record("DS_3D_in_2D_array_Constructor", version):
        w.string(abobj.get("name", "") if name is None else name)
        w.u32(count)
        w.resource_record(mesh, name=mesh_name if mesh else "")
        w.resource_record(texture, name=texture_name if texture else "")
        w.u32(size).u32(speed).u32(sway).u32(drift_rate).u32(spin).u32(direction)
        abobj_part(w, **abobj)
    return w
