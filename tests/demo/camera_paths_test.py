"""Every camera of the demo scene keeps its view inside its slide's picture, on the screens
the tests use and in every picture position, so no bare band ever shows beside a picture.

The test reads the document the player embeds (build/demo/demo_scene.dds, given as the
first argument), as the player reads it: each slide's layer record holds its picture link
and its camera; the resource store holds the picture, whose PNG header gives its size.

What the view shows, worked out from the camera and the stage:
- A key-frame camera (mode 2) shows a window of the layer's view size, which the layer sets
  to 80 % of the picture (truncated) when it makes its device objects, whatever the record
  stores. The stage lays that window out and moves it so that the current centre sits in
  its middle. The key frames' z moves nothing.
- Stretch and fit show the whole window (fit's bars are the border image, not the
  picture); fill scales the window to cover the screen and crops what overflows, so on a
  screen wider than the window it shows the window's full width and a band of its height.
- Between two key frames the centre moves on the straight line joining them, so when both
  keep the view inside, every point between does too.
- A random camera (mode 1) shows the picture divided by its zoom and keeps its targets
  within half of (1 - 1/zoom) of the picture about the middle: inside for a zoom of 1 or
  more.
"""
import os
import struct
import sys
import unittest

MARKER = b"\xff\xfe\xff"
SCREENS = [(1280, 720), (1920, 1080), (1024, 768), (1280, 1024)]
POSITIONS = {0: "stretch", 1: "fit", 2: "fill"}
DOCUMENT = None


def stored_name(name):
    return MARKER + bytes([len(name)]) + name.encode("utf-16-le")


class Cursor:
    """Reads the archive's values from an offset on."""

    def __init__(self, data, at):
        self.data, self.at = data, at

    def take(self, fmt):
        values = struct.unpack_from("<" + fmt, self.data, self.at)
        self.at += struct.calcsize("<" + fmt)
        return values if len(values) > 1 else values[0]

    def string(self):
        if self.data[self.at:self.at + 3] != MARKER:
            raise ValueError("no string at %d" % self.at)
        self.at += 3
        n = self.take("B")
        if n == 0xFF:
            n = self.take("H")
            if n == 0xFFFF:
                n = self.take("I")
        text = self.data[self.at:self.at + 2 * n].decode("utf-16-le")
        self.at += 2 * n
        return text


def picture_size(data, path, stamp):
    """The size of the picture the resource store keeps under (path, stamp): the saved item
    is the key, a frame count and a resource record (id, module name, size, bytes)."""
    key = stored_name(path) + struct.pack("<Q", stamp)
    at = data.find(key)
    while at >= 0:
        c = Cursor(data, at + len(key))
        try:
            frames = c.take("I")
            c.take("I")
            c.string()
            size = c.take("I")
            png = data[c.at:c.at + size]
            if frames >= 1 and png[:8] == b"\x89PNG\r\n\x1a\n" and png[12:16] == b"IHDR":
                return struct.unpack_from(">II", png, 16)
        except (ValueError, struct.error):
            pass
        at = data.find(key, at + 1)
    return None


def read_cameras(data):
    """(slide name, picture size, mode, key frames [(x, y)], zoom) for each slide's layer."""
    cameras = []
    camera_name, layer_name, slide_name = stored_name("DSM_Camera"), stored_name("DS_2D_Light"), \
        stored_name("DS_SlideContainer")
    at = data.find(camera_name)
    while at >= 0:
        # The layer's base part ends with the picture link just before its camera.
        base = data.rfind(layer_name, 0, at)
        c = Cursor(data, base + len(layer_name))
        c.take("I")
        path, stamp = c.string(), c.take("Q")
        if c.at != at:
            raise ValueError("camera at %d does not follow a layer's picture link" % at)
        s = Cursor(data, data.rfind(slide_name, 0, at) + len(slide_name))
        s.take("Iifffi")
        name = s.string()
        c = Cursor(data, at + len(camera_name))
        version = c.take("I")
        if version != 3:
            raise ValueError("camera record version %d" % version)
        mode, _, _, count = c.take("iiiI")
        keys = []
        for _ in range(count):
            _, x, y, _, _ = c.take("Iffff")
            keys.append((x, y))
        zoom, _ = c.take("ii")
        cameras.append((name, picture_size(data, path, stamp), mode, keys, zoom))
        at = data.find(camera_name, at + 1)
    return cameras


def slide_count(data):
    c = Cursor(data, data.find(stored_name("DS_SlideShow_Light")) + len(stored_name("DS_SlideShow_Light")))
    c.take("I")
    return c.take("I")


