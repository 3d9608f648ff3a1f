#!/usr/bin/env python3
"""Draws the programs' icons from the pack's own art, for the hicolor theme.

Usage: make_icons.py --title TITLE.png --title-pic title.pic --pcx quazmor.pcx
                     --logo zenth.v --out DIR

- zenthapp: the first letter of ZENTHAPP's title logo, cut from the title
  screen as the program draws it (TITLE.png, zenth_shots' picture); the
  letter's cells come from the logo's pixel block in title.pic (the first
  run of columns with pixels and the rows it has pixels in, one cell more
  left, right and below for some room and the shadow).
- wavedemo: the whole of quazmor.pcx, and logoview: the whole of zenth.v,
  each at 4:3 on a transparent square.

Each at 16, 32, 48, 64, 128 and 256 pixels: DIR/NxN/apps/NAME.png. The
pictures are scaled by averaging the area under each icon pixel, so the
small sizes stay clean. The same inputs give the same bytes.
Python 3 standard library only.
"""

import argparse
import os
import struct
import sys
import zlib

sys.path.append(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import pngfile  # noqa: E402

SIZES = (16, 32, 48, 64, 128, 256)


class Picture:
    """RGBA pixels, rows from the top; each pixel a 4-tuple of 0-255."""

    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels

    def crop(self, x, y, w, h):
        return Picture(w, h, [self.pixels[(y + r) * self.width + x + c] for r in range(h) for c in range(w)])


def read_png(path):
    """An 8-bit RGB or RGBA PNG, not interlaced (as the pack's PNG writer makes them)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != pngfile.SIGNATURE:
        raise ValueError(f"{path}: not a PNG file")
    idat, header = b"", None
    for kind, body, _ in pngfile.chunks(data):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"{path}: only 8-bit RGB or RGBA PNG files are read")
    bpp = 3 if colour == 2 else 4
    rows = pngfile.unfilter(zlib.decompress(idat), width, height, bpp)
    pixels = []
    for i in range(0, len(rows), bpp):
        px = rows[i:i + bpp]
        pixels.append((px[0], px[1], px[2], px[3] if bpp == 4 else 255))
    return Picture(width, height, pixels)


def write_png(path, picture):
    raw = bytearray()
    for y in range(picture.height):
        raw.append(0)
        for px in picture.pixels[y * picture.width:(y + 1) * picture.width]:
            raw += bytes(px)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(pngfile.encode(picture.width, picture.height, 6, raw))
    os.replace(tmp, path)


def paletted(indices, palette6, width, height):
    """A 256-colour picture with a 6-bit palette (768 bytes) as RGBA."""
    lut = [tuple((palette6[i * 3 + k] & 63) * 255 // 63 for k in range(3)) + (255,) for i in range(256)]
    return Picture(width, height, [lut[i] for i in indices])


def read_pcx(path):
    """quazmor.pcx: 320 x 200, run-length data from byte 128, the palette after the marker."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 128 + 769 or data[-769] != 12:
        raise ValueError(f"{path}: not a 256-colour PCX file")
    out, pos, end = bytearray(), 128, len(data) - 769
    while pos < end and len(out) < 64000:
        b = data[pos]
        pos += 1
        if b >= 0xC0 and pos < end:
            out += bytes([data[pos]]) * (b & 0x3F)
            pos += 1
        else:
            out.append(b)
    out = out[:64000].ljust(64000, b"\0")
    palette = bytes(c >> 2 for c in data[-768:])
    return paletted(out, palette, 320, 200)


def read_logo(path):
    """zenth.v: 768 bytes of 6-bit palette, then 64000 bytes of pixels."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 768 + 64000:
        raise ValueError(f"{path}: shorter than a palette and a picture")
    return paletted(data[768:768 + 64000], data[:768], 320, 200)


def first_letter_cells(pic_path):
    """Cell columns and rows (1-based, inclusive) of the first letter of the
    logo's pixel block, with one more left, right and below."""
    with open(pic_path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for i, line in enumerate(lines):
        words = line.split("#")[0].split()
        if len(words) == 2 and words[0] == "pixels":
            top = int(words[1])
            block = []
            for row in lines[i + 1:]:
                if row.strip() == "end":
                    break
                block.append(row)
            break
    else:
        raise ValueError(f"{pic_path}: no pixels block")
    width = max(len(r) for r in block)
    used = [any(c < len(r) and r[c] not in ". " for r in block) for c in range(width)]
    first = used.index(True)
    last = first
    while last + 1 < width and used[last + 1]:
        last += 1
    rows = [y for y, r in enumerate(block) if any(r[c] not in ". " for c in range(first, min(last + 1, len(r))))]
    # One cell more left, right and below: room, and the shadow (above the
    # letter runs the rule the title breaks through).
    return (max(1, first), min(80, last + 2), top + rows[0] // 2,
            min(25, top + rows[-1] // 2 + 1))


def scale(picture, width, height):
    """The picture scaled to width x height, each output pixel the average of
    the source area under it (weighted by cover, transparency respected)."""
    sx = picture.width / width
    sy = picture.height / height
    out = []
    for oy in range(height):
        y0, y1 = oy * sy, (oy + 1) * sy
        for ox in range(width):
            x0, x1 = ox * sx, (ox + 1) * sx
            acc = [0.0, 0.0, 0.0, 0.0]
            total = 0.0
            for y in range(int(y0), min(picture.height, int(-(-y1 // 1)))):
                wy = min(y + 1, y1) - max(y, y0)
                if wy <= 0:
                    continue
                row = y * picture.width
                for x in range(int(x0), min(picture.width, int(-(-x1 // 1)))):
                    wx = min(x + 1, x1) - max(x, x0)
                    if wx <= 0:
                        continue
                    w = wx * wy
                    r, g, b, a = picture.pixels[row + x]
                    acc[0] += r * a * w
                    acc[1] += g * a * w
                    acc[2] += b * a * w
                    acc[3] += a * w
                    total += w
            alpha = acc[3] / total if total else 0
            if acc[3] > 0:
                px = tuple(int(acc[k] / acc[3] + 0.5) for k in range(3)) + (int(alpha + 0.5),)
            else:
                px = (0, 0, 0, 0)
            out.append(px)
    return Picture(width, height, out)


def icon(picture, shown_w, shown_h, size, fill):
    """An icon of size x size: the picture shown at shown_w x shown_h,
    scaled into the square and centred on fill."""
    side = max(shown_w, shown_h)
    w = max(1, round(size * shown_w / side))
    h = max(1, round(size * shown_h / side))
    inner = scale(picture, w, h)
    out = [fill] * (size * size)
    ox, oy = (size - w) // 2, (size - h) // 2
    for y in range(h):
        out[(oy + y) * size + ox:(oy + y) * size + ox + w] = inner.pixels[y * w:(y + 1) * w]
    return Picture(size, size, out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--title", required=True)
    parser.add_argument("--title-pic", required=True)
    parser.add_argument("--pcx", required=True)
    parser.add_argument("--logo", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    try:
        title = read_png(args.title)
        left, right, top, bottom = first_letter_cells(args.title_pic)
        cell_w, cell_h = title.width / 80, title.height / 25
        x0, x1 = round((left - 1) * cell_w), round(right * cell_w)
        y0, y1 = round((top - 1) * cell_h), round(bottom * cell_h)
        letter = title.crop(x0, y0, x1 - x0, y1 - y0)
        # The screen is shown at 4:3, whatever the picture's own shape.
        stretch = title.width * 3 / 4 / title.height
        pictures = {
            "zenthapp": (letter, letter.width, letter.height * stretch, (0, 0, 0, 255)),
            "wavedemo": (read_pcx(args.pcx), 320, 240, (0, 0, 0, 0)),
            "logoview": (read_logo(args.logo), 320, 240, (0, 0, 0, 0)),
        }
    except (OSError, ValueError) as e:
        sys.exit(f"make_icons: {e}")
    for size in SIZES:
        folder = os.path.join(args.out, f"{size}x{size}", "apps")
        os.makedirs(folder, exist_ok=True)
        for name, (picture, shown_w, shown_h, fill) in pictures.items():
            write_png(os.path.join(folder, name + ".png"), icon(picture, shown_w, shown_h, size, fill))


if __name__ == "__main__":
    main()
