#!/usr/bin/env python3
"""Drafting aid for the "zenth" logos of the picture sources.

The letters are drawn by hand below as pixel masks ('#' a pixel of the
letter), one set per size. The painter lays them out and colours every
pixel from the picture's ramp by where it sits: its height in the logo and
whether it is on a top, bottom or right edge or inside. Empty pixels below
and right of a letter get a dark-grey drop shadow, which the shade layer
turns into a soft light shade. The result is written as the `pixels` block
(and the `shade` block) marked "drafted" in a .pic file; everything else in
the file (texts, tags, ornaments) is drawn by hand and left alone.

  letters.py STYLE [--into FILE.pic]     STYLE: title menu info form
"""
import argparse
import re
import sys

LETTERS = "kbgcrmywKBGCRMYW"


def bright(c):
    return LETTERS.index(c) >= 8


# ------------------------------------------------------------------ masks
# Large set: x-height 11 pixels, ascenders 4 more; bars 3 pixels, stems 4.
LARGE = {
    "z": """
.#############
##############
##############
........######
......######..
....######....
..######......
######........
##############
##############
#############.
""",
    "e": """
..##########..
.############.
####......####
####......####
##############
##############
####..........
####..........
#####......###
.#############
..###########.
""",
    "n": """
###########...
#############.
##############
####.....#####
####......####
####......####
####......####
####......####
####......####
####......####
####......####
""",
    "t": """
..###......
..####.....
..####.....
..####.....
.##########
###########
###########
..####.....
..####.....
..####.....
..####.....
..####.....
..####.....
..#########
...########
""",
    "h": """
###...........
####..........
####..........
####..........
###########...
#############.
##############
####.....#####
####......####
####......####
####......####
####......####
####......####
####......####
####......####
""",
}

# Medium set: the same heights, stems and bars 3 pixels.
MEDIUM = {
    "z": """
.##########
###########
###########
......#####
....#####..
...#####...
.#####.....
#####......
###########
###########
##########.
""",
    "e": """
..#######..
.#########.
###.....###
###.....###
###########
###########
###........
###........
####.....##
.##########
..########.
""",
    "n": """
########...
##########.
###########
###....####
###.....###
###.....###
###.....###
###.....###
###.....###
###.....###
###.....###
""",
    "t": """
..##.....
..###....
..###....
..###....
.########
#########
#########
..###....
..###....
..###....
..###....
..###....
..###....
..#######
...######
""",
    "h": """
##.........
###........
###........
###........
########...
##########.
###########
###....####
###.....###
###.....###
###.....###
###.....###
###.....###
###.....###
###.....###
""",
}


# Narrow set for the information screen: x-height 11, ascenders 4 more;
# stems 3, counters 3, so five letters fit between the name's two halves.
NARROW = {
    "z": """
.########
#########
#########
....#####
...####..
..####...
.####....
#####....
#########
#########
########.
""",
    "e": """
..#####..
.#######.
###...###
###...###
#########
#########
###......
###......
####...##
.########
..######.
""",
    "n": """
#######..
########.
#########
###...###
###...###
###...###
###...###
###...###
###...###
###...###
###...###
""",
    "t": """
..##....
..###...
..###...
..###...
.#######
########
########
..###...
..###...
..###...
..###...
..###...
..###...
..######
...#####
""",
    "h": """
##.......
###......
###......
###......
#######..
########.
#########
###...###
###...###
###...###
###...###
###...###
###...###
###...###
###...###
""",
}

# Wide and low set for the form headers: 7 pixel rows, stems 3, bars 2,
# counters 5. The e and n lift their left stems one pixel higher: the green
# tips on the header's row.
WIDE = {
    "z": """
###########
###########
......####.
....####...
..####.....
###########
###########
""",
    "e": """
###
.#########.
###.....###
###.....###
###########
###........
###.....###
.#########.
""",
    "n": """
###
#########..
###########
###.....###
###.....###
###.....###
###.....###
###.....###
""",
    "t": """
..###....
..###....
#########
.########
..###....
..###..##
...######
""",
    "h": """
###........
###........
#########..
###########
###.....###
###.....###
###.....###
""",
}


def mask(text):
    return [r for r in text.strip("\n").split("\n")]


