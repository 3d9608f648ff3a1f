#!/usr/bin/env python3
"""Drafts the pixel layer of a "zenth" logo for a picture source: builds
chunky letter masks, lays them out, and paints them with a highlight along
the top, a body ramp, a shadow along the bottom and right and a dark-grey
drop shadow. The output is a `pixels` block to paste into a .pic file and
finish by hand; the .pic file, not this draft, is the picture's source.

  letters.py STYLE      STYLE is one of: title menu info form
"""
import sys

LETTERS = "kbgcrmywKBGCRMYW"


def blank(w, h):
    return [[0] * w for _ in range(h)]


def fill(m, x0, y0, x1, y1):
    for y in range(max(0, y0), min(len(m), y1)):
        for x in range(max(0, x0), min(len(m[0]), x1)):
            m[y][x] = 1


def cut(m, x0, y0, x1, y1):
    for y in range(max(0, y0), min(len(m), y1)):
        for x in range(max(0, x0), min(len(m[0]), x1)):
            m[y][x] = 0


def letter(ch, w, h, asc, sx, sy):
    """Mask of one letter, w x h pixels; the x-height starts at row asc;
    vertical strokes are sx wide, horizontal ones sy tall."""
    m = blank(w, h)
    top = asc
    if ch == "z":
        fill(m, 0, top, w, top + sy)
        fill(m, 0, h - sy, w, h)
        span = h - sy - (top + sy)
        for i in range(span):
            y = top + sy + i
            x = round((w - sx) * (1 - (i + 0.5) / span))
            fill(m, x, y, x + sx, y + 1)
        m[top][0] = 0
        m[h - 1][w - 1] = 0
    elif ch == "e":
        fill(m, 0, top, w, h)
        cut(m, sx, top + sy, w - sx, h - sy)
        mid = (top + h) // 2 - sy // 2
        fill(m, sx, mid, w, mid + sy)
        cut(m, w - sx, mid + sy, w, h - sy)
        m[top][0] = m[top][w - 1] = m[h - 1][0] = 0
        m[h - 1][w - 1] = 0
    elif ch == "n":
        fill(m, 0, top, w, top + sy)
        fill(m, 0, top, sx, h)
        fill(m, w - sx, top, w, h)
        m[top][w - 1] = 0
    elif ch == "t":
        stem = w // 2 - sx // 2 - 1
        fill(m, stem, 0, stem + sx, h)
        fill(m, 0, top, w, top + sy)
        fill(m, stem, h - sy, w, h)
        m[0][stem + sx - 1] = 0
        m[h - 1][stem] = 0
    elif ch == "h":
        fill(m, 0, 0, sx, h)
        fill(m, 0, top, w, top + sy)
        fill(m, w - sx, top, w, h)
        m[top][w - 1] = 0
        m[0][sx - 1] = 0
    return m


def layout(word, canvas_w, h, asc, pitch, widths, x0, sx, sy):
    c = blank(canvas_w, h)
    x = x0
    for ch, w in zip(word, widths):
        m = letter(ch, w, h, asc, sx, sy)
        for y in range(h):
            for i in range(w):
                if m[y][i] and 0 <= x + i < canvas_w:
                    c[y][x + i] = 1
        x += w + pitch
    return c


def paint(mask, band, hi, lo, right, drop):
    """Colours per pixel: band(y) is the body colour of pixel row y."""
    h, w = len(mask), len(mask[0])

    def at(x, y):
        return 0 <= x < w and 0 <= y < h and mask[y][x]

    out = [["."] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            if at(x, y):
                if not at(x, y - 1):
                    out[y][x] = hi(y)
                elif not at(x, y + 1):
                    out[y][x] = lo(y)
                elif not at(x + 1, y):
                    out[y][x] = right(y)
                else:
                    out[y][x] = band(y)
            elif drop and at(x - 1, y - 1):
                out[y][x] = drop
    # two bright colours cannot share a cell: darken the lower one
    for y in range(0, h - 1, 2):
        for x in range(w):
            t, b = out[y][x], out[y + 1][x]
            if t != "." and b != "." and t != b and LETTERS.index(t) >= 8 and LETTERS.index(b) >= 8:
                out[y + 1][x] = "k" if b == "K" else LETTERS[LETTERS.index(b) - 8]
    return ["".join(r).rstrip(".") for r in out]


def main(style):
    if style == "title":
        m = layout("zenth", 80, 16, 3, 2, [14, 14, 14, 12, 14], 4, 4, 3)
        band = lambda y: "G" if y < 5 else ("g" if y < 8 else "b")
        rows = paint(m, band, lambda y: "G" if y < 8 else "M", lambda y: "M" if y > 8 else "g",
                     lambda y: "g" if y < 8 else "m", "K")
    elif style == "menu":
        m = layout("zenth", 65, 16, 3, 2, [11, 11, 11, 10, 11], 1, 3, 3)
        band = lambda y: "y" if y < 8 else "c"
        rows = paint(m, band, lambda y: "g", lambda y: "M", lambda y: "y" if y < 8 else "c", "K")
    elif style == "info":
        m = layout("zenth", 56, 16, 3, 2, [10, 9, 9, 9, 10], 1, 3, 2)
        band = lambda y: "W" if y < 6 else ("w" if y < 10 else "m")
        rows = paint(m, band, lambda y: "W", lambda y: "G" if y > 10 else "w",
                     lambda y: "w" if y < 10 else "m", None)
    else:
        m = layout("zenth", 80, 10, 2, 2, [12, 12, 12, 11, 12], 6, 3, 2)
        band = lambda y: "w" if y < 6 else "K"
        rows = paint(m, band, lambda y: "W", lambda y: "m", lambda y: "K", None)
    print("\n".join(rows))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "title")
