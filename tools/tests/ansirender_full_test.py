"""ansirender as a full renderer: the pack's torture files give the same last
screen as before, whole tall pictures, SAUCE records as editors write
them, 8- and 9-dot cells, the 4:3 stretch, scaling, blink and modem
playback as animated PNGs, UTF-8 text that reads back to the same cells,
and one-line errors with the exit codes --help names.

The torture files are tests/torture/*: the console driver's seeds of
fuzz/corpus/ansi, and a tall file as an editor saves it; NAME.last beside
each (and beside the fixtures in tests/) is `ansirender --text NAME` as the
renderer gave it before it had a canvas (commit e7ead7b).

Usage: ansirender_full_test.py PATH/TO/ansirender
"""

import os
import stat
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import apng  # noqa: E402
import harness  # noqa: E402

TOOL = None
TORTURE = os.path.join(HERE, "torture")
FIXTURES = [os.path.join(HERE, n) for n in
            ("fixture.ans", "sauce_ice.ans", "sauce_width40.ans", "sauce_width100.ans", "utf8.ans")]
ESC = "\x1b"
BLACK, GREY, BLUE, LIGHT_RED = (0, 0, 0), (0xAA, 0xAA, 0xAA), (0, 0, 0xAA), (0xFF, 0x55, 0x55)


def run(*args, **kw):
    return subprocess.run([TOOL, *args], capture_output=True, timeout=120, **kw)


def sauce(body, title="", author="", group="", width=80, lines=25, flags=0, comments=(),
          font=b"IBM VGA", data_type=1, file_type=1, date=b"20261225", eof=True):
    """A SAUCE record after the art, as an editor appends it."""
    record = (b"SAUCE00" + title.encode().ljust(35) + author.encode().ljust(20)
              + group.encode().ljust(20) + date.ljust(8)
              + struct.pack("<IBBHHHHBB", len(body), data_type, file_type, width, lines, 0, 0,
                            len(comments), flags)
              + font.ljust(22, b"\0"))
    block = (b"COMNT" + b"".join(c.encode().ljust(64) for c in comments)) if comments else b""
    return body + (b"\x1a" if eof else b"") + block + record


def tall(rows, width=80):
    return b"".join(f"{ESC}[1;3{r % 8}mline {r}{ESC}[0m\r\n".encode() for r in range(1, rows + 1))


def cells(*args):
    """(rows of text, rows of attributes) of --cells."""
    r = run("--cells", *args)
    assert r.returncode == 0, r.stderr
    lines = r.stdout.decode("utf-8").split("\n")[:-1]
    n = len(lines) // 2
    return lines[:n], lines[n:]


class Case(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="ansirender-")

    def tearDown(self):
        for root, dirs, files in os.walk(self.tmp, topdown=False):
            for f in files:
                os.remove(os.path.join(root, f))
            for d in dirs:
                os.rmdir(os.path.join(root, d))
        os.rmdir(self.tmp)

    def file(self, name, data):
        path = os.path.join(self.tmp, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def png(self, *args):
        out = os.path.join(self.tmp, "out.png")
        r = run(*args[:-1], args[-1], out)
        self.assertEqual(r.returncode, 0, r.stderr)
        return apng.read(out)


class LastScreen(Case):
    def test_the_torture_files_give_the_last_screen_they_always_gave(self):
        inputs = [os.path.join(TORTURE, n) for n in sorted(os.listdir(TORTURE))
                  if not n.endswith(".last")] + FIXTURES
        for path in inputs:
            with self.subTest(os.path.basename(path)):
                with open(os.path.join(TORTURE, os.path.basename(path) + ".last"), "rb") as f:
                    want = f.read()
                r = run("--text", path)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stdout, want)

    def test_the_picture_ends_with_the_last_screen(self):
        # The canvas's last 25 rows are the text screen's, cell for cell.
        for path in [os.path.join(TORTURE, "tall-editor.ans"), os.path.join(TORTURE, "screen-menu.ans")]:
            with self.subTest(os.path.basename(path)):
                text, _ = cells("--rows", "25000", path)  # every row the canvas holds
                last = run("--text", path).stdout.decode("utf-8").split("\n")[:25]
                self.assertEqual(text[-25:], last)


