"""The layer records every slide holds: the camera ("DSM_Camera") and the plain layer
("DS_2D_Light"), which is also the base part at the end of every special layer's record."""


def file_link(w, path, stamp):
    w.string(path).int64(stamp)


def camera(w, mode=0, view=(0, 0), key_frames=(), zoom=120, speed=50, border=None):
    """A "DSM_Camera" record, version 3. key_frames: (x, y, z, seconds) in picture pixels."""
    with w.record("DSM_Camera", 3):
        w.long(mode).i32(view[0]).i32(view[1])
        w.list(key_frames, lambda w, k: w.u32(0).float(k[0]).float(k[1]).float(k[2]).float(k[3]))
        w.i32(zoom).i32(speed)
        file_link(w, *(border or ("velmora.dll", 6)))


def layer_base(w, picture, camera_args):
    """The plain layer's record, version 3: the picture link and the camera."""
    with w.record("DS_2D_Light", 3):
        file_link(w, *picture)
        camera(w, **camera_args)
