"""ZENTHAPP in a window of its own (no terminal, as from a file manager)
under Xvfb, where its files meet trouble.

Usage: window_files_test.py ZENTHAPP REPO_ROOT

- ARTIST.APP cannot be written (a directory of that name, a read-only
  file): choosing the artist form ends the program with the file error
  line, and the window stays up showing it until a key, as it does for a
  run-time error; then the program ends with 0 and the line is on
  standard output.
- F12 where links are planted: a link at the old temporary name of a
  screenshot is not written through, a link at a screenshot's name (one
  that leads nowhere included) is not replaced; each F12 takes the next
  free number.
"""

import os
import shutil
import stat
import sys
import tempfile
import time
import unittest

ZENTHAPP, ROOT = sys.argv[1], sys.argv[2]
del sys.argv[1:3]
sys.path.insert(0, os.path.join(ROOT, "tools", "e2e"))
import harness  # noqa: E402

ERROR_LINE = "Path/File access error in module ZENTH    at address 1F3A:0042"


def cells(image):
    """Whether each of the 80 x 25 text cells shows a glyph (more than one
    colour inside it), from the window's pixels: the 4:3 picture centred in
    the window, each cell sampled away from its edges."""
    w, h = image.width, image.height
    if w * 3 > h * 4:
        ph, pw = h, h * 4 // 3
    else:
        pw, ph = w, w * 3 // 4
    ox, oy = (w - pw) // 2, (h - ph) // 2
    rows = []
    for r in range(25):
        y0, y1 = oy + r * ph // 25, oy + (r + 1) * ph // 25
        row = []
        for c in range(80):
            x0, x1 = ox + c * pw // 80, ox + (c + 1) * pw // 80
            mx, my = max(1, (x1 - x0) // 6), max(1, (y1 - y0) // 8)
            seen = set()
            for y in range(y0 + my, y1 - my):
                line = image.row(y)
                for x in range(x0 + mx, x1 - mx):
                    seen.add(line[x * 3:x * 3 + 3])
            row.append(len(seen) > 1)
        rows.append(row)
    return rows


def shows_line(image, text):
    """The row where the window shows text from column 1 (glyphs where it
    has letters, blank cells where it has blanks), or None."""
    want = [ch != " " for ch in text]
    for r, row in enumerate(cells(image)):
        if row[:len(want)] == want:
            return r + 1
    return None


class WindowFiles(unittest.TestCase):
    def setUp(self):
        self.cwd = tempfile.mkdtemp(prefix="zenth-window-files-")
        self.display = harness.Display().__enter__()

    def tearDown(self):
        self.display.__exit__(None, None, None)
        os.chmod(self.cwd, 0o755)
        shutil.rmtree(self.cwd, ignore_errors=True)

    def start(self):
        # Without a terminal the record would go to XDG_DATA_HOME: the
        # option keeps it in the folder where the test plants its obstacles.
        app = self.display.start([ZENTHAPP, "--record-dir", self.cwd], cwd=self.cwd)
        app.wait_window()
        return app

    def wait_for_line(self, app):
        """The row of the window that shows the error line, once it does."""
        def shown():
            if not app.running():
                out, _ = app.output()
                self.fail(f"the window went away with the error (exit {app.proc.returncode}); "
                          f"standard output: {out!r}")
            return shows_line(app.capture_window(), ERROR_LINE)
        return app.wait_for(shown, timeout=30, what="the file error line in the window", interval=0.3)

    def choose_artist_form(self, app):
        # Typed ahead: the pause prompt's key, then the menu's first entry.
        time.sleep(0.5)
        app.key("space", "1", "Return")

    def error_held(self, make):
        make(os.path.join(self.cwd, "ARTIST.APP"))
        app = self.start()
        self.choose_artist_form(app)
        row = self.wait_for_line(app)
        time.sleep(1.0)
        self.assertTrue(app.running(), "the window went away before a key")
        self.assertEqual(shows_line(app.capture_window(), ERROR_LINE), row)
        app.key("space")
        result = app.wait(timeout=10)
        self.assertEqual(result.code, 0, result)
        self.assertIn(ERROR_LINE, result.stdout)

    def test_file_error_with_a_directory_of_that_name_stays_up_until_a_key(self):
        self.error_held(os.mkdir)

    def test_file_error_with_a_read_only_file_stays_up_until_a_key(self):
        def read_only(path):
            with open(path, "w") as f:
                f.write("earlier\r\n")
            os.chmod(path, 0o444)
        self.error_held(read_only)

    def test_file_error_window_ends_on_a_close(self):
        os.mkdir(os.path.join(self.cwd, "ARTIST.APP"))
        app = self.start()
        self.choose_artist_form(app)
        self.wait_for_line(app)
        app.close()
        self.assertEqual(app.wait(timeout=10).code, 0)

    def test_screenshots_never_follow_or_replace_a_link(self):
        victim = os.path.join(self.cwd, "victim.txt")
        with open(victim, "w") as f:
            f.write("precious")
        os.symlink("victim.txt", os.path.join(self.cwd, "zenth0001.png.part"))
        os.symlink("missing.txt", os.path.join(self.cwd, "zenth0002.png"))
        app = self.start()
        first = app.screenshot()
        second = app.screenshot()
        app.close()
        self.assertEqual(app.wait(timeout=10).code, 0)
        self.assertEqual(os.path.basename(first), "zenth0001.png")
        self.assertEqual(os.path.basename(second), "zenth0003.png")
        for shot in (first, second):
            self.assertTrue(stat.S_ISREG(os.lstat(shot).st_mode), f"{shot} is not a file of its own")
            self.assertEqual((harness.read_png(shot).width, harness.read_png(shot).height), (720, 400))
        with open(victim) as f:
            self.assertEqual(f.read(), "precious")
        self.assertEqual(os.readlink(os.path.join(self.cwd, "zenth0002.png")), "missing.txt")
        self.assertFalse(os.path.exists(os.path.join(self.cwd, "missing.txt")))
        self.assertEqual(sorted(os.listdir(self.cwd)),
                         ["victim.txt", "zenth0001.png", "zenth0001.png.part", "zenth0002.png",
                          "zenth0003.png"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
