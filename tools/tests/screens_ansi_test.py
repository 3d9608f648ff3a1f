"""ZENTHAPP's screens to ANSI editors and back: tools/pic2ansi.py exports a
screen source as an editor's .ANS with SAUCE, tools/ansi2pic imports such
art. Every screen of the pack exported and imported again gives the same
screen script, byte for byte, also when an editor has saved the art its
own way; what the DOS driver cannot show is refused with its place and
reason; conflicts with what ZENTHAPP writes over a screen are named.

Usage: screens_ansi_test.py ANSI2PIC ANSIRENDER SOURCE_DIR [--settings FILE]
  FILE: the build's settings, NAME=VALUE lines (zenthapp/screens/settings.txt)
"""

import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest

ANSI2PIC = ANSIRENDER = SOURCE = None
SETTINGS = []
ESC = "\x1b"
SCREENS = ["title", "menu", "info", "artist", "courier", "freetext"]


def py(script, *args):
    return subprocess.run([sys.executable, os.path.join(SOURCE, "tools", script), *args],
                          capture_output=True, timeout=120)


def script_of(pic, raw):
    """The screen script the build cuts from a source: its chunks, each with CR LF."""
    sets = [a for s in SETTINGS for a in ("--set", s)]
    r = py("ansicut.py", pic, "--raw", raw, *sets)
    assert r.returncode == 0, r.stderr
    with open(raw, "rb") as f:
        return f.read()


def cells(path, *extra):
    r = subprocess.run([ANSIRENDER, "--cells", "--rows", "25", *extra, path], capture_output=True,
                       timeout=60)
    assert r.returncode == 0, r.stderr
    return r.stdout


def import_(*args):
    return subprocess.run([ANSI2PIC, *args], capture_output=True, timeout=60)


def sauce(body, comments=(), width=80, flags=0):
    record = (b"SAUCE00" + b"editor art".ljust(35) + b"an artist".ljust(20) + b"zenth".ljust(20)
              + b"20261225" + struct.pack("<IBBHHHHBB", len(body), 1, 1, width, 25, 0, 0,
                                         len(comments), flags)
              + b"IBM VGA".ljust(22, b"\0"))
    block = b"COMNT" + b"".join(c.encode().ljust(64) for c in comments) if comments else b""
    return body + b"\x1a" + block + record


def editor_style(cells_out):
    """The cells of --cells as another editor saves them: every blank written
    as a blank, each colour change as a full SGR, rows ended by CR LF unless
    they reach column 80."""
    lines = cells_out.decode("utf-8").split("\n")[:-1]
    n = len(lines) // 2
    text, attrs = lines[:n], lines[n:]
    pc_to_ansi = [0, 4, 2, 6, 1, 5, 3, 7]
    out = bytearray(f"{ESC}[0m{ESC}[2J".encode())
    last = None
    rows = max((i for i, row in enumerate(text) if row.strip() or attrs[i].strip("07")), default=-1)
    for r in range(rows + 1):
        row = text[r].encode("cp437")
        end = len(row.rstrip(b" "))
        for c in range(80):
            a = int(attrs[r][c * 2:c * 2 + 2], 16)
            if c >= end and (a >> 4) == 0:
                break
            if a != last:
                fg, bg = a & 15, (a >> 4) & 7
                out += f"{ESC}[0;{'1;' if fg >= 8 else ''}{30 + pc_to_ansi[fg & 7]};{40 + pc_to_ansi[bg]}m".encode()
                last = a
            out.append(row[c])
        else:
            continue  # drawn to column 80: the driver wraps
        out += b"\r\n"
    return bytes(out + f"{ESC}[0m".encode())


