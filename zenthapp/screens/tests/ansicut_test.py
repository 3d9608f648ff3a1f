#!/usr/bin/env python3
"""The cutter on small pictures: colour changes, blank runs, the pixel
rules, the checks that refuse a picture, and the build-time settings."""
import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
TOOL = os.path.join(ROOT, "tools", "ansicut.py")
spec = importlib.util.spec_from_file_location("ansicut", TOOL)
ansicut = importlib.util.module_from_spec(spec)
spec.loader.exec_module(ansicut)

ESC = "\x1b"


def cut(source, overrides=None):
    with tempfile.NamedTemporaryFile("w", suffix=".pic", delete=False, encoding="utf-8") as f:
        f.write(source)
    try:
        return ansicut.build(f.name, overrides or {})[1]
    finally:
        os.unlink(f.name)


class ColourChanges(unittest.TestCase):
    # (from PC colour, to PC colour on black, expected sequence)
    CASES = [
        (7, 10, "\x1b[1;32m"),   # light grey to light green
        (10, 8, "\x1b[30m"),     # bold stays on: dark grey is code 30 alone
        (8, 7, "\x1b[0m"),       # back to light grey: a reset says it all
        (7, 8, "\x1b[1;30m"),
        (8, 13, "\x1b[35m"),
        (5, 13, "\x1b[1m"),      # magenta to light magenta: intensity only
        (13, 5, "\x1b[0;35m"),   # intensity off needs a reset, then the colour
        (7, 7, ""),
    ]

    def test_shortest_change_in_ansi_order(self):
        for start, target, want in self.CASES:
            with self.subTest(start=start, target=target):
                state = ansicut.Sgr()
                state.change(start, 0)
                self.assertEqual(state.change(target, 0).decode(), want)

    def test_background_and_reset_together(self):
        state = ansicut.Sgr()
        state.change(15, 7)  # white on light grey
        self.assertEqual(state.change(2, 0).decode(), "\x1b[0;32m")
        self.assertEqual(state.change(2, 6).decode(), "\x1b[43m")


class Looks(unittest.TestCase):
    def test_a_look_that_costs_as_much_now_but_saves_later_is_chosen(self):
        # green over magenta can be drawn as either half block; only the
        # one that leaves green as the background lets the next cell, light
        # magenta over green, follow with the intensity code alone.
        chunks = cut("name kX\npixels 1\ngM\nmg\nend\n")
        self.assertEqual(b"".join(chunks), b"\x1b[1;1H\x1b[35;42m\xdc\x1b[1m\xdf\x1b[0m")


class Cutting(unittest.TestCase):
    def test_blank_runs_become_moves_of_at_most_49(self):
        chunks = cut("name kX\nclear\ntext 1\nt:a" + " " * 60 + "b\nend\n")
        body = b"".join(chunks).decode("cp437")
        self.assertEqual(body, f"{ESC}[40m{ESC}[2Ja{ESC}[49C{ESC}[11Cb{ESC}[0m")

    def test_every_row_gets_its_position_and_trailing_blanks_are_dropped(self):
        chunks = cut("name kX\nclear\ntext 3\nt:x   \nt:\nt:y\nend\n")
        body = b"".join(chunks).decode("cp437")
        self.assertEqual(body, f"{ESC}[40m{ESC}[2J{ESC}[2;1H{ESC}[3;1Hx{ESC}[4;1H{ESC}[5;1Hy{ESC}[0m")

    def test_long_rows_are_continued_with_save_and_restore(self):
        chunks = cut("name kX\ntext 2\nt:" + "x" * 80 + "\nt:" + "y" * 80 + "\nend\n")
        for c in chunks:
            self.assertLessEqual(len(c), 75)
        for prev, cur in zip(chunks, chunks[1:]):
            if cur.startswith(b"\x1b[u"):
                self.assertTrue(prev.endswith(b"\x1b[s"))
            else:
                self.assertTrue(cur.startswith(b"\x1b[3;1H"), cur)
        self.assertEqual(b"".join(chunks).replace(b"\x1b[s", b"").replace(b"\x1b[u", b""),
                         b"\x1b[2;1H" + b"x" * 80 + b"\x1b[3;1H" + b"y" * 80 + b"\x1b[0m")

    def test_wanted_count_lowers_the_limit(self):
        src = "name kX\nchunks {}\ntext 1\nt:" + "x" * 80 + "\nt:" + "x" * 80 + "\nend\n"
        self.assertEqual(len(cut(src.format(3))), 3)
        self.assertEqual(len(cut(src.format(5))), 5)
        with self.assertRaisesRegex(ansicut.CutError, "cannot cut into 2 chunks"):
            cut(src.format(2))

    def test_half_blocks_from_pixels(self):
        chunks = cut("name kX\npixels 1\nGGb.\nkbbG\nend\n")
        body = b"".join(chunks)
        # G over black: upper half; G over blue: upper half on blue; blue
        # alone: a blank, the background is already blue; black over G:
        # lower half, back on black.
        self.assertEqual(body, b"\x1b[1;1H\x1b[1;32m\xdf\x1b[44m\xdf \x1b[40m\xdc\x1b[0m")


    def test_shades_take_their_colours_either_way_round(self):
        # cyan over brown: '2' puts cyan dots on brown, '5' brown dots on
        # cyan; the reversed form needs a background colour on top.
        for mark, want in (("2", b"\x1b[36;43m\xb1"), ("5", b"\x1b[33;46m\xb1")):
            with self.subTest(mark=mark):
                body = b"".join(cut(f"name kX\npixels 1\nc\ny\nend\nshade 1\n{mark}\nend\n"))
                self.assertEqual(body, b"\x1b[1;1H" + want + b"\x1b[0m")
        with self.assertRaisesRegex(ansicut.CutError, "reversed shade"):
            cut("name kX\npixels 1\nG\nb\nend\nshade 1\n4\nend\n")

    def test_every_count_between_the_limits_can_be_met(self):
        # Six rows of 80: the greedy cuts at limits 75..25 give 18 and 20
        # chunks but never 19 (nor 25); one shorter chunk fills each gap,
        # and the rules still hold.
        src = "name kX\nchunks {}\ntext 1\n" + ("t:" + "x" * 80 + "\n") * 6 + "end\n"
        toks = ansicut.picture_tokens(ansicut.parse_picture(src.format(1), {}))
        greedy = {len(ansicut.cut_picture(toks, limit, b"")) for limit in range(75, 24, -1)}
        self.assertNotIn(19, greedy)
        for wanted in (19, 25):
            with self.subTest(wanted=wanted):
                chunks = cut(src.format(wanted))
                self.assertEqual(len(chunks), wanted)
                self.assertTrue(all(len(c) <= 75 for c in chunks))
                for prev, cur in zip(chunks, chunks[1:]):
                    self.assertEqual(prev.endswith(b"\x1b[s"), cur.startswith(b"\x1b[u"))
                self.assertEqual(b"".join(chunks).replace(b"\x1b[s", b"").replace(b"\x1b[u", b""),
                                 b"".join(d for _, d in toks))