def visible_size(view, screen, position):
    """The part of the camera's window (picture pixels) that the screen shows."""
    vw, vh = view
    sw, sh = screen
    if position != 2:
        return vw, vh
    return min(vw, vh * sw / sh), min(vh, vw * sh / sw)


def key_frame_faults(picture, keys):
    """Each (key frame, screen, position, overflow) where the view leaves the picture."""
    pw, ph = picture
    view = (int(0.8 * pw), int(0.8 * ph))
    faults = []
    for x, y in keys:
        for screen in SCREENS:
            for position in POSITIONS:
                w, h = visible_size(view, screen, position)
                over = max(w / 2 - x, x + w / 2 - pw, h / 2 - y, y + h / 2 - ph)
                if over > 1e-3:
                    faults.append(((x, y), screen, POSITIONS[position], over))
    return faults


class VisibleRule(unittest.TestCase):
    """The rule on a 1024 x 640 picture, whose window is 819 x 512, worked out by hand."""

    def test_visible_part_of_the_window(self):
        cases = [((1280, 720), 0, (819, 512)), ((1280, 720), 1, (819, 512)),
                 # fill, 16:9 is wider than 8:5: the full width, 819 x 9/16 = 460.7 high
                 ((1280, 720), 2, (819, 460.6875)), ((1920, 1080), 2, (819, 460.6875)),
                 # fill, 4:3 is narrower: the full height, 512 x 4/3 = 682.7 wide
                 ((1024, 768), 2, (682.6667, 512))]
        for screen, position, expected in cases:
            w, h = visible_size((819, 512), screen, position)
            self.assertAlmostEqual(w, expected[0], places=3, msg=(screen, position))
            self.assertAlmostEqual(h, expected[1], places=3, msg=(screen, position))

    def test_paths_that_leave_the_picture_are_caught(self):
        # Centres 409.5 to 614.5 across and 256 to 384 down keep every view inside.
        inside = [(409.5, 256), (614.5, 384), (512, 320)]
        self.assertEqual(key_frame_faults((1024, 640), inside), [])
        # The coast's and the night's old paths: 109.5 px past the left edge at x = 300,
        # 25.5 px past the right at x = 640, 16 px past the bottom at y = 400.
        for key, over in [((300, 260), 109.5), ((640, 280), 25.5), ((560, 400), 16.0)]:
            faults = key_frame_faults((1024, 640), [key])
            self.assertTrue(faults, key)
            self.assertAlmostEqual(max(f[3] for f in faults), over, places=3, msg=key)


class DemoCameras(unittest.TestCase):
    def setUp(self):
        if not DOCUMENT or not os.path.exists(DOCUMENT):
            self.fail("the demo scene document is missing: %r" % DOCUMENT)
        with open(DOCUMENT, "rb") as f:
            self.data = f.read()
        self.cameras = read_cameras(self.data)

    def test_every_slide_has_a_camera_on_a_picture(self):
        self.assertEqual(len(self.cameras), slide_count(self.data))
        for name, picture, _, _, _ in self.cameras:
            self.assertIsNotNone(picture, "%s: its picture is not in the resource store" % name)
        self.assertTrue(any(mode == 2 for _, _, mode, _, _ in self.cameras), "no key-frame camera")

    def test_key_frames_keep_the_view_inside_the_picture(self):
        problems = []
        for name, picture, mode, keys, _ in self.cameras:
            if mode != 2:
                continue
            self.assertGreaterEqual(len(keys), 2, "%s: a key-frame path needs two key frames" % name)
            faults = key_frame_faults(picture, keys)
            for key in sorted({f[0] for f in faults}):
                key_faults = [f for f in faults if f[0] == key]
                _, screen, position, over = max(key_faults, key=lambda f: f[3])
                problems.append("%s: key frame (%g, %g) shows up to %.1f px beyond the %dx%d picture (%dx%d, %s;"
                                " %d of %d screen and position cases)"
                                % ((name,) + key + (over,) + tuple(picture) + screen
                                   + (position, len(key_faults), len(SCREENS) * len(POSITIONS))))
        if problems:
            self.fail("\n" + "\n".join(problems))

    def test_random_cameras_zoom_in(self):
        for name, _, mode, _, zoom in self.cameras:
            if mode == 1:
                self.assertGreaterEqual(zoom, 100, "%s: a zoom below 1 shows beyond the picture" % name)


if __name__ == "__main__":
    DOCUMENT = sys.argv.pop(1) if len(sys.argv) > 1 else None
    unittest.main()