class Case(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory(prefix="screens-ansi-")
        self.tmp = self._tmp.name

    def tearDown(self):
        self._tmp.cleanup()

    def path(self, name):
        return os.path.join(self.tmp, name)

    def file(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def export(self, screen):
        out = self.path(screen + ".ans")
        sets = [a for s in SETTINGS for a in ("--set", s)]
        r = py("pic2ansi.py", os.path.join(SOURCE, "zenthapp", "screens", screen + ".pic"), out, *sets)
        self.assertEqual(r.returncode, 0, r.stderr)
        return out


class RoundTrip(Case):
    def test_every_screen_exported_and_imported_gives_the_same_script(self):
        for screen in SCREENS:
            with self.subTest(screen):
                ans = self.export(screen)
                r = import_(ans, self.path(screen + ".pic"))
                self.assertEqual(r.returncode, 0, r.stderr)
                original = script_of(os.path.join(SOURCE, "zenthapp", "screens", screen + ".pic"),
                                     self.path(screen + ".old"))
                again = script_of(self.path(screen + ".pic"), self.path(screen + ".new"))
                self.assertEqual(again, original)

    def test_the_export_shows_what_the_script_draws(self):
        for screen in SCREENS:
            with self.subTest(screen):
                ans = self.export(screen)
                script = self.path(screen + ".raw")
                script_of(os.path.join(SOURCE, "zenthapp", "screens", screen + ".pic"), script)
                self.assertEqual(cells(ans), cells(script, "--cp437"))
                with open(ans, "rb") as f:
                    data = f.read()
                record = data[-128:]
                self.assertEqual(record[:7], b"SAUCE00")
                self.assertEqual(struct.unpack("<H", record[96:98])[0], 80)
                fields = record[7:90]  # title, author, group, date
                self.assertTrue(all(0x20 <= b < 0x7F for b in fields), fields)
                self.assertIn(b"pic name ", data)

    def test_art_an_editor_saved_its_own_way_imports_to_the_same_script(self):
        # The screen's cells written as another editor writes them, with a
        # record of its own (no "pic" lines): the source named on the command line.
        for screen in ("title", "menu", "artist"):
            with self.subTest(screen):
                source = os.path.join(SOURCE, "zenthapp", "screens", screen + ".pic")
                script = self.path(screen + ".raw")
                original = script_of(source, script)
                art = self.file(screen + ".ans", sauce(editor_style(cells(script, "--cp437")),
                                                       comments=["saved by an editor"]))
                self.assertNotEqual(art[:-128], original)
                r = import_(art, self.path("no-screen.pic"))
                self.assertEqual(r.returncode, 2)
                self.assertIn(b"--screen", r.stderr)
                r = import_("--screen", source, art, self.path(screen + ".pic"))
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(script_of(self.path(screen + ".pic"), self.path(screen + ".new")), original)

    def test_settings_come_back_as_their_names(self):
        r = import_(self.export("info"), self.path("info.pic"))
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(self.path("info.pic"), encoding="utf-8") as f:
            text = f.read()
        with open(os.path.join(SOURCE, "zenthapp", "screens", "info.pic"), encoding="utf-8") as f:
            settings = [l for l in f.read().splitlines() if l.startswith("setting ")]
        self.assertEqual(len(settings), 2)
        for line in settings:
            self.assertIn(line + "\n", text)
        self.assertRegex(text, r"t:work and upload them to \{BoardName\} at \{BoardNumber\}")


class Refusals(Case):
    def test_what_the_dos_driver_cannot_show_is_refused(self):
        title = os.path.join(SOURCE, "zenthapp", "screens", "title.pic")
        cases = [
            ("iCE colours", sauce(f"{ESC}[5;44mX".encode(), flags=1), 1, 1, "bright background (iCE colours)"),
            ("blink", f"{ESC}[2;3H{ESC}[5mX".encode(), 2, 3, "blinking text"),
            ("100 columns", sauce(b"x" * 100, width=100), 1, 81, "100 columns wide"),
            ("24-bit colour", f"abc{ESC}[38;2;255;0;0mX".encode(), 1, 4, "24-bit colour"),
            ("24-bit, colon form", f"{ESC}[48:2::0:0:255mX".encode(), 1, 1, "24-bit colour"),
            ("256 colours", f"\r\n{ESC}[38;5;196mX".encode(), 2, 1, "256 colours"),
            ("an editor's 24-bit sequence", f"{ESC}[1;255;0;0tX".encode(), 1, 1, "24-bit colour"),
            ("a terminal's bright colour", f"{ESC}[91mX".encode(), 1, 1, "SGR 91"),
            ("row 23", f"{ESC}[23;5HX".encode(), 23, 5, "end at row 22"),
            ("a tall file", b"x\r\n" * 30, 23, 1, "end at row 22"),
            ("a control byte's picture", "\u263a".encode(), 1, 1, "not a printable character"),
        ]
        for what, data, row, col, why in cases:
            with self.subTest(what):
                art = self.file("art.ans", data)
                r = import_("--screen", title, art, self.path("out.pic"))
                self.assertEqual(r.returncode, 3, r.stderr)
                self.assertIn(f"row {row} column {col}: ".encode(), r.stderr)
                self.assertIn(why.encode(), r.stderr)
                self.assertFalse(os.path.exists(self.path("out.pic")))


class Conflicts(Case):
    def conflicts(self, screen, art_bytes, *extra):
        source = os.path.join(SOURCE, "zenthapp", "screens", screen + ".pic")
        art = self.file("art.ans", art_bytes)
        return import_("--screen", source, *extra, art, self.path("out.pic"))

    def exported_with(self, screen, patch):
        """The screen's own art with a few bytes drawn over it at the end."""
        with open(self.export(screen), "rb") as f:
            data = f.read()
        return data[:data.rindex(b"\x1a")] + patch.encode("cp437")

    def test_the_pack_s_own_screens_have_none(self):
        for screen in SCREENS:
            with self.subTest(screen):
                r = import_("--check", self.export(screen))
                self.assertEqual((r.returncode, r.stderr), (0, b""))

    def test_what_zenthapp_writes_over_a_screen(self):
        cases = [
            ("menu", f"{ESC}[14;30H{ESC}[1;33;44m▄", [(14, 30, "menu entry 2 is written here")]),
            # A picture that goes on lower moves the pause prompt, or makes it scroll.
            ("title", f"{ESC}[16;40H{ESC}[31m*", [(16, 40, "the picture ends here, so the pause prompt "
                                                   "after the title comes on row 19, where ZENTHAPP has it on row 17")]),
            ("info", f"{ESC}[22;45H{ESC}[32mx", [(22, 45, "comes on row 26, where ZENTHAPP has it on row 22"),
                                                 (25, 1, "would be on row 26 and scroll the screen")]),
            ("artist", f"{ESC}[6;8H{ESC}[0m.", [(6, 8, "question 1 is asked at column 9, but no label")]),
            ("artist", f"{ESC}[9;40H{ESC}[1;31m█", [(9, 40, "the answer to question 4 (typed from column 20) covers")]),
            ("courier", f"{ESC}[1;60H{ESC}[0mX", [(1, 52, "the form's title \"courier application generator\"")]),
            ("freetext", f"{ESC}[15;20H{ESC}[1;35m▓", [(15, 20, "free-text line 6 (typed from column 2)")]),
            ("freetext", f"{ESC}[21;40H{ESC}[0;40m ", [(21, 40, "nothing is drawn here")]),
            ("freetext", f"{ESC}[21;38H{ESC}[1;31m█", [(21, 38, "the pause prompt after a form is drawn here")]),
        ]
        for screen, patch, want in cases:
            with self.subTest(screen=screen, patch=patch):
                if os.path.exists(self.path("out.pic")):
                    os.remove(self.path("out.pic"))
                r = self.conflicts(screen, self.exported_with(screen, patch))
                self.assertEqual(r.returncode, 4, r.stderr)
                lines = r.stderr.decode().splitlines()
                for row, col, what in want:
                    self.assertTrue(any(f": row {row} column {col}: " in l and what in l for l in lines),
                                    (row, col, what, lines))
                self.assertFalse(os.path.exists(self.path("out.pic")))

    def test_force_writes_and_check_writes_nothing(self):
        art = self.exported_with("menu", f"{ESC}[13;28H{ESC}[31mX")
        r = self.conflicts("menu", art, "--force")
        self.assertEqual(r.returncode, 4)
        self.assertTrue(os.path.exists(self.path("out.pic")))
        os.remove(self.path("out.pic"))
        r = import_("--check", "--screen", os.path.join(SOURCE, "zenthapp", "screens", "menu.pic"),
                    self.file("c.ans", art))
        self.assertEqual(r.returncode, 4)
        self.assertFalse(os.path.exists(self.path("out.pic")))


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    ANSI2PIC, ANSIRENDER, SOURCE = (os.path.abspath(sys.argv.pop(1)) for _ in range(3))
    if len(sys.argv) > 2 and sys.argv[1] == "--settings":
        sys.argv.pop(1)
        with open(sys.argv.pop(1), encoding="utf-8") as f:
            SETTINGS.extend(line for line in f.read().splitlines() if "=" in line)
    unittest.main(verbosity=2)
