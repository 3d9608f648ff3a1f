"""tools/cp437.py: the platform's code page 437 table as the tools read it,
checked over all 256 bytes against Python's own cp437 codec and the VGA's
pictures for the control bytes.

Usage: cp437_test.py
"""

import os
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import cp437  # noqa: E402

# What the VGA shows for bytes 00h-1Fh (NUL is blank).
PICTURES = "\u0000☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


class Cp437Table(unittest.TestCase):
    def test_all_bytes(self):
        self.assertEqual(len(cp437.TABLE), 256)
        for b in range(256):
            if b < 0x20:
                want = PICTURES[b]
            elif b == 0x7F:
                want = "⌂"
            else:
                want = bytes([b]).decode("cp437")
            self.assertEqual(cp437.to_unicode(b), want, hex(b))

    def test_a_table_of_the_wrong_size_is_refused(self):
        with tempfile.TemporaryDirectory() as tmp:
            bad = pathlib.Path(tmp, "cp437.cpp")
            bad.write_text("constexpr std::array<char32_t, 256> kTable = {\n    // 0x20 in a comment\n"
                           "    0x0000, 0x263A,\n};\n", encoding="utf-8")
            with self.assertRaisesRegex(ValueError, "2 entries"):
                cp437.read_table(bad)


if __name__ == "__main__":
    unittest.main()
