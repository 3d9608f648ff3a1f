#!/usr/bin/env python3
"""Painter for the "zenth" logos of ZENTHAPP's picture sources.

Each logo has its own lettering, drawn by hand below as pixel masks at
half-block resolution ('#' a pixel of the letter; one text row is one pixel
row, two pixel rows make one screen row). The painter places the letters,
colours every pixel from the logo's light model (one light from the upper
left: a highlight on top and left edges, the fill along a ramp that follows
the height in the letter, the darker variant on bottom and right edges),
drops a shadow one column right and one pixel down, joined to the letters,
and settles each cell so that one of its two pixels is a background colour
(k..w) or both are the same. The shade layer softens the steps of the ramp
and the shadow with the shade characters.

The result replaces the `pixels N # drafted` and `shade N # drafted` blocks
of a .pic file; everything else in it (texts, tags, ornaments, rules) is
drawn by hand and left alone.

  letters.py STYLE [--into FILE.pic]     STYLE: title menu info form
  letters.py --check                     every .pic holds what its style draws
"""
import argparse
import os
import re
import sys

LETTERS = "kbgcrmywKBGCRMYW"
HERE = os.path.dirname(os.path.abspath(__file__))
SCREENS = os.path.join(HERE, "..", "..", "zenthapp", "screens")


def light(c):
    return LETTERS.index(c) >= 8


def mask(text):
    return [r for r in text.strip("\n").split("\n")]


# ------------------------------------------------------------------ title
# Wide round letters for the title: x-height 10 pixels, stems 3 columns,
# bars 2 pixels (the z's 3), the ascenders of t and h 4 pixels higher.
# Curves are cut pixel by pixel; the e's counter is one full screen row.
TITLE = {
    "z": """
.#############
##############
##############
.......#####..
.....#####....
...#####......
.#####........
##############
##############
#############.
""",
    "e": """
...########...
.############.
####......####
###........###
##############
##############
###...........
####.......##.
.############.
...#########..
""",
    "n": """
###.#######...
#############.
#####.....####
####.......###
###........###
###........###
###........###
###........###
###........###
###........###
""",
    "t": """
..###.....
..###.....
..###.....
..###.....
##########
##########
..###.....
..###.....
..###.....
..###.....
..###.....
..####..##
...#######
.....####.
""",
    "h": """
###...........
###...........
###...........
###...........
###.#######...
#############.
#####.....####
####.......###
###........###
###........###
###........###
###........###
###........###
###........###
""",
}

# ------------------------------------------------------------------ menu
# Squared letters for the menu heading, as if cut from a plate: 11 columns,
# stems 3, bars 2, x-height 9, corners cut by one pixel.
MENU = {
    "z": """
###########
###########
.......###.
.....####..
...####....
..###......
###........
###########
###########
""",
    "e": """
.#########.
###########
###.....###
###########
###########
###........
###.....###
###########
.#########.
""",
    "n": """
##########.
###########
###.....###
###.....###
###.....###
###.....###
###.....###
###.....###
###.....###
""",
    "t": """
###.....
###.....
###.....
###.....
###.....
########
########
###.....
###.....
###.....
###.....
###.....
########
.#######
""",
    "h": """
###........
###........
###........
###........
###........
##########.
###########
###.....###
###.....###
###.....###
###.....###
###.....###
###.....###
###.....###
""",
}

# ------------------------------------------------------------------ info
# Narrow chrome letters for the information screen: 8 columns, stems 2,
# bars 2, a tall x-height of 10 pixels and ascenders of 4.
INFO = {
    "z": """
########
########
.....##.
....##..
...##...
..##....
.##.....
##......
########
########
""",
    "e": """
.######.
########
##....##
##....##
########
########
##......
##....##
########
.######.
""",
    "n": """
######..
#######.
##...###
##....##
##....##
##....##
##....##
##....##
##....##
##....##
""",
    "t": """
.##.....
.##.....
.##.....
.##.....
######..
######..
.##.....
.##.....
.##.....
.##.....
.##.....
.##...#.
.######.
..####..
""",
    "h": """
##......
##......
##......
##......
######..
#######.
##...###
##....##
##....##
##....##
##....##
##....##
##....##
##....##
""",
}

