#!/usr/bin/env python3
"""logoview end to end: the real program in a real window on an Xvfb of the
test's own, driven with key presses; F12 screenshots show the emulated screen.

Usage: e2e_logoview.py PROGRAM ZENTH_V HARNESS_DIR
"""

import os
import shutil
import sys
import tempfile
import time
import unittest

PROGRAM, LOGO, HARNESS = sys.argv[1:4]
sys.path.insert(0, HARNESS)
import harness  # noqa: E402

CREDIT = "logoview 1.1 by mnemonic for zenth (c) 1995"
PAGE_BYTES = 320 * 200  # a screen page, as the platform's pc::kPageBytes
PALETTE_BYTES = 256 * 3  # a palette block, as pc::kPaletteBytes


def load_logo():
    with open(LOGO, "rb") as f:
        data = f.read()
    palette = [tuple((v << 2) | (v >> 4) for v in data[3 * i:3 * i + 3]) for i in range(256)]
    return palette, data[PALETTE_BYTES:PALETTE_BYTES + PAGE_BYTES]


PALETTE, PIXELS = load_logo()


def colours_by_index(image):
    """For each colour number of the file, the set of colours its pixels show."""
    seen = {}
    for i, v in enumerate(PIXELS):
        seen.setdefault(v, set()).add(image.rgb[3 * i:3 * i + 3])
    return seen


def shows_file(image):
    return (image.width, image.height) == (320, 200) and all(
        image.rgb[3 * i:3 * i + 3] == bytes(PALETTE[v]) for i, v in enumerate(PIXELS))


class Logoview(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = harness.Display().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.display.__exit__(None, None, None)

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="logoview-e2e-")
        shutil.copy(LOGO, self.dir)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def start_and_see_logo(self):
        app = self.display.start([PROGRAM], cwd=self.dir)
        app.wait_window()
        first = app.screenshot_until(shows_file, timeout=10, what="the logo through its palette")
        return app, first

    def assert_only_colours_moved(self, image, before):
        self.assertEqual((image.width, image.height), (320, 200))
        self.assertNotEqual(image.rgb, before.rgb)
        file_colours = {bytes(c) for c in PALETTE}
        for index, shown in colours_by_index(image).items():
            # One colour per colour number: no pixel took another number.
            self.assertEqual(len(shown), 1, f"colour number {index} shows {len(shown)} colours")
            # The loop only moves the file's colours between entries.
            self.assertIn(next(iter(shown)), file_colours)

    def test_logo_flows_after_a_key_and_ends_with_the_credit(self):
        app, first = self.start_and_see_logo()
        # Nothing moves before the first key.
        time.sleep(0.3)
        self.assertTrue(shows_file(harness.read_png(app.screenshot())))
        app.key("space")
        moved = app.screenshot_until(lambda im: im.rgb != first.rgb, timeout=10, what="the colours to flow")
        self.assert_only_colours_moved(moved, first)
        later = app.screenshot_until(lambda im: im.rgb != moved.rgb, timeout=10, what="the flow to go on")
        self.assert_only_colours_moved(later, first)
        app.key("q")
        result = app.wait(timeout=10)
        self.assertEqual(result.code, 0, result)
        self.assertEqual(result.stdout.splitlines()[:1], [CREDIT], result)

    def test_closing_the_window_during_the_flow_ends_normally(self):
        app, _ = self.start_and_see_logo()
        app.key("Return")
        time.sleep(0.3)
        app.close()
        result = app.wait(timeout=10)
        self.assertEqual(result.code, 0, result)
        self.assertIn(CREDIT, result.stdout)

    def test_ctrl_c_ends_with_255(self):
        # (keys before Ctrl+C, what stays in the terminal)
        cases = [([], ["^C"]), (["x"], [CREDIT, "^C"])]
        for keys, lines in cases:
            with self.subTest(keys=keys):
                app, _ = self.start_and_see_logo()
                if keys:
                    app.key(*keys)
                    time.sleep(0.3)
                app.key("ctrl+c")
                result = app.wait(timeout=10)
                self.assertEqual(result.code, 255, result)
                self.assertEqual(result.stdout.splitlines(), lines, result)

    def test_missing_file_is_a_runtime_error(self):
        os.remove(os.path.join(self.dir, "zenth.v"))
        app = self.display.start([PROGRAM], cwd=self.dir)
        # Standard error is a file: the window stays with the error line until a key.
        app.wait_window()
        time.sleep(0.5)
        self.assertTrue(app.running(), "the window went away before a key")
        app.key("space")
        result = app.wait(timeout=10)
        self.assertEqual(result.code, 2, result)
        self.assertRegex(result.stderr, r"Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\.\n")

    def test_fifo_in_place_of_the_file_is_an_access_error(self):
        # Nothing on the FIFO's other end: reading it once waited for ever.
        path = os.path.join(self.dir, "zenth.v")
        os.remove(path)
        os.mkfifo(path)
        app = self.display.start([PROGRAM], cwd=self.dir)
        # Standard error is a file: the window stays with the error line until a key.
        app.wait_window()
        app.key("space")
        result = app.wait(timeout=10)
        self.assertEqual(result.code, 5, result)
        self.assertRegex(result.stderr, r"Runtime error 005 at [0-9A-F]{4}:[0-9A-F]{4}\.\n")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