class TallPictures(Case):
    def test_every_row_of_a_tall_file_is_in_the_picture(self):
        path = self.file("tall.ans", tall(60))
        text, attrs = cells(path)
        self.assertEqual(len(text), 60)  # the line end after row 60 scrolled in a blank row
        self.assertEqual(text[0].rstrip(), "line 1")
        self.assertEqual(text[59].rstrip(), "line 60")
        self.assertEqual(attrs[0][:2], "0C")  # ESC[1;31m: light red on black
        image = self.png(path)
        self.assertEqual((image.width, image.height), (720, 60 * 16))
        self.assertEqual(len(image.frames), 1)
        cut = self.png("--rows", "30", path)
        self.assertEqual(cut.height, 30 * 16)
        self.assertEqual(cut.frames[0].rgb, image.frames[0].rgb[:720 * 30 * 16 * 3])

    def test_the_editor_file_keeps_its_first_rows(self):
        text, _ = cells(os.path.join(TORTURE, "tall-editor.ans"))
        self.assertEqual(len(text), 60)
        self.assertTrue(text[0].startswith("row 01"))
        self.assertEqual(text[6], ("█▓▒░" * 20))  # a full row wraps by itself
        self.assertTrue(text[7].startswith("row 08"))

    def test_over_the_cell_limit_the_first_rows_can_still_be_drawn(self):
        path = self.file("huge.ans", b"x\r\n" * 30000)
        r = run("--cells", path)
        self.assertEqual(r.returncode, 3)
        self.assertIn(b"taller than", r.stderr)
        self.assertEqual(r.stderr.count(b"\n"), 1)
        text, _ = cells("--rows", "100", path)
        self.assertEqual(len(text), 100)


class SauceRecords(Case):
    BODY = f"{ESC}[0;1;33mSAUCE{ESC}[0m art\r\n".encode()

    def test_records_as_editors_write_them(self):
        # (what, record arguments, PNG size, first line of --sauce's flags)
        cases = [
            ("no preference, no comments", {}, (720, 400), "flags     blink, no letter spacing, no aspect ratio"),
            ("9-dot letters and legacy aspect", {"flags": 0x0C, "comments": ["drawn in an editor"]},
             (720, 540), "flags     blink, 9-dot letters, legacy aspect (stretched)"),
            ("8-dot letters, square pixels", {"flags": 0x12}, (640, 400),
             "flags     blink, 8-dot letters, square pixels"),
            ("8-dot letters, legacy aspect", {"flags": 0x0A}, (640, 480),
             "flags     blink, 8-dot letters, legacy aspect (stretched)"),
            ("iCE colours, an old record without a font", {"flags": 0x01, "font": b""}, (720, 400),
             "flags     iCE colours, no letter spacing, no aspect ratio"),
        ]
        for what, kw, size, flags in cases:
            with self.subTest(what):
                path = self.file("art.ans", sauce(self.BODY, title="sauce test", author="quill",
                                                  group="zenth", **kw))
                image = self.png(path)
                self.assertEqual((image.width, image.height), size)
                r = run("--sauce", path)
                self.assertEqual(r.returncode, 0, r.stderr)
                out = r.stdout.decode()
                self.assertIn("title     sauce test\n", out)
                self.assertIn("author    quill\n", out)
                self.assertIn("date      2026-12-25\n", out)
                self.assertIn(f"size      {len(self.BODY)} bytes\n", out)
                self.assertIn("type      ANSi (data type 1, file type 1)\n", out)
                self.assertIn(flags + "\n", out)
                for c in kw.get("comments", []):
                    self.assertIn("  " + c + "\n", out)
                text, _ = cells(path)
                self.assertEqual(text[0].rstrip(), "SAUCE art")  # the record is not drawn

    def test_the_command_line_overrides_the_record(self):
        path = self.file("art.ans", sauce(self.BODY, flags=0x0A))
        self.assertEqual((self.png("--font", "9", "--no-aspect", path).width,
                          self.png("--font", "9", "--no-aspect", path).height), (720, 400))
        self.assertEqual(self.png("--aspect", "--scale", "2", self.file("p.ans", self.BODY)).height, 1080)

    def test_comment_count_without_a_comment_block(self):
        data = bytearray(sauce(self.BODY, comments=["x"]))
        data[data.index(b"COMNT"):data.index(b"COMNT") + 5] = b"comnt"
        path = self.file("art.ans", bytes(data))
        self.assertIn(b"1 announced, no COMNT block found", run("--sauce", path).stdout)

    def test_no_record(self):
        r = run("--sauce", self.file("plain.ans", self.BODY))
        self.assertEqual((r.returncode, r.stdout), (0, b"no SAUCE record\n"))

    def test_widths_that_cannot_be_drawn(self):
        for width in (0, 65535, 1000):
            with self.subTest(width=width):
                path = self.file("w.ans", sauce(self.BODY, width=width))
                r = run(path, os.path.join(self.tmp, "w.png"))
                self.assertEqual(r.returncode, 3)
                self.assertIn(f"width of {width} columns".encode(), r.stderr)
                self.assertEqual(r.stderr.count(b"\n"), 1)
                self.assertFalse(os.path.exists(os.path.join(self.tmp, "w.png")))
                text, _ = cells("--columns", "80", path)  # named on the command line: drawn
                self.assertEqual(text[0].rstrip(), "SAUCE art")

    def test_wide_art_is_as_wide_as_its_record(self):
        text, _ = cells(os.path.join(HERE, "sauce_width100.ans"))
        self.assertEqual(len(text[0]), 100)
        self.assertEqual(text[0], "0123456789" * 10)
        self.assertEqual(self.png(os.path.join(HERE, "sauce_width100.ans")).width, 900)