class Refusals(unittest.TestCase):
    CASES = [
        ("name kX\npixels 1\nG\nY\nend\n", "one of a cell's two colours must be a background"),
        ("name kX\ntext 1\nt:" + "x" * 81 + "\nend\n", "past column 80"),
        ("name kX\ntext 23\nt:x\nend\n", "rows 1-22"),
        ("name kX\ntext 1\nt:x\nf:q\nend\n", "not a colour letter"),
        ("name kX\ntext 1\nt:x\nb:W\nend\n", "background must be one of"),
        ("name kX\ntext 1\nt:\u263a\nend\n", "not in code page 437"),
        ("name kX\npixels 1\nG\nend\n", "even number of rows"),
        ("name kX\ntext 1\nt:x\n", "without 'end'"),
    ]

    def test_bad_pictures_are_refused(self):
        for source, message in self.CASES:
            with self.subTest(message=message):
                with self.assertRaisesRegex(ansicut.CutError, message):
                    cut(source)


class Settings(unittest.TestCase):
    SRC = ('name kInfo\nsetting kBoardName BoardName "neon harbour"\n'
           "text 1\nt:at {BoardName}.\nend\n")

    def test_default_and_override(self):
        def text(chunks):
            return b"".join(chunks).replace(b"\x1b[1C", b" ")
        self.assertIn(b"at neon harbour.", text(cut(self.SRC)))
        self.assertIn(b"at the pier.", text(cut(self.SRC, {"BoardName": "the pier"})))

    def test_generated_cpp_defines_the_setting_and_the_script(self):
        with tempfile.TemporaryDirectory() as d:
            src = os.path.join(d, "info.pic")
            out = os.path.join(d, "info.cpp")
            with open(src, "w") as f:
                f.write(self.SRC)
            subprocess.run([sys.executable, TOOL, src, "--cpp", out, "--set", 'BoardName=a "q" b'],
                           check=True)
            with open(out) as f:
                text = f.read()
            self.assertIn('extern const std::string_view kBoardName{"a \\"q\\" b"};', text)
            self.assertIn("extern const ScreenScript kInfo{kInfoChunks};", text)

    def test_a_row_too_long_for_the_setting_fails_the_build(self):
        with tempfile.TemporaryDirectory() as d:
            src = os.path.join(d, "info.pic")
            with open(src, "w") as f:
                f.write(self.SRC)
            r = subprocess.run([sys.executable, TOOL, src, "--cpp", os.path.join(d, "x.cpp"),
                                "--set", "BoardName=" + "n" * 80], capture_output=True, text=True)
            self.assertEqual(r.returncode, 1)
            self.assertIn("past column 80", r.stderr)
            self.assertFalse(os.path.exists(os.path.join(d, "x.cpp")))


class PauseSteps(unittest.TestCase):
    def test_waits_are_split_at_ten_and_chunks_start_back_on_the_row(self):
        src = ("name kP\norigin 37\nsgr 0;35\nput 37 [ wait=0\nidle 45:20 45\nfinal 10\n")
        with tempfile.NamedTemporaryFile("w", suffix=".steps", delete=False) as f:
            f.write(src)
        try:
            chunks = ansicut.build(f.name, {})[1]
        finally:
            os.unlink(f.name)
        for c in chunks[1:]:
            self.assertTrue(c.startswith(b"\x1b[A\x1b["), c)
        for c in chunks:
            self.assertNotIn(b"\x1b[s" * 11, c)
        self.assertEqual(sum(c.count(b"\x1b[s") for c in chunks), 40)
        self.assertEqual(chunks[-1], b"\x1b[A\x1b[45C\x1b[0m")


if __name__ == "__main__":
    unittest.main()
