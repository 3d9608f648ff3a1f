"""ansirender on small fixtures: text mode and PNG mode, code page 437 and
UTF-8, SAUCE records.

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
# Each ends in 1Ah and a SAUCE record for character art (ANSI):
#   sauce_width40.ans   width 40, a comment block; 45 A's, CR LF, a box top
#   sauce_width100.ans  width 100; 100 digits, then "next"
#   sauce_ice.ans       iCE colours; ESC[5;33;44m X, ESC[0m ESC[44m Y
# utf8.ans: UTF-8 without SAUCE: a box top, a space, the left arrow and the
# bullet (whose code page 437 bytes 1Bh and 07h are controls), CR LF, a red
# e-acute, a space, the euro sign (not in code page 437), CR LF.
SAUCE_40, SAUCE_100, SAUCE_ICE, UTF8 = (os.path.join(HERE, n + ".ans") for n in
                                         ("sauce_width40", "sauce_width100", "sauce_ice", "utf8"))


def run(*args):
    return subprocess.run([TOOL, *args], capture_output=True, timeout=30)


def screen(*args):
    """(text rows, colour rows, cursor line) of ansirender --text."""
    r = run("--text", *args)
    assert r.returncode == 0, r.stderr
    out = r.stdout.decode("utf-8").split("\n")
    return out[:25], out[25:50], out[50]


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

    def test_utf8_is_detected_and_shows_the_glyphs_it_names(self):
        text, colours, cursor = screen(UTF8)
        self.assertEqual(text[0].rstrip(), "╔══╗ ←•")
        self.assertEqual(text[1].rstrip(), "é ?")
        self.assertEqual(colours[1][:2], "C0")  # bold red, from the escape sequence
        self.assertEqual(cursor, "cursor 3 1")
        # The same file read as code page 437 on request: its bytes are glyphs.
        text, _, _ = screen("--cp437", UTF8)
        self.assertEqual(text[0][:4], "ΓòöΓ")

    def test_code_page_437_stays_unless_utf8_is_asked_for(self):
        text, _, _ = screen(FIXTURE)
        self.assertEqual(text[4].rstrip(), "╔═╗")
        # Read as UTF-8 on request: C9h is malformed there, CDh BBh a
        # well-formed character code page 437 lacks; both show as '?'.
        text, _, _ = screen("--utf8", FIXTURE)
        self.assertEqual(text[4].rstrip(), "??")

    def test_sauce_width_and_the_record_left_out(self):
        text, _, cursor = screen(SAUCE_40)
        self.assertEqual([row.rstrip() for row in text[:4]], ["A" * 40, "A" * 5, "╔═╗", ""])
        self.assertEqual(cursor, "cursor 3 4")
        all_text = "".join(text)
        for part in ("SAUCE", "COMNT", "comment", "forty", "→"):  # 1Ah shows as the arrow
            self.assertNotIn(part, all_text)
        # Wider than the screen: the columns past the 80th are cut.
        text, _, cursor = screen(SAUCE_100)
        self.assertEqual(text[0], ("0123456789" * 8))
        self.assertEqual(text[1].rstrip(), "next")
        self.assertEqual(cursor, "cursor 2 5")

    def test_sauce_ice_colours_make_blink_a_bright_background(self):
        text, colours, _ = screen(SAUCE_ICE)
        self.assertEqual(text[0].rstrip(), "XY")
        self.assertEqual(colours[0][:4], "6971")
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "ice.png")
            r = run(SAUCE_ICE, out)
            self.assertEqual(r.returncode, 0, r.stderr)
            image = harness.read_png(out)
            self.assertEqual(image.pixel(0, 0), (0x55, 0x55, 0xFF))
            self.assertEqual(image.pixel(9, 0), (0x00, 0x00, 0xAA))
            # Without the record the blink attribute changes nothing.
            plain = os.path.join(tmp, "plain.ans")
            with open(SAUCE_ICE, "rb") as f, open(plain, "wb") as g:
                g.write(f.read().split(b"\x1a")[0])
            _, colours, _ = screen(plain)
            self.assertEqual(colours[0][:4], "6171")

    def test_errors(self):
        self.assertEqual(run("--text", "/nonexistent/file.ans").returncode, 1)
        r = run("--text", HERE)  # a directory is refused, not read
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"Is a directory", r.stderr)
        self.assertEqual(run(FIXTURE, "/nonexistent/dir/out.png").returncode, 1)
        self.assertEqual(run(FIXTURE).returncode, 2)
        self.assertEqual(run("--bogus", FIXTURE).returncode, 2)
        self.assertEqual(run("--text", FIXTURE, "extra").returncode, 2)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    TOOL = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
