"""ansirender on a small fixture: text mode and PNG mode.

Usage: ansirender_test.py PATH/TO/ansirender
"""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import harness  # noqa: E402

TOOL = None
FIXTURE = os.path.join(HERE, "fixture.ans")


def run(*args):
    return subprocess.run([TOOL, *args], capture_output=True, timeout=30)


class AnsiRender(unittest.TestCase):
    def test_text_mode(self):
        r = run("--text", FIXTURE)
        self.assertEqual(r.returncode, 0, r.stderr)
        out = r.stdout.decode("utf-8").split("\n")
        self.assertEqual(len(out), 25 + 25 + 1 + 1)  # the last line ends too
        text, colours, cursor = out[:25], out[25:50], out[50]
        self.assertTrue(all(len(row) == 80 for row in text))
        self.assertTrue(all(len(row) == 160 for row in colours))
        # ESC[s / ESC[u undo the line end in between.
        self.assertEqual(text[0].rstrip(), "Red green!")
        # Column 80 wraps to the next row.
        self.assertEqual(text[2][77:], "█░─")
        self.assertEqual(text[3].rstrip(), "wrap")
        self.assertEqual(text[4].rstrip(), "╔═╗")

        def cell(row, col):
            return colours[row - 1][(col - 1) * 2:(col - 1) * 2 + 2]
        self.assertEqual([cell(1, c) for c in (1, 3, 4, 5, 10)], ["C0", "C0", "70", "20", "61"])
        self.assertEqual(cell(25, 80), "70")
        self.assertEqual(cursor, "cursor 10 20")

    def test_png_mode(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "screen.png")
            r = run(FIXTURE, out)
            self.assertEqual(r.returncode, 0, r.stderr)
            image = harness.read_png(out)
            self.assertEqual((image.width, image.height), (720, 400))
            # "!" in brown on blue at row 1, column 10; the full block at row 3, column 78.
            cell_colours = {image.pixel(9 * 9 + x, y) for x in range(9) for y in range(16)}
            self.assertEqual(cell_colours, {(0xAA, 0x55, 0x00), (0x00, 0x00, 0xAA)})
            block = {image.pixel(77 * 9 + x, 32 + y) for x in range(9) for y in range(16)}
            self.assertEqual(block, {(0xAA, 0xAA, 0xAA)})  # the ninth column copies the eighth for 0xDB
            self.assertEqual(image.pixel(700, 390), (0, 0, 0))

    def test_errors(self):
        self.assertEqual(run("--text", "/nonexistent/file.ans").returncode, 1)
        self.assertEqual(run(FIXTURE, "/nonexistent/dir/out.png").returncode, 1)
        self.assertEqual(run(FIXTURE).returncode, 2)
        self.assertEqual(run("--bogus", FIXTURE).returncode, 2)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    TOOL = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