# ------------------------------------------------------------------ form
# Compact face for the form headers, readable at four rows: x-height 6
# pixels with one-pixel bars and two-column stems, so that the e's counter
# and the n's and h's openings are a full screen row; the e's aperture
# opens to the right. The t and h rise one pixel above the x-height, and the
# h's arch sits two pixels lower than the n's, so the two never look alike.
# The e and n carry a spur on their squared upper left corners: the light
# green tips of the header row (see form()).
FORM = {
    "z": """
###########
.......###.
.....###...
...###.....
.###.......
###########
""",
    "e": """
##########.
##.......##
##.......##
###########
##.........
.#########.
""",
    "n": """
##########.
##.......##
##.......##
##.......##
##.......##
##.......##
""",
    "t": """
.##......
#######..
.##......
.##......
.##......
.##...##.
..######.
""",
    "h": """
##.........
##.........
##.........
##########.
##.......##
##.......##
##.......##
""",
}


# ---------------------------------------------------------------- painter

class Logo:
    """A picture of width x height pixels: letters, their shadow, and what
    each pixel is (for the light model)."""

    def __init__(self, width, height):
        self.w, self.h = width, height
        self.letter = {}   # (x, y) -> letter index
        self.base = {}     # letter index -> (top y of its x-height, bottom y)
        self.px = {}       # (x, y) -> colour letter
        self.kind = {}     # (x, y) -> 'letter' or 'shadow' or 'extra'

    def place(self, font, word, xs, baseline, xheight, slant=0):
        for n, (ch, x0) in enumerate(zip(word, xs)):
            rows = mask(font[ch])
            y0 = baseline - len(rows) + 1
            for dy, row in enumerate(rows):
                y = y0 + dy
                shift = (baseline - y) // slant if slant else 0
                for dx, p in enumerate(row):
                    if p == "#":
                        x = x0 + dx + shift
                        if 0 <= x < self.w and 0 <= y < self.h:
                            self.letter[(x, y)] = n
            self.base[n] = (baseline - xheight + 1, baseline)

    def inside(self, x, y):
        return (x, y) in self.letter

    def edges(self, x, y):
        n = self.letter[(x, y)]
        return {
            "outer_left": not any(self.letter.get((u, y)) == n for u in range(x)),
            "outer_right": not any(self.letter.get((u, y)) == n for u in range(x + 1, self.w)),
            "top": not self.inside(x, y - 1),
            "bottom": not self.inside(x, y + 1),
            "left": not self.inside(x - 1, y),
            "right": not self.inside(x + 1, y),
        }

    def paint(self, fill, shadow, dx=1, dy=1, inner=True):
        """inner=False keeps the shadow out of the letters' own boxes: it
        falls only beside and below them, never into a counter."""
        box = {}
        for (x, y), n in self.letter.items():
            x0, y0, x1, y1 = box.get(n, (x, y, x, y))
            box[n] = (min(x0, x), min(y0, y), max(x1, x), max(y1, y))
        for (x, y), n in self.letter.items():
            self.px[(x, y)] = fill(x, y, self.edges(x, y), n)
            self.kind[(x, y)] = "letter"
        for (x, y), n in list(self.letter.items()):
            s = (x + dx, y + dy)
            x0, y0, x1, y1 = box[n]
            if not inner and x0 <= s[0] <= x1 and y0 <= s[1] <= y1:
                continue
            if s not in self.letter and s[0] < self.w and s[1] < self.h:
                c = shadow(*s)
                if c:
                    self.px[s] = c
                    self.kind[s] = "shadow"
        # A gap of one pixel in a shadow's column, where it passes a step in
        # the letter, would read as a hole: it is closed.
        for (x, y), k in list(self.kind.items()):
            gap = (x, y + 1)
            if (k == "shadow" and gap not in self.px and self.kind.get((x, y + 2)) == "shadow"
                    and self.px[(x, y)] == self.px[(x, y + 2)]):
                self.px[gap], self.kind[gap] = self.px[(x, y)], "shadow"
        # A shadow pixel with no other shadow beside it would read as a
        # stray speck: it goes.
        for (x, y), k in list(self.kind.items()):
            if k == "shadow" and not any(self.kind.get((x + i, y + j)) == "shadow"
                                         for i, j in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                del self.px[(x, y)], self.kind[(x, y)]

    def settle(self, darker):
        """Makes every cell printable: where both pixels are light colours
        of different kinds, a shadow pixel gives way to black, otherwise the
        lower pixel takes its darker variant."""
        for cy in range(0, self.h, 2):
            for x in range(self.w):
                t, b = self.px.get((x, cy)), self.px.get((x, cy + 1))
                if t and b and t != b and light(t) and light(b):
                    if self.kind.get((x, cy + 1)) == "shadow":
                        del self.px[(x, cy + 1)]
                    elif self.kind.get((x, cy)) == "shadow":
                        del self.px[(x, cy)]
                    else:
                        self.px[(x, cy + 1)] = darker[b]

    def rows(self):
        out = []
        for y in range(self.h):
            out.append("".join(self.px.get((x, y), ".") for x in range(self.w)).rstrip("."))
        return out

    def shades(self, rule):
        """rule(x, cell row, top pixel, bottom pixel, kinds) -> '1'..'6' or
        None, for each cell that holds a pixel."""
        out = []
        for cy in range(0, self.h, 2):
            line = []
            for x in range(self.w):
                t, b = self.px.get((x, cy)), self.px.get((x, cy + 1))
                mark = None
                if t or b:
                    mark = rule(x, cy // 2, t, b, (self.kind.get((x, cy)), self.kind.get((x, cy + 1))))
                line.append(mark or ".")
            out.append("".join(line).rstrip("."))
        while out and not out[-1]:
            out.pop()
        return out


def shadow_shade(colour):
    """A cell of the shadow alone shows as a light shade of its colour, so
    the shadow reads as soft; one shared with a letter stays solid."""
    def rule(x, row, t, b, kinds):
        ks = {k for k in kinds if k}
        if ks == {"shadow"} and (t or b) == colour:
            return "1"
        return None
    return rule


def title():
    # 80 x 16 over rows 5-12, in chrome: above the horizon light green with
    # a light grey sheen on the top edges and green on the right, a green
    # and blue horizon on screen row 9, light magenta below it darkening to
    # blue on the bottom and right edges; a blue shadow.
    lg = Logo(80, 16)
    lg.place(TITLE, "zenth", [2, 18, 34, 50, 63], baseline=13, xheight=10)

    def fill(x, y, e, n):
        if y <= 7:
            if e["top"] and y <= 4:
                return "w"
            if e["right"] or (e["bottom"] and y >= 6):
                return "g"
            return "G"
        if y == 8:
            return "g"
        if y == 9:
            return "b"
        return "M"
    lg.paint(fill, lambda x, y: "b")
    lg.settle({"M": "b", "G": "g", "w": "w"})

    def rule(x, row, t, b, kinds):
        # the green of the upper part steps into the blue horizon through a
        # half shade; the shadow stays solid, one pixel under the baseline as
        # it is one column beside the right edges
        if row == 4 and kinds[0] == "letter" and (t, b) == ("g", "b"):
            return "2"
        return None
    return lg.rows(), lg.shades(rule)


def menu():
    # 65 x 16 over rows 4-11 from column 9. Squared letters lit from the
    # upper left: a green top edge, cyan with light magenta down the lit
    # left edges, a shaded step (cyan dots on brown) into the brown of the
    # lower half; dark grey shadow.
    lg = Logo(65, 16)
    lg.place(MENU, "zenth", [2, 15, 28, 41, 51], baseline=13, xheight=9)

    def fill(x, y, e, n):
        if y <= 7:
            if e["top"] and e["left"]:
                return "w"  # the glint on each corner the light meets first
            if e["top"]:
                return "g"
            run = any(lg.inside(x, y + d) and lg.edges(x, y + d)["outer_left"] for d in (-1, 1))
            if e["outer_left"] and run:
                return "M"
            return "c"
        if y == 8:
            return "c"
        return "y"
    lg.paint(fill, lambda x, y: "K")
    lg.settle({"M": "c", "K": "K"})

    def rule(x, row, t, b, kinds):
        if t == "c" and b == "y":
            return "2"  # cyan dots on the brown
        return None
    rows = ["." * 8 + r if r else r for r in lg.rows()]
    shade = ["." * 8 + r if r else r for r in lg.shades(rule)]
    return rows, shade


def info():
    # 80 x 16 over rows 1-8, letters in columns 18-66. Chrome: white top
    # and left edges over light grey, a yellow horizon on screen row 5,
    # magenta below with a light green reflection line; a magenta shadow,
    # solid beside the chrome and a light shade below the horizon.
    lg = Logo(80, 16)
    lg.place(INFO, "zenth", [17, 27, 37, 48, 57], baseline=13, xheight=10)

    def fill(x, y, e, n):
        if y <= 7:
            if e["top"] or (e["left"] and y <= 5):
                return "W"
            return "w"
        if y == 8:
            return "Y"
        if y == 12:
            return "G"
        return "m"
    lg.paint(fill, lambda x, y: "m", inner=False)
    # below the horizon a shadow pixel that shares its cell with a stroke
    # would merge with the magenta: it gives way there
    for (x, y), k in list(lg.kind.items()):
        if k == "shadow" and y >= 9 and lg.inside(x, y ^ 1):
            del lg.px[(x, y)], lg.kind[(x, y)]
    lg.settle({"W": "w", "G": "m", "Y": "m"})

    def rule(x, row, t, b, kinds):
        # below the horizon a cell of shadow alone is a light shade
        ks = {k for k in kinds if k}
        if row >= 5 and ks == {"shadow"}:
            return "1"
        return None
    return lg.rows(), lg.shades(rule)


def form():
    # 80 x 10 over rows 1-5 of both forms. Metal lit from the upper left:
    # white top edges, light grey, dark grey down the outer right edges, a
    # magenta shadow one column right and one pixel down, joined to the
    # letters (it stays out of their counters). The light green spurs of the
    # e and n rise from pixel row 1, where the header row's lower half blocks
    # are their tops.
    lg = Logo(80, 10)
    lg.place(FORM, "zenth", [5, 18, 31, 44, 54], baseline=8, xheight=6)
    for x0 in (18, 31):
        for x in range(x0, x0 + 3):
            for y in (1, 2):
                lg.letter[(x, y)] = 1 if x0 == 18 else 2

    def fill(x, y, e, n):
        if y <= 2 and n in (1, 2):
            return "G"
        if e["top"] and y <= 6:
            return "W"
        if e["outer_right"] and y >= 4:
            return "K"
        return "w"
    lg.paint(fill, lambda x, y: "m", inner=False)
    lg.settle({"W": "w", "K": "w", "G": "w"})
    return lg.rows(), lg.shades(lambda *a: None)


STYLES = {"title": title, "menu": menu, "info": info, "form": form}
FILES = {"title": ["title.pic"], "menu": ["menu.pic"], "info": ["info.pic"],
         "form": ["artist.pic", "courier.pic"]}

BLOCK = r"(^{word} \d+ *# drafted\n)(.*?)(^end$)"


def fill_in(text, rows, shade):
    pat = re.compile(BLOCK.format(word="pixels"), re.S | re.M)
    if not pat.search(text):
        raise SystemExit("no 'pixels N # drafted' block")
    text = pat.sub(lambda mo: mo.group(1) + "".join(r + "\n" for r in rows) + mo.group(3), text, count=1)
    spat = re.compile(BLOCK.format(word="shade"), re.S | re.M)
    text = spat.sub(lambda mo: mo.group(1) + "".join(r + "\n" for r in shade) + mo.group(3), text, count=1)
    return text


def main(argv):
    ap = argparse.ArgumentParser()
    ap.add_argument("style", nargs="?", choices=sorted(STYLES))
    ap.add_argument("--into")
    ap.add_argument("--check", action="store_true",
                    help="fail when a .pic's drafted blocks differ from what the painter draws")
    args = ap.parse_args(argv)
    if args.check:
        stale = []
        for style, files in FILES.items():
            rows, shade = STYLES[style]()
            for f in files:
                path = os.path.join(SCREENS, f)
                text = open(path, encoding="utf-8").read()
                if fill_in(text, rows, shade) != text:
                    stale.append(f)
        if stale:
            print("drafted blocks differ from tools/art/letters.py:", ", ".join(stale))
            return 1
        print("drafted blocks are current")
        return 0
    if not args.style:
        ap.error("a style or --check")
    rows, shade = STYLES[args.style]()
    targets = [args.into] if args.into else []
    for path in targets:
        text = open(path, encoding="utf-8").read()
        open(path, "w", encoding="utf-8").write(fill_in(text, rows, shade))
    if not targets:
        print("\n".join(rows))
        print("--")
        print("\n".join(shade))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
