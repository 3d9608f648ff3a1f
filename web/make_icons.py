#!/usr/bin/env python3
"""The page's app icons, drawn from the pack's logo: zenth.v (768 bytes of
6-bit palette, then 320 x 200 pixels) as it shows on the 4:3 screen, fitted
into a black square, as PNGs of each size asked for.

    make_icons.py ZENTH_V OUT_DIR SIZE...   (writes OUT_DIR/icon-SIZE.png)
"""
import os
import sys

sys.path.append(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tools'))
import pngfile  # noqa: E402

WIDTH, HEIGHT, PALETTE = 320, 200, 768


def png(path, size, palette, rows):
    """An indexed PNG: the logo's own 256 colours."""
    raw = b''.join(b'\0' + bytes(r) for r in rows)
    with open(path, 'wb') as f:
        f.write(pngfile.encode(size, size, 3, raw, palette))


def icon(logo, size):
    """The picture at 4:3 across the square, centred, with black above and
    below (colour 0 of the logo is black); each icon pixel is the logo's
    pixel under its centre, as the screen shows the logo's sharp pixels."""
    pixels = logo[PALETTE:PALETTE + WIDTH * HEIGHT]
    h = size * 3 // 4
    top = (size - h) // 2
    black = min(range(256), key=lambda i: sum(logo[i * 3:i * 3 + 3]))
    rows = []
    for y in range(size):
        if top <= y < top + h:
            sy = ((y - top) * 2 + 1) * HEIGHT // (2 * h)
            rows.append([pixels[sy * WIDTH + (x * 2 + 1) * WIDTH // (2 * size)] for x in range(size)])
        else:
            rows.append([black] * size)
    return rows


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    with open(sys.argv[1], 'rb') as f:
        logo = f.read()
    if len(logo) < PALETTE + WIDTH * HEIGHT:
        sys.exit(f'{sys.argv[1]}: {len(logo)} bytes, a logo has {PALETTE + WIDTH * HEIGHT}')
    for s in sys.argv[3:]:
        size = int(s)
        palette = bytes((c & 63) * 255 // 63 for c in logo[:PALETTE])
        png(f'{sys.argv[2]}/icon-{size}.png', size, palette, icon(logo, size))


if __name__ == '__main__':
    main()
