#!/usr/bin/env python3
"""Drafting aid for the "zenth" logos of the picture sources: builds chunky
letter masks with rounded corners, lays them out and paints them with the
picture's colour ramp (highlight along the top, shadow along the bottom and
right, a dark-grey drop shadow). It writes the `pixels` block (and, for
soft shadows, a `shade` block) marked "drafted" in a .pic file; everything
else in the file (text layers with tags and ornaments) is drawn by hand and
left alone.

  letters.py STYLE [--into FILE.pic]     STYLE: title menu info form
"""
import argparse
import re
import sys

LETTERS = "kbgcrmywKBGCRMYW"


def blank(w, h):
    return [[0] * w for _ in range(h)]


def fill(m, x0, y0, x1, y1, v=1):
    for y in range(max(0, y0), min(len(m), y1)):
        for x in range(max(0, x0), min(len(m[0]), x1)):
            m[y][x] = v


def round_corner(m, x, y, dx, dy, r):
    """Cuts a corner of r pixels: (x, y) is the corner cell, (dx, dy) points
    into the letter."""
    for i in range(r):
        for j in range(r - i):
            yy, xx = y + dy * i, x + dx * j
            if 0 <= yy < len(m) and 0 <= xx < len(m[0]):
                m[yy][xx] = 0


