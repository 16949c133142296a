"""Records of the 3D objects (the clock and the butterflies), for the document builder.

    from docbuilder import Writer
    import mesh3d
    w = Writer()
    mesh3d.clock(w, rect=(200, 600, 100, 500, 400, 300), obj=dict(count=1, scale=400))

Keyword arguments carry the stored values; defaults are the classes' own. Module
resources are links (module name, id).
"""

from sprites import file_link, view_obj_part

__all__ = ["MODULE", "obj3d_part", "clock", "butterfly"]

MODULE = "velmora.dll"


def obj3d_part(w, version=1, count=1, scale=50, texture=("", 0), mesh=("", 0), view=None):
    """"DS_3D_Obj_Ctrl": instance count, scale (Int), texture link, mesh link, then the
    "DS_ViewObjCtrl" part (view: its keyword arguments; speed 50 by default)."""
    with w.record("DS_3D_Obj_Ctrl", version):
        w.u32(count).u32(scale)
        file_link(w, texture)
        file_link(w, mesh)
        view_obj_part(w, **(view or {}))
    return w


def clock(w, version=1, rect=(0, 0, 0, 0, 0, 0), hands=(MODULE, 72), obj=None):
    """"DS_ClockConstructor": the clock rectangle (left, right, top, bottom, centre x,
    centre y), the hands picture link, then the "DS_3D_Obj_Ctrl" part (obj: its keyword
    arguments; the clock's defaults are scale 400, the dial picture 71 and the mesh 70)."""
    part = dict(scale=400, texture=(MODULE, 71), mesh=(MODULE, 70))
    part.update(obj or {})
    with w.record("DS_ClockConstructor", version):
        w.rectangle(*rect)
        file_link(w, hands)
        obj3d_part(w, **part)
    return w


def butterfly(w, version=2, body_image=(MODULE, 6), body_mesh=(MODULE, 68), first=50, second=50, wing_scale=1.0,
              obj=None):
    """"DS_ButterflyConstructor": body picture link, body mesh link, two stored values
    (Int), the wing scale (float, version > 1), then the "DS_3D_Obj_Ctrl" part (obj: its
    keyword arguments; the butterfly's defaults are scale 100 and the wing mesh 69, with
    the placed-object flag set)."""
    part = dict(scale=100, mesh=(MODULE, 69), view=dict(flag=1))
    part.update(obj or {})
    with w.record("DS_ButterflyConstructor", version):
        file_link(w, body_image)
        file_link(w, body_mesh)
        w.u32(first).u32(second)
        if version > 1:
            w.float(wing_scale)
        obj3d_part(w, **part)
    return w
