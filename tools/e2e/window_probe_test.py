"""End to end: the window front end under Xvfb, driven through window_probe.

Usage: window_probe_test.py PATH/TO/window_probe
"""

import os
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

PROBE = None

YELLOW, BLUE, BLACK = (0xFF, 0xFF, 0x55), (0x00, 0x00, 0xAA), (0, 0, 0)


def dac8(v):
    return ((v & 63) << 2) | ((v & 63) >> 4)


def probe_colour(i):
    """The colour the probe's DAC gives entry i."""
    return (dac8(i & 63), dac8((i >> 2) & 63), dac8(63 - (i & 63)))


def lines(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return f.read().split("\n")[:-1]


class WindowProbe(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.cwd = self.dir.name
        self.display = harness.Display().__enter__()
        self.app = self.display.start([PROBE], cwd=self.cwd)
        self.app.wait_window()

    def tearDown(self):
        self.display.__exit__(None, None, None)
        self.dir.cleanup()

    def test_text_screen_keys_graphics_and_raw_keys(self):
        app = self.app
        shot = app.screenshot_until(lambda im: im.pixel(9 * 2 + 1, 8) in (YELLOW, BLUE), what="the banner")
        self.assertEqual((shot.width, shot.height), (720, 400))
        banner = {shot.pixel(x, y) for x in range(9, 9 * 19) for y in range(16)}
        self.assertEqual(banner, {YELLOW, BLUE})
        self.assertEqual(shot.pixel(9 * 30, 200), BLACK)

        # BIOS keys as a PC gives them, through the real X keyboard.
        app.key("a", "shift+a", "ctrl+Left", "alt+n", "shift+F1", "Down", "ctrl+c", "KP_Enter", "F11", "Tab",
                "shift+Tab")
        want = ["61 1E", "41 1E", "00 73", "00 31", "00 54", "00 50", "03 2E", "0D 1C", "00 85", "09 0F", "00 0F"]
        keys = os.path.join(self.cwd, "keys.log")
        app.wait_for(lambda: len(lines(keys)) >= len(want), what="the keys in keys.log")
        self.assertEqual(lines(keys), want)

        # Mode 13h: the F12 picture is the frame buffer through the DAC.
        app.key("g")
        shot = app.screenshot_until(lambda im: im.width == 320, what="the graphics screen")
        self.assertEqual(shot.height, 200)
        bad = [(x, y) for y in range(200) for x in range(320) if shot.pixel(x, y) != probe_colour((x + y) & 255)]
        self.assertEqual(bad, [], "pixels that differ from frame buffer + DAC")

        # The window shows it at 4:3, each 320 x 200 pixel 3 x 3.6 window pixels.
        window = app.capture_window()
        self.assertEqual((window.width, window.height), (960, 720))
        for x, y in [(10, 10), (100, 50), (300, 190), (0, 199), (319, 0)]:
            cx, cy = int((x + 0.5) * 3), int((y + 0.5) * 3.6)
            self.assertEqual(window.pixel(cx, cy), probe_colour((x + y) & 255), (x, y))

        # Raw scan code set 1 bytes while the program has the keyboard.
        raw = os.path.join(self.cwd, "raw.log")
        open(raw, "w").close()
        app.keydown("space")
        app.keyup("space")
        app.key("Left", "KP_Left", "F12", "Escape")
        result = app.wait()
        self.assertEqual(result.code, 0, result)
        self.assertEqual(lines(raw), ["39", "B9", "E0", "4B", "E0", "CB", "4B", "CB", "01"])
        # The graphics mode's teletype text stays in the terminal.
        self.assertEqual(result.stdout, "probe gfx\n")

    def test_platform_keys_stay_with_the_window(self):
        # Alt+Enter (full screen and back) and F12 never reach the program.
        # Without a window manager the X window keeps its size, so only the
        # keys are checked here.
        self.app.key("alt+Return", "alt+Return", "F12", "b")
        keys = os.path.join(self.cwd, "keys.log")
        self.app.wait_for(lambda: lines(keys), what="the key b")
        self.assertEqual(lines(keys), ["62 30"])
        self.assertEqual(sorted(n for n in os.listdir(self.cwd) if n.endswith(".png")), ["zenth0001.png"])

    def test_cursor_blinks_in_the_window(self):
        # The underline cursor at row 5, column 1: native lines 78-79 of
        # 400, window lines 140-143 of 720 (960 x 720, 4:3), columns 0-11.
        self.app.screenshot()
        grey = (0xAA, 0xAA, 0xAA)
        seen = {}

        # Dark, then lit: the lit picture drawn by a blink, not the first draw.
        def both():
            image = self.app.capture_window()
            colour = image.pixel(4, 142)
            if colour == BLACK or BLACK in seen:
                seen.setdefault(colour, image)
            return grey in seen and BLACK in seen
        self.app.wait_for(both, timeout=10, what="the cursor dark and lit", interval=0.03)
        # A blink redraws the cursor's cell and nothing else: the two
        # pictures differ only there, the lit one grey across the cell.
        lit, dark = seen[grey], seen[BLACK]
        changed = {(x, y) for y in range(lit.height) for x in range(lit.width) if lit.pixel(x, y) != dark.pixel(x, y)}
        outside = sorted((x, y) for x, y in changed if not (0 <= x <= 12 and 139 <= y <= 144))
        self.assertEqual(outside, [], "pixels a blink changed outside the cursor's cell")
        self.assertEqual({lit.pixel(x, y) for x in range(12) for y in (141, 142)}, {grey})
        self.assertEqual({dark.pixel(x, y) for x in range(12) for y in range(139, 145)}, {BLACK})

    def test_closing_the_window_ends_the_program_normally(self):
        self.app.screenshot()  # the program is up and drawing
        self.app.close()
        result = self.app.wait()
        self.assertEqual(result.code, 0, result)
        self.assertEqual(result.stdout.splitlines()[0], " ZENTH WINDOW PROBE")

    def test_sigterm_ends_the_program_normally(self):
        self.app.screenshot()
        self.app.terminate()
        result = self.app.wait()
        self.assertEqual(result.code, 0, result)

    def test_text_left_on_the_screen_goes_to_the_terminal(self):
        self.app.key("x", "Escape")
        result = self.app.wait()
        self.assertEqual(result.code, 0, result)
        self.assertEqual(result.stdout, " ZENTH WINDOW PROBE\n\nKeys are logged. g: graphics, e: error, Esc: end\n\n"
                                        "key 1B 01\nprobe done\n")

    def picture_ok(self, image, size):
        """The text screen 4:3 in the middle of a window of size, black bars
        around it: the blue banner at the picture's top left, the bars black."""
        w, h = size
        self.assertEqual((image.width, image.height), size)
        pw, ph = (h * 4 // 3, h) if w * 3 > h * 4 else (w, w * 3 // 4)
        x0, y0 = (w - pw) // 2, (h - ph) // 2
        cell_w, cell_h = pw / 80, ph / 25
        banner = {image.pixel(int(x0 + cell_w * (1 + i / 4)), int(y0 + cell_h * 0.5)) for i in range(40)}
        # Yellow on blue, and their mixes at the glyphs' edges; never black.
        self.assertTrue(BLUE in banner and YELLOW in banner and BLACK not in banner, banner)
        bars = [(x, y) for x, y in [(0, h // 2), (x0 - 1, h // 3), (w - 1, h // 2), (w // 2, 0), (w // 2, h - 1)]
                if not (x0 <= x < x0 + pw and y0 <= y < y0 + ph)]
        for x, y in bars:
            self.assertEqual(image.pixel(x, y), BLACK, (x, y))
        return x0, y0, cell_w, cell_h

    def typed_shows(self, key, size):
        """Types key and waits until its line on row 5 ("key .. ..", white on blue) shows in the window."""
        self.app.key(key)

        def drawn():
            image = self.app.capture_window()
            x0, y0, cell_w, cell_h = self.picture_ok(image, size)
            y = int(y0 + cell_h * 4.5)
            return any(image.pixel(int(x0 + cell_w * (i / 4)), y) == BLUE for i in range(20))
        self.app.wait_for(drawn, what=f"the line of key {key} in the window")

    def test_picture_after_a_resize_and_full_screen(self):
        self.app.screenshot()  # drawing
        for size in [(800, 400), (500, 700), (960, 720)]:
            self.app._xdotool("windowsize", "--sync", str(self.app.window), str(size[0]), str(size[1]))
            self.app.wait_for(lambda: self.app.capture_window().width == size[0], what=f"the size {size}")
            # The new surface gets the whole picture, and later changes too.
            self.app.wait_for(lambda: self.picture_ok(self.app.capture_window(), size) is not None)
            self.typed_shows("x", size)
        # Full screen and back; without a window manager Xvfb may leave the
        # size as it is: the picture fits whatever size the window has.
        for _ in range(2):
            self.app.key("alt+Return")
            time.sleep(0.3)
            image = self.app.capture_window()
            self.picture_ok(image, (image.width, image.height))
            self.typed_shows("y", (image.width, image.height))

    def test_forced_ways_of_presenting_show_the_same_picture(self):
        pictures = {}
        for way in ("surface", "gpu"):
            env = {"ZENTH_PRESENT": way}
            if way == "gpu" and "ASAN_OPTIONS" in os.environ:
                # Sanitizer build: ASan's full unwinding at every allocation
                # deadlocks in llvmpipe's JIT, and the GL driver's own
                # allocations are not ours to check for leaks.
                env["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"].replace(
                    "fast_unwind_on_malloc=0", "fast_unwind_on_malloc=1").replace("detect_leaks=1", "detect_leaks=0")
            app = self.display.start([PROBE], cwd=self.cwd, env=env)
            app.wait_window()
            app.key("g")
            app.screenshot_until(lambda im: im.width == 320, what="the graphics screen")
            with open(f"/proc/{app.proc.pid}/maps") as f:
                maps = f.read()
            if way == "gpu" and "no accelerated renderer" in app.output()[1]:
                self.skipTest(f"no GPU renderer on this display: {app.output()[1].strip()}")
            gl = any(lib in maps for lib in ("libGLX", "libEGL", "libGL.so"))
            self.assertEqual(gl, way == "gpu", f"{way}: GL libraries mapped: {gl}")
            pictures[way] = app.capture_window()
            app.key("Escape")
            self.assertEqual(app.wait().code, 0)
        self.assertEqual(pictures["surface"].rgb, pictures["gpu"].rgb, "the two ways drew different pixels")

    def shows_error_line(self):
        """Light grey text right of "key 65 12" on row 5: the error line the window shows."""
        image = self.app.capture_window()
        # Row 5 is window lines 115-143 (native 64-79 of 400); columns 12-40 are x 144-480.
        return any(image.pixel(x, y) == (0xAA, 0xAA, 0xAA) for y in range(118, 140, 2) for x in range(144, 480))

    def test_run_time_error_exit_code_and_report(self):
        # Standard error is a file here, as when started from a desktop
        # entry: the window stays up with the error line until a key.
        self.app.key("e")
        self.app.wait_for(self.shows_error_line, what="the error line in the window")
        time.sleep(1.0)
        self.assertTrue(self.app.running(), "the window went away before a key")
        self.app.key("space")
        result = self.app.wait()
        self.assertEqual(result.code, 2, result)
        self.assertEqual(result.stderr, "Runtime error 002 at 1234:0042.\n")

    def test_run_time_error_window_ends_on_a_close(self):
        self.app.key("e")
        self.app.wait_for(self.shows_error_line, what="the error line in the window")
        self.app.close()
        result = self.app.wait()
        self.assertEqual(result.code, 2, result)

    def test_run_time_error_with_standard_error_on_a_terminal_ends_at_once(self):
        tty = harness.Tty()
        try:
            app = self.display.start([PROBE], cwd=self.cwd, tty=tty, stderr=tty.slave)
            app.wait_window()
            app.key("e")
            result = app.wait(timeout=5)
            self.assertEqual(result.code, 2, result)
            self.assertIn("Runtime error 002 at 1234:0042.\n", tty.output())
        finally:
            tty.close()


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    PROBE = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
