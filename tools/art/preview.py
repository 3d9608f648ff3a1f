#!/usr/bin/env python3
"""Shows a raw screen script (chunks with CR LF, as ansicut.py --raw writes
them) the way the console driver draws it: a PNG with the VGA 8x16 font and
the text palette, or the rows as text.

  preview.py FILE.ans OUT.png [--zoom N] [--start-row R]
  preview.py --text FILE.ans

Only the sequences the screen scripts use are emulated (H, A, B, C, D, J,
s, u, m), with the driver's rules: moves clamp at the edges, a glyph at
column 80 wraps, a line feed on row 25 scrolls.
"""
import argparse
import os
import re
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]


def load_font():
    path = os.path.join(ROOT, "platform", "font", "font8x16.cpp")
    rows = re.findall(r"\{((?:0x[0-9A-Fa-f]{2},?\s*){16})\}", open(path).read())
    return [[int(v, 16) for v in r.replace(",", " ").split()] for r in rows[:256]]


def load_palette():
    text = open(os.path.join(ROOT, "platform", "vga.cpp")).read()
    body = text[text.index("kTextPaletteRgb"):]
    vals = [int(v, 16) for v in re.findall(r"0x([0-9A-Fa-f]{2})", body)[:48]]
    return [tuple(vals[i:i + 3]) for i in range(0, 48, 3)]


class Screen:
    def __init__(self, row=1, col=1):
        self.cells = [[(32, 7) for _ in range(80)] for _ in range(25)]
        self.row, self.col = row, col
        self.fg, self.bg, self.bold = 7, 0, False
        self.saved = (1, 1)
        self.redundant_saves = 0

    def attr(self):
        return self.fg | (8 if self.bold else 0) | (self.bg << 4)

    def linefeed(self):
        if self.row == 25:
            self.cells = self.cells[1:] + [[(32, self.attr()) for _ in range(80)]]
        else:
            self.row += 1

    def put(self, b):
        self.cells[self.row - 1][self.col - 1] = (b, self.attr())
        if self.col == 80:
            self.col = 1
            self.linefeed()
        else:
            self.col += 1

    def write(self, data):
        i = 0
        while i < len(data):
            b = data[i]
            if b == 0x1B and i + 1 < len(data) and data[i + 1] == 0x5B:
                j = i + 2
                while j < len(data) and not 0x40 <= data[j] <= 0x7E:
                    j += 1
                params = [int(p) if p else None for p in data[i + 2:j].decode().split(";")]
                self.sequence(chr(data[j]), params)
                i = j + 1
                continue
            if b == 0x0D:
                self.col = 1
            elif b == 0x0A:
                self.linefeed()
            else:
                self.put(b)
            i += 1

    def sequence(self, final, params):
        p0 = params[0] if params and params[0] is not None else 1
        p0 = max(p0, 1)
        if final == "H":
            self.row = min(25, p0)
            self.col = min(80, max(1, params[1] or 1) if len(params) > 1 else 1)
        elif final == "A":
            self.row = max(1, self.row - p0)
        elif final == "B":
            self.row = min(25, self.row + p0)
        elif final == "C":
            self.col = min(80, self.col + p0)
        elif final == "D":
            self.col = max(1, self.col - p0)
        elif final == "J":
            self.cells = [[(32, self.attr()) for _ in range(80)] for _ in range(25)]
            self.row = self.col = 1
        elif final == "s":
            if self.saved == (self.row, self.col):
                self.redundant_saves += 1
            self.saved = (self.row, self.col)
        elif final == "u":
            self.row, self.col = self.saved
        elif final == "m":
            for p in params:
                p = p or 0
                if p == 0:
                    self.fg, self.bg, self.bold = 7, 0, False
                elif p == 1:
                    self.bold = True
                elif 30 <= p <= 37:
                    self.fg = ANSI_TO_PC[p - 30]
                elif 40 <= p <= 47:
                    self.bg = ANSI_TO_PC[p - 40]


def png(path, width, height, pixels):
    raw = b"".join(b"\x00" + bytes(row) for row in pixels)

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def render(screen, path, zoom):
    font, pal = load_font(), load_palette()
    rows = []
    for r in range(25):
        for y in range(16):
            line = bytearray()
            for c in range(80):
                ch, attr = screen.cells[r][c]
                bits = font[ch][y]
                fg, bg = pal[attr & 15], pal[(attr >> 4) & 7]
                for x in range(8):
                    rgb = fg if bits & (0x80 >> x) else bg
                    line += bytes(rgb) * zoom
            for _ in range(zoom):
                rows.append(line)
    png(path, 640 * zoom, 400 * zoom, rows)


def main(argv):
    ap = argparse.ArgumentParser()
    ap.add_argument("--text", action="store_true")
    ap.add_argument("--zoom", type=int, default=1)
    ap.add_argument("--start-row", type=int, default=1)
    ap.add_argument("files", nargs="+")
    args = ap.parse_args(argv)
    screen = Screen(args.start_row)
    screen.write(open(args.files[0], "rb").read())
    if args.text:
        for r in range(25):
            print(bytes(ch for ch, _ in screen.cells[r]).decode("cp437").rstrip())
        print(f"cursor {screen.row},{screen.col}; redundant saves {screen.redundant_saves}")
        return 0
    render(screen, args.files[1], args.zoom)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