class Looks(Case):
    def test_cell_widths_and_the_ninth_column(self):
        path = self.file("c.ans", f"{ESC}[37;44m\xdbA".encode("latin-1"))
        nine, eight = self.png(path), self.png("--font", "8", path)
        self.assertEqual((nine.width, eight.width), (720, 640))
        # The full block reaches into the ninth column; the letter's is background.
        self.assertEqual({nine.pixel(0, 8, y) for y in range(16)}, {GREY})
        self.assertEqual({nine.pixel(0, 17, y) for y in range(16)}, {BLUE})
        self.assertEqual(eight.pixel(0, 8, 0), BLUE)  # the second cell starts at x 8

    def test_scale_and_stretch(self):
        path = self.file("c.ans", f"{ESC}[1;31m\xdb".encode("latin-1"))
        one, two = self.png(path), self.png("--scale", "3", path)
        self.assertEqual((two.width, two.height), (720 * 3, 400 * 3))
        for x, y in ((0, 0), (8, 15), (9, 0), (100, 300)):
            self.assertEqual(two.pixel(0, x * 3 + 2, y * 3 + 1), one.pixel(0, x, y))
        tallpic = self.png("--aspect", path)
        self.assertEqual((tallpic.width, tallpic.height), (720, 540))
        self.assertEqual(tallpic.pixel(0, 4, 10), LIGHT_RED)
        self.assertEqual(tallpic.pixel(0, 4, 30), BLACK)
        # The cell's edge mixes its two rows.
        edge = tallpic.pixel(0, 4, 21)
        self.assertTrue(0 < edge[0] < 255, edge)


class Animations(Case):
    def test_blink_frames(self):
        blink = self.file("b.ans", f"{ESC}[0;1;32mon {ESC}[5;44mBLINK{ESC}[0m off".encode())
        a = self.png("--animate", blink)
        self.assertEqual((a.declared, len(a.frames), a.plays), (2, 2, 0))
        self.assertAlmostEqual(a.frames[0].delay, 16 / 70, places=3)
        # Frame 2 replaces only the blinking cells, which then show their background.
        self.assertEqual(a.frames[1].rect, (27, 0, 45, 16))
        light_green = (0x55, 0xFF, 0x55)
        b_cell = {a.pixel(0, 27 + x, y) for x in range(9) for y in range(16)}
        self.assertEqual(b_cell, {light_green, BLUE})
        self.assertEqual({a.pixel(1, 27 + x, y) for x in range(9) for y in range(16)}, {BLUE})
        self.assertEqual(a.frames[1].rgb[:27 * 3], a.frames[0].rgb[:27 * 3])
        still = self.png(blink)
        self.assertEqual(still.frames[0].rgb, a.frames[0].rgb)
        # Nothing blinks, or the attribute is iCE colours: one frame.
        for path in (self.file("n.ans", b"plain"), os.path.join(HERE, "sauce_ice.ans")):
            with self.subTest(path):
                self.assertEqual(len(self.png("--animate", path).frames), 1)

    def test_modem_playback(self):
        body = tall(40)
        path = self.file("p.ans", body)
        a = self.png("--bps", "9600", path)
        self.assertEqual((a.width, a.height), (720, 400))  # the screen, as a terminal shows it
        self.assertEqual(a.declared, len(a.frames))
        self.assertGreater(len(a.frames), 10)
        self.assertEqual(set(a.frames[0].rgb), {0})  # nothing has arrived yet
        # The last frame is the last screen, and stays 3 s.
        shown = cells(path)[0]
        self.assertEqual(len(shown), 40)  # the blank row the last line end made is left out
        last_screen = self.png("--rows", "41", path)
        self.assertEqual(a.frames[-1].rgb, last_screen.frames[0].rgb[720 * 16 * 16 * 3:])
        self.assertAlmostEqual(a.frames[-1].delay, 3.0, places=2)
        total = sum(f.delay for f in a.frames)
        self.assertAlmostEqual(total, len(body) * 10 / 9600 + 3.0, delta=0.2)
        # A frame whenever the screen changed, at most 15 a second.
        self.assertTrue(all(f.delay >= 1 / 15 - 0.001 for f in a.frames))

    def test_long_playback_keeps_to_3000_frames(self):
        # 1900 bytes at 100 bits a second: 190 s, 11400 frames at 60 a second.
        path = self.file("long.ans", b"x" * 1900)
        out = os.path.join(self.tmp, "long.png")
        r = run("--bps", "100", "--fps", "60", path, out)
        self.assertEqual(r.returncode, 0, r.stderr)
        a = apng.read(out, pictures=False)
        self.assertLessEqual(len(a.frames), 3001)
        self.assertGreater(len(a.frames), 1000)
        self.assertAlmostEqual(sum(f.delay for f in a.frames), 190 + 3, delta=1)