def letter(ch, w, h, asc, sx, sy, r):
    """One letter, w x h pixels; the x-height starts at row asc; stems are
    sx wide, bars sy tall, outer corners rounded by r."""
    m = blank(w, h)
    top = asc
    if ch == "z":
        fill(m, 0, top, w, top + sy)
        fill(m, 0, h - sy, w, h)
        y0, y1 = top + sy, h - sy
        for y in range(y0, y1):
            t = (y - y0 + 0.5) / (y1 - y0)
            x = round((w - sx - 1) * (1 - t))
            fill(m, x, y, x + sx + 1, y + 1)
        round_corner(m, 0, top, 1, 1, r)
        round_corner(m, w - 1, h - 1, -1, -1, r)
    elif ch == "e":
        # a small eye above a thinner middle bar, open to the right below it
        bar = max(1, sy - 1)
        fill(m, 0, top, w, h)
        fill(m, sx, top + sy, w - sx, h - sy, 0)
        inner = h - sy - (top + sy)
        eye = max(1, (inner - bar) // 2 - (1 if inner - bar > 4 else 0))
        mid = top + sy + eye
        fill(m, sx, mid, w, mid + bar)
        fill(m, w - sx, mid + bar, w, h - sy, 0)
        for (x, y, dx, dy) in ((0, top, 1, 1), (w - 1, top, -1, 1), (0, h - 1, 1, -1), (w - 1, h - 1, -1, -1)):
            round_corner(m, x, y, dx, dy, r)
    elif ch == "n":
        fill(m, 0, top, w, top + sy)
        fill(m, 0, top, sx, h)
        fill(m, w - sx, top, w, h)
        round_corner(m, w - 1, top, -1, 1, r)
    elif ch == "t":
        stem = max(0, (w - sx) // 2 - 1)
        fill(m, stem, 0, stem + sx, h)
        fill(m, 0, top, w, top + sy)
        fill(m, stem, h - sy, w, h)
        round_corner(m, stem + sx - 1, 0, -1, 1, max(1, r - 1))
        round_corner(m, stem, h - 1, 1, -1, r)
        round_corner(m, 0, top + sy - 1, 1, -1, 1)
    elif ch == "E":
        fill(m, 0, top, sx, h)
        fill(m, 0, top, w, top + sy)
        fill(m, 0, h - sy, w, h)
        mid = (top + h) // 2 - sy // 2
        fill(m, 0, mid, w - 2, mid + sy)
        round_corner(m, w - 1, top, -1, 1, r)
        round_corner(m, w - 1, h - 1, -1, -1, r)
    elif ch == "N":
        fill(m, 0, top, sx, h)
        fill(m, w - sx, top, w, h)
        y0, y1 = top, h
        for y in range(y0, y1):
            t = (y - y0 + 0.5) / (y1 - y0)
            x = round(sx - 1 + (w - 2 * sx) * t)
            fill(m, x - 1, y, x + 2, y + 1)
    elif ch == "T":
        fill(m, 0, top, w, top + sy)
        stem = (w - sx) // 2
        fill(m, stem, top, stem + sx, h)
        round_corner(m, 0, top, 1, 1, r)
        round_corner(m, w - 1, top, -1, 1, r)
    elif ch == "H":
        fill(m, 0, top, sx, h)
        fill(m, w - sx, top, w, h)
        mid = (top + h) // 2 - sy // 2
        fill(m, 0, mid, w, mid + sy)
    elif ch == "h":
        fill(m, 0, 0, sx, h)
        fill(m, 0, top, w, top + sy)
        fill(m, w - sx, top, w, h)
        round_corner(m, w - 1, top, -1, 1, r)
        round_corner(m, sx - 1, 0, -1, 1, max(1, r - 1))
    return m


def layout(word, canvas_w, h, x0, widths, gap, asc, sx, sy, r):
    c = blank(canvas_w, h)
    x = x0
    for ch, w in zip(word, widths):
        m = letter(ch, w, h, asc, sx, sy, r)
        for y in range(h):
            for i in range(w):
                if m[y][i] and 0 <= x + i < canvas_w:
                    c[y][x + i] = 1
        x += w + gap
    return c


def paint(mask, colour, shadow="K"):
    """colour(y, edge) gives the letter pixel's colour; edge is 'top',
    'bottom', 'right', 'left' or '' for inside. Empty pixels below-right of
    the letter get the shadow colour."""
    h, w = len(mask), len(mask[0])

    def at(x, y):
        return 0 <= x < w and 0 <= y < h and mask[y][x]

    def flat(x, y, dy):
        # part of a horizontal edge at least 3 pixels long
        run = [i for i in range(x - 2, x + 3) if at(i, y) and not at(i, y + dy)]
        return any(all(i + k in run for k in range(3)) for i in range(x - 2, x + 1))

    out = [["."] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            if at(x, y):
                edge = ("top" if not at(x, y - 1) and flat(x, y, -1)
                        else "bottom" if not at(x, y + 1) and flat(x, y, 1)
                        else "right" if not at(x + 1, y) else "left" if not at(x - 1, y) else "")
                out[y][x] = colour(y, edge)
            elif shadow and (at(x - 1, y - 1) or at(x - 1, y)) and not at(x, y):
                out[y][x] = shadow
    # A cell holds one bright colour at most (the other is its background):
    # a shadow pixel gives way, a letter pixel falls back to its dark variant.
    for y in range(0, h - 1, 2):
        for x in range(w):
            t, b = out[y][x], out[y + 1][x]
            if "." in (t, b) or t == b:
                continue
            if LETTERS.index(t) >= 8 and LETTERS.index(b) >= 8:
                if b == shadow and not at(x, y + 1):
                    out[y + 1][x] = "."
                elif t == shadow and not at(x, y):
                    out[y][x] = "."
                else:
                    out[y + 1][x] = LETTERS[LETTERS.index(b) - 8]
    return ["".join(r).rstrip(".") for r in out]


def shades(rows, rule):
    """The shade layer: rule(top, bottom) of each cell's two pixel colours
    gives '1'-'3' or '.'."""
    out = []
    for y in range(0, len(rows), 2):
        top, bot = rows[y], rows[y + 1] if y + 1 < len(rows) else ""
        line = ""
        for x in range(max(len(top), len(bot))):
            t = top[x] if x < len(top) else "."
            b = bot[x] if x < len(bot) else "."
            line += rule(t, b) or "."
        out.append(line.rstrip("."))
    return out


def soft_shadow(t, b, shadow="K"):
    """Cells made of shadow only become a light shade: a soft edge."""
    if (t == shadow and b in (shadow, ".")) or (b == shadow and t == "."):
        return "1"
    return None


def style(name):
    if name == "title":
        # 80 x 16: green metal above, blue with a light magenta glow below.
        m = layout("zenth", 80, 16, 0, [14, 15, 15, 12, 15], 2, 4, 4, 3, 2)

        def colour(y, edge):
            if y < 8:
                if edge == "top":
                    return "w"
                if edge == "right":
                    return "g"
                return "G" if y < 6 else "g"
            if edge == "bottom":
                return "M"
            return "b"
        rows = paint(m, colour)
        return rows, shades(rows, soft_shadow)
    elif name == "menu":
        # 65 x 16 (columns 9-73): green rim, brown, cyan below, light magenta glow.
        m = layout("zenth", 65, 16, 0, [12, 12, 12, 9, 12], 2, 4, 3, 3, 2)

        def colour(y, edge):
            if edge == "top":
                return "g"
            if y < 8:
                return "y"
            if y == 8 and edge != "top":
                return "y" if edge == "left" else "c"
            if edge == "bottom":
                return "M"
            return "c"
        rows = paint(m, colour)

        return rows, shades(rows, soft_shadow)
    elif name == "info":
        # 56 x 16 (columns 13-68) over rows 1-8; the letters keep to columns
        # 16-67 so that the program's name fits beside them on row 7.
        m = layout("zenth", 56, 16, 3, [10, 10, 10, 8, 10], 1, 3, 3, 2, 1)
        # a roof line from column 33 over "nth", carried by the ascenders
        for x in range(20, 56):
            m[1][x] = 1

        def colour(y, edge):
            if y < 3:
                return "W"
            if y < 7:
                return "W" if edge == "top" else "w"
            return {7: "m", 8: "Y", 12: "G"}.get(y, "m")
        rows = paint(m, colour, shadow=None)
    elif name == "form":
        # 80 x 10 over rows 1-5 (row 1's lower half only for the accents).
        # Rows 2-5 only: row 1 holds nothing of the letters but the two
        # light green lamps over the stems of e (column 19) and n (32).
        m = layout("zenth", 80, 10, 5, [11, 11, 11, 9, 11], 2, 3, 3, 2, 1)
        for x in range(80):
            m[0][x] = m[1][x] = 0
        for x in range(80):
            if m[2][x] and not m[3][x]:
                m[2][x] = 0

        def colour(y, edge):
            if edge == "top":
                return "W"
            if y < 7:
                return "K" if edge == "right" else "w"
            if y < 9:
                return "K"
            return "m"
        rows = paint(m, colour, shadow=None)
        # a magenta base line under the whole row, thinning out to the right
        base = list(rows[9].ljust(80, "."))
        for x in range(80):
            if base[x] == "." and x not in (1, 3, 70, 73, 75, 76, 78, 79):
                base[x] = "m"
        rows[9] = "".join(base).rstrip(".")
    else:
        raise SystemExit(f"unknown style {name}")
    return rows, None


def into(path, rows, shade=None):
    text = open(path, encoding="utf-8").read()
    pat = re.compile(r"(^pixels \d+ *# drafted\n)(.*?)(^end$)", re.S | re.M)
    if not pat.search(text):
        raise SystemExit(f"{path}: no 'pixels N # drafted' block")
    text = pat.sub(lambda mo: mo.group(1) + "".join(r + "\n" for r in rows) + mo.group(3), text, count=1)
    if shade is not None:
        spat = re.compile(r"(^shade \d+ *# drafted\n)(.*?)(^end$)", re.S | re.M)
        text = spat.sub(lambda mo: mo.group(1) + "".join(r + "\n" for r in shade) + mo.group(3), text, count=1)
    open(path, "w", encoding="utf-8").write(text)


def main(argv):
    ap = argparse.ArgumentParser()
    ap.add_argument("style")
    ap.add_argument("--into")
    ap.add_argument("--indent", type=int, default=0)
    args = ap.parse_args(argv)
    rows, shade = style(args.style)
    rows = ["." * args.indent + r if r else r for r in rows]
    if shade is not None:
        shade = ["." * args.indent + r if r else r for r in shade]
    if args.into:
        into(args.into, rows, shade)
    else:
        print("\n".join(rows))


if __name__ == "__main__":
    main(sys.argv[1:])
