"""Records of the explosion and the text objects, for the document builder.

Each function writes one complete record (class name, version, fields). Keyword arguments
carry the stored values; defaults are the classes' own. `stat` holds the keyword
arguments of sprites.stat_base_fx_part (centre, height, width, fx), which every one of
these classes ends with:

    from docbuilder import Writer
    import explosion_text
    w = Writer()
    explosion_text.explosion(w, seed=7, stat=dict(centre=(320.0, 240.0, 0.0)))
    explosion_text.scrolling_text(w, period=4, direction=0, spans=(32.0, 128.0),
                                  text=dict(key="{...}", stat=dict(width=256, height=32)))

The text pictures travel in the resource store under GUID keys: text_picture() gives the
(GUID string, picture bytes) item of resource_store's guid_images.
"""

from sprites import stat_base_fx_part

__all__ = ["explosion", "static_text", "static_text_part", "scrolling_text", "text_link", "text_picture"]


def explosion(w, version=2, noise=(21, 15, 42), drift_direction=0, drift_speed=50, seed=0,
              random_each_time=0, second_colour=0, old_timing=(0, 0, 0, 0, 0), stat=None):
    """"DS_ExplosionConstructor", versions 1 and 2: noise parameters A, B, C, drift direction
    (degrees), drift speed; version 1 then five old timing values (fade-in, shown, fade-out,
    and two hidden ones, each ten times what the time line keeps); seed, random-each-time
    flag (WriteLong), second colour (0x00BBGGRR); the stat-FX part."""
    with w.record("DS_ExplosionConstructor", version):
        for value in noise:
            w.i32(value)
        w.i32(drift_direction).i32(drift_speed)
        if version < 2:
            for value in old_timing:
                w.i32(value)
        w.i32(seed).long(random_each_time).u32(second_colour)
        stat_base_fx_part(w, **(stat or {}))
    return w


def static_text_part(w, version=3, params=(0, 0), text="", font=(32, 700, 0, "Arial"),
                     old_timing=(0, 0, 0, 0), key="{00000000-0000-0000-0000-000000000000}", key_name="",
                     key_flag=1, stat=None):
    """"DS_StaticTextConstructor", versions 1 to 3: two stored values (WriteLong), the text,
    the font (height Long, weight Int, third Long, face name); version 1 then four old
    timing values (fade-in, fade-out, shown, hidden; ten times the time line's); version 3
    the picture's key (GUID string, name, flag byte); the stat-FX part."""
    with w.record("DS_StaticTextConstructor", version):
        w.long(params[0]).long(params[1]).string(text)
        height, weight, third, face = font
        w.long(height).i32(weight).long(third).string(face)
        if version < 2:
            for value in old_timing:
                w.i32(value)
        if version > 2:
            w.guid(key).string(key_name).byte(key_flag)
        stat_base_fx_part(w, **(stat or {}))
    return w


static_text = static_text_part


def scrolling_text(w, version=2, period=0, direction=0, spans=(0.0, 0.0), text=None):
    """"DS_ScrollingTextConstructor", versions 1 and 2: scroll period (frame-clock seconds per
    unit of offset), direction (WriteLong: 0, 1 along x, 2, 3 along y); version 2 the spans
    (v, then u); then the static-text part (text: its keyword arguments)."""
    with w.record("DS_ScrollingTextConstructor", version):
        w.i32(period).long(direction)
        if version > 1:
            w.float(spans[0]).float(spans[1])
        static_text_part(w, **(text or {}))
    return w


def text_link(w, link_value=0, text=None):
    """"DS_TextLinkConstructor", version 1: the link value, then the static-text part."""
    with w.record("DS_TextLinkConstructor", 1):
        w.i32(link_value)
        static_text_part(w, **(text or {}))
    return w


def text_picture(key, picture):
    """The resource store's item for a text picture: (GUID string, picture bytes)."""
    return (key, picture)