def layout(font, word, width, height, places):
    """places: (x, y) of each letter's top-left pixel. Returns a grid of
    letter indices (None where empty)."""
    grid = [[None] * width for _ in range(height)]
    for n, (ch, (x0, y0)) in enumerate(zip(word, places)):
        for dy, row in enumerate(mask(font[ch])):
            for dx, p in enumerate(row):
                if p == "#" and 0 <= y0 + dy < height and 0 <= x0 + dx < width:
                    grid[y0 + dy][x0 + dx] = n
    return grid


def paint(grid, colour, shadow="K"):
    """colour(x, y, edge) names a letter pixel's colour; edge is 'top',
    'bottom', 'right', 'left' or '' inside. A drop shadow one pixel down and
    right of the letters is drawn in `shadow`. Afterwards a cell holding two
    bright colours is settled: a shadow pixel gives way, else the lower
    pixel falls back to its dark variant."""
    h, w = len(grid), len(grid[0])

    def at(x, y):
        return 0 <= x < w and 0 <= y < h and grid[y][x] is not None

    out = [["."] * w for _ in range(h)]
    is_shadow = [[False] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            if at(x, y):
                edge = ("top" if not at(x, y - 1)
                        else "bottom" if not at(x, y + 1)
                        else "right" if not at(x + 1, y)
                        else "left" if not at(x - 1, y) else "")
                out[y][x] = colour(x, y, edge)
            elif shadow and at(x - 1, y - 1) and not at(x, y - 1):
                c = shadow(y) if callable(shadow) else shadow
                if c:  # None: no shadow on this pixel row
                    out[y][x] = c
                    is_shadow[y][x] = True
    for y in range(0, h - 1, 2):
        for x in range(w):
            t, b = out[y][x], out[y + 1][x]
            if is_shadow[y][x] and at(x, y + 1):
                out[y][x], is_shadow[y][x] = ".", False
            elif is_shadow[y + 1][x] and at(x, y):
                out[y + 1][x], is_shadow[y + 1][x] = ".", False
            t, b = out[y][x], out[y + 1][x]
            if "." in (t, b) or t == b or not (bright(t) and bright(b)):
                continue
            if is_shadow[y + 1][x]:
                out[y + 1][x] = "."
            elif is_shadow[y][x]:
                out[y][x] = "."
            else:
                out[y + 1][x] = LETTERS[LETTERS.index(b) - 8]
    return ["".join(r).rstrip(".") for r in out], is_shadow


def shade_layer(rows, is_shadow, extra=None):
    """'1' on cells that hold only shadow (a soft edge); extra(top, bottom)
    may name a shade for other cells (gradients)."""
    out = []
    for y in range(0, len(rows), 2):
        line = ""
        for x in range(80):
            t = rows[y][x] if x < len(rows[y]) else "."
            b = rows[y + 1][x] if x < len(rows[y + 1]) else "."
            st = x < len(is_shadow[y]) and is_shadow[y][x]
            sb = x < len(is_shadow[y + 1]) and is_shadow[y + 1][x]
            if (st or t == ".") and (sb or b == ".") and (st or sb):
                line += "1"
            elif extra and extra(t, b):
                line += extra(t, b)
            else:
                line += "."
        out.append(line.rstrip("."))
    return out


# ------------------------------------------------------------------ styles

def flat(grid, x, y):
    """A pixel inside a bottom edge at least 3 pixels long (not a step of a
    diagonal): such edges get the glow."""
    h, w = len(grid), len(grid[0])
    return all(grid[y][i] is not None and (y + 1 >= h or grid[y + 1][i] is None)
               for i in range(x - 1, x + 2) if 0 <= i < w)


def title():
    # 80 x 16 over rows 5-12: x-height from pixel row 4, shadow on row 15.
    xs = [0, 17, 34, 51, 65]
    places = [(x, 0 if ch in "th" else 4) for x, ch in zip(xs, "zenth")]
    grid = layout(LARGE, "zenth", 80, 16, places)

    def colour(x, y, edge):
        if y <= 8:
            if edge == "top":
                return "w"
            if edge in ("right", "bottom"):
                return "g"
            return "G" if y <= 6 else "g"
        if edge == "bottom" and not flat(grid, x, y):
            return "b"
        if edge == "bottom":
            return "M"
        return "b"
    # the shadow in the dark variant of each part, dithered: a soft edge
    rows, sh = paint(grid, colour, shadow=lambda y: "g" if y <= 8 else "b")

    def grad(t, b):
        return "2" if (t, b) == ("g", "b") else None
    return rows, shade_layer(rows, sh, grad)


def menu():
    # 65 x 16 over rows 4-11 from column 9: green rim, brown, cyan below
    # with a light magenta glow; the shadow stays off column 74.
    xs = [8, 22, 36, 49, 60]
    places = [(x, 0 if ch in "th" else 4) for x, ch in zip(xs, "zenth")]
    grid = layout(MEDIUM, "zenth", 80, 16, places)

    def colour(x, y, edge):
        if y <= 8:
            if edge == "top":
                return "g"
            return "y"
        if edge == "bottom" and flat(grid, x, y):
            return "M"
        return "c"
    rows, sh = paint(grid, colour, shadow=lambda y: "K")

    def grad(t, b):
        return "1" if (t, b) == ("y", "c") else None
    return rows, shade_layer(rows, sh, grad)


def info():
    # 80 x 16 over rows 1-8: chrome letters, light grey above and magenta
    # below a yellow horizon on pixel row 8, a light green reflection. The
    # z's top bar ends in a blade to the left over the name's first half;
    # everything below pixel row 11 stays within columns 16-67.
    font = dict(NARROW)
    font["z"] = "\n".join(
        ["....########", ".###########", "############"]
        + ["..." + r for r in mask(NARROW["z"])[3:]])
    xs = [12, 26, 37, 48, 58]
    places = [(x, 0 if ch in "th" else 4) for x, ch in zip(xs, "zenth")]
    grid = layout(font, "zenth", 80, 16, places)

    def colour(x, y, edge):
        if y <= 6:
            if edge == "top" or (edge == "left" and y <= 5):
                return "W"
            return "w"
        if y == 7:
            return "m"
        if y == 8:
            return "m" if edge == "right" else "Y"
        if y == 12:
            return "m" if edge == "right" else "G"
        return "m"
    # the shadow falls on the chrome only: below the horizon the streak
    # and the reflection carry the depth
    rows, sh = paint(grid, colour, shadow=lambda y: "K" if y <= 8 or y >= 14 else None)

    def grad(t, b):
        return "1" if (t, b) == ("w", "m") else None
    return rows, shade_layer(rows, sh, grad)


def form():
    # 80 x 10 over rows 1-5 of both forms: metal letters on pixel rows 2-8
    # (white top, light grey, a dithered step into dark grey) standing on a
    # magenta rule on pixel row 9 that fades out at both ends; only the tips
    # of the e and n reach into the header's row.
    xs = [5, 18, 31, 44, 55]
    places = [(x, 1 if ch in "en" else 2) for x, ch in zip(xs, "zenth")]
    grid = layout(WIDE, "zenth", 80, 10, places)

    def colour(x, y, edge):
        if y == 1:
            return "G"
        upright = (0 < x and y + 1 < len(grid) and grid[y + 1][x] is not None
                   and grid[y + 1][x - 1] is None)
        if y == 2 or (edge == "left" and upright and y <= 4):
            return "W"
        if y <= 5 or (y == 6 and edge != "right"):
            return "w"
        return "K"
    rows, sh = paint(grid, colour, shadow=lambda y: "K" if y <= 6 else None)
    rule = "m.m.mm" + "m" * 64 + "mm.m..m..."
    last = list(rows[9].ljust(80, "."))
    for x, c in enumerate(rule):
        if last[x] == "." and c != ".":
            last[x] = c
    rows[9] = "".join(last).rstrip(".")

    def grad(t, b):
        return "2" if (t, b) == ("w", "K") else None
    return rows, shade_layer(rows, sh, grad)


STYLES = {"title": title, "menu": menu, "info": info, "form": form}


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
    ap.add_argument("style", choices=sorted(STYLES))
    ap.add_argument("--into")
    args = ap.parse_args(argv)
    rows, shade = STYLES[args.style]()
    if args.into:
        into(args.into, rows, shade)
    else:
        print("\n".join(rows))
        if shade:
            print("--")
            print("\n".join(shade))


if __name__ == "__main__":
    main(sys.argv[1:])