class Utf8Out(Case):
    def test_reads_back_to_the_same_cells(self):
        inputs = [(os.path.join(TORTURE, n), []) for n in sorted(os.listdir(TORTURE))
                  if not n.endswith(".last")]
        inputs += [(p, []) for p in FIXTURES]
        inputs.append((self.file("tall.ans", tall(70)), []))
        for path, extra in inputs:
            with self.subTest(os.path.basename(path)):
                r = run("--utf8-out", path)
                self.assertEqual(r.returncode, 0, r.stderr)
                text = r.stdout.decode("utf-8")  # well-formed
                self.assertNotIn("SAUCE", text)
                self.assertFalse(any(ch in text for ch in "\x00\x07\x08\x09"))
                width = len(cells(path)[0][0])
                back = self.file("back.txt", r.stdout)
                want_text, want_attrs = cells(path)
                got_text, got_attrs = cells("--utf8", "--columns", str(max(width, 80)), back)
                n = len(want_text)
                self.assertEqual([row[:width] for row in got_text[:n]], want_text)
                self.assertEqual([row[:width * 2] for row in got_attrs[:n]], want_attrs)

    def test_output_file(self):
        out = os.path.join(self.tmp, "pic.txt")
        r = run("--utf8-out", os.path.join(HERE, "fixture.ans"), out)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(out, "rb") as f:
            data = f.read()
        self.assertEqual(data, run("--utf8-out", os.path.join(HERE, "fixture.ans")).stdout)
        self.assertEqual(data.count(b"\x1bE"), 25)  # every row ends, none relies on wrapping


class CommandLine(Case):
    def test_help_and_version(self):
        r = run("--help")
        self.assertEqual(r.returncode, 0)
        for part in (b"--rows N", b"--font 8|9", b"--aspect", b"--scale N", b"--sauce", b"--animate",
                     b"--bps N", b"--utf8-out", b"Exit codes: 0", b"16 MiB"):
            self.assertIn(part, r.stdout)
        r = run("--version")
        self.assertEqual(r.returncode, 0)
        self.assertRegex(r.stdout.decode(), r"^ansirender \(zenth pack\) \d+\.\d+")

    def test_bad_inputs_are_one_line_each(self):
        big = os.path.join(self.tmp, "big.ans")
        with open(big, "wb") as f:
            f.truncate(17 << 20)
        fifo = os.path.join(self.tmp, "fifo")
        os.mkfifo(fifo)
        cases = [
            ([HERE], 1, b"Is a directory"),
            ([os.path.join(self.tmp, "missing.ans")], 1, b"No such file"),
            ([fifo], 1, b"not a regular file"),
            ([big], 3, b"16 MiB"),
        ]
        if os.geteuid() != 0:  # root reads every file
            locked = self.file("locked.ans", b"x")
            os.chmod(locked, 0)
            cases.append(([locked], 1, b"Permission denied"))
        for args, code, why in cases:
            with self.subTest(args=args):
                r = run(*args, os.path.join(self.tmp, "x.png"))
                self.assertEqual(r.returncode, code, r.stderr)
                self.assertIn(why, r.stderr)
                self.assertEqual(r.stderr.count(b"\n"), 1, r.stderr)
                self.assertTrue(r.stderr.startswith(b"ansirender: "))

    def test_bad_command_lines(self):
        f = os.path.join(HERE, "fixture.ans")
        for args in (["--font", "7", f, "o.png"], ["--scale", "9", f, "o.png"], ["--rows", "x", f],
                     ["--bps"], ["--animate", "--text", f], ["--utf8-out", f, "a", "b"], []):
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertEqual(r.stderr.count(b"\n"), 1, r.stderr)

    def test_output_that_cannot_be_written(self):
        r = run(os.path.join(HERE, "fixture.ans"), "/nonexistent/dir/out.png")
        self.assertEqual(r.returncode, 1)
        self.assertFalse(os.path.exists("/nonexistent/dir/out.png.part"))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    TOOL = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
