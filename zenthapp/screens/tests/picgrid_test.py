#!/usr/bin/env python3
"""The drawing helper: coordinates it shows and runs of pixels it puts."""
import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
TOOL = os.path.join(ROOT, "tools", "art", "picgrid.py")
spec = importlib.util.spec_from_file_location("picgrid", TOOL)
picgrid = importlib.util.module_from_spec(spec)
spec.loader.exec_module(picgrid)

PIC = """name kX
pixels 3
..GG
..gg
end
shade 3
.2
end
pixels 9
W
w
end
"""


class Show(unittest.TestCase):
    def test_lines_carry_their_index_and_screen_row(self):
        out = picgrid.show(PIC.split("\n"))
        self.assertEqual(out[0], "pixels 3 (from line 3)")
        self.assertEqual(out[3], " 0  3t ..GG")
        self.assertEqual(out[4], " 1  3b ..gg")
        self.assertEqual(out[5], "shade 3 (from line 7)")
        self.assertEqual(out[8], " 0  3  .2")
        self.assertEqual(out[12], " 0  9t W")


class Put(unittest.TestCase):
    def test_writes_clears_and_adds_lines(self):
        lines = picgrid.put(PIC.split("\n"), ["0 1 M.", "3 0 ...b"])
        text = "\n".join(lines)
        self.assertIn("pixels 3\n.M.G\n..gg\n\n...b\nend", text)
        self.assertIn("pixels 9\nW\nw\nend", text)  # the other block is left alone

    def test_picks_the_block_by_kind_and_number(self):
        lines = picgrid.put(PIC.split("\n"), ["0 0 KK"], "pixels", 1)
        self.assertIn("pixels 9\nKK\nw\nend", "\n".join(lines))
        lines = picgrid.put(PIC.split("\n"), ["0 0 3"], "shade")
        self.assertIn("shade 3\n32\nend", "\n".join(lines))

    def test_refuses_what_does_not_fit(self):
        with self.assertRaises(SystemExit):
            picgrid.put(PIC.split("\n"), ["0 79 GG"])
        with self.assertRaises(SystemExit):
            picgrid.put(PIC.split("\n"), ["0 0 G"], "pixels", 2)

    def test_from_the_command_line_the_file_still_cuts(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "x.pic")
            with open(path, "w", encoding="utf-8") as f:
                f.write(PIC)
            subprocess.run([sys.executable, TOOL, path, "--put"], input="1 0 bb", text=True,
                           check=True)
            cut = subprocess.run([sys.executable, os.path.join(ROOT, "tools", "ansicut.py"), path,
                                  "--stats"], capture_output=True, text=True)
            self.assertEqual(cut.returncode, 0, cut.stderr)
            with open(path, encoding="utf-8") as f:
                self.assertIn("..GG\nbbgg\n", f.read())


if __name__ == "__main__":
    unittest.main()
