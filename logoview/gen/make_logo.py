#!/usr/bin/env python3
"""Draws zenth.v, the logo that logoview shows: a 768-byte palette (256
entries of 6-bit red, green, blue) followed by 320 x 200 pixels, top row first.

logoview rotates the colour table by one entry per pass of its loop: after
pass n, entry k (1..253) holds file colour 2 + ((k - 2 + n) mod 253), entry
254 the same as entry 1, entry 255 file colour 0, and entry 0 never changes.
So the picture is planned on a ring of 253 colours R[0..252], where file
entry 2 + q holds R[q], file entry 1 holds R[252] (it stands where R[252]
will be after every pass) and entry 254 is a second name for entry 1.
A pixel drawn at ring position q shows R[(q + n) mod 253] after pass n: the
colours move towards lower positions, so the fills are laid out with the
position growing downwards and the colours flow upwards.

The ring rises slowly from night blue through violet, rose and gold to
white, then falls sharply through ice blue back to the dark: one bright
edge, like a chrome horizon, sweeps up the letters as the colours flow.
Because the ring has a single rise, a band a few steps ahead on the ring
is brighter than its neighbours in nearly every phase (the letters' rim of
light along their upper left edges), and the colour half a ring away
contrasts with it in nearly every phase (the inner row of the outline round
every letter; its outer row, further along the ring, shows where the inner
one meets the dark).

Colour 0 (black) and colour 255 (black in the file, and file colour 0 once
the loop runs) never change: the letters' sides towards the lower right,
solid in the shade whatever the phase, the moat that keeps the raster bars
of the background away from the logo, the gaps between the bars and the
field behind the signature.

Usage: make_logo.py OUT.v [--preview OUT.ppm [--pass N] [--scale S]]
Deterministic: the only randomness is a generator with a fixed seed.
"""

import math
import random
import sys

W, H = 320, 200
PAGE_BYTES = W * H  # a screen page, as the platform's pc::kPageBytes
PALETTE_BYTES = 256 * 3  # a palette block, as pc::kPaletteBytes
ASPECT = 1.2  # a pixel is 1.2 times taller than wide on the 4:3 screen
RING = 253
HALF = RING // 2 + 1  # half a ring away: the contrasting colour
RIM = 18              # the rim of light: a little ahead on the rise
SIGN = 200            # where the signature starts on the ring
# The outline's outer row, this far along the ring from its inner one: the
# ring is dark over about a quarter of its length, and no two colours this
# far apart are both in that stretch, so at every phase one of the two rows
# stands out from the black round the letters.
OUTER = 110

# -- the palette ------------------------------------------------------------

# Key colours around the ring (position, (r, g, b) in 0..63): a slow rise
# over 235 steps, eased between the keys, and a fall over the last 18,
# straight from key to key so that no step is larger than it must be.
RING_KEYS = [
    (0, (2, 2, 12)),
    (36, (10, 8, 38)),
    (76, (28, 10, 50)),
    (112, (48, 14, 46)),
    (146, (61, 30, 32)),
    (174, (63, 46, 14)),
    (204, (63, 60, 36)),
    (235, (63, 63, 60)),
    (244, (36, 50, 63)),
    (253, (2, 2, 12)),
]
FALL = 235  # where the fall begins


def smooth(t):
    return t * t * (3 - 2 * t)


def ring_colours():
    out = []
    for q in range(RING):
        for (p0, c0), (p1, c1) in zip(RING_KEYS, RING_KEYS[1:]):
            if p0 <= q < p1:
                t = (q - p0) / (p1 - p0)
                if p0 < FALL:
                    t = smooth(t)
                out.append(tuple(round(a + (b - a) * t) for a, b in zip(c0, c1)))
                break
    return out


def file_palette():
    ring = ring_colours()
    pal = [(0, 0, 0)] * 256
    for q in range(RING):
        pal[2 + q] = ring[q]
    pal[1] = ring[RING - 1]
    pal[255] = (0, 0, 0)
    return pal


def entry_for(q, x, y):
    """The colour number that draws ring position q at pixel (x, y)."""
    q %= RING
    if q == RING - 1:
        return 254 if (x + y) & 1 else 1  # the two names of R[252]
    return 2 + q


# -- shapes -------------------------------------------------------------------

def chamfer(poly, cut):
    """Cuts every convex corner of a clockwise polygon (y down) by `cut`."""
    out = []
    n = len(poly)
    for i in range(n):
        px, py = poly[i - 1]
        cx, cy = poly[i]
        nx, ny = poly[(i + 1) % n]
        cross = (cx - px) * (ny - cy) - (cy - py) * (nx - cx)
        if cross <= 0:
            out.append((cx, cy))
            continue
        for ox, oy in ((px, py), (nx, ny)):
            d = math.hypot(ox - cx, oy - cy)
            t = min(cut, d / 2.5) / d
            out.append((cx + (ox - cx) * t, cy + (oy - cy) * t))
        # keep the order: the point towards the previous vertex first
    return out


def glyphs(w, h, t):
    """The letters Z, E, N, T, H as clockwise polygons in a w x h box, with
    strokes t wide (the diagonals a little wider across, so that they are as
    heavy as the stems measured square to the stroke)."""
    m = h / 2
    bar = t * 0.9
    d = t * 1.4
    z = [(0, 0), (w, 0), (w, t), (d, h - t), (w, h - t), (w, h), (0, h),
         (0, h - t), (w - d, t), (0, t)]
    e = [(0, 0), (w, 0), (w, t), (t, t), (t, m - bar / 2), (w - 6, m - bar / 2),
         (w - 6, m + bar / 2), (t, m + bar / 2), (t, h - t), (w, h - t), (w, h), (0, h)]
    # The N's diagonal meets the stems where its width across comes out as
    # the stems' own, however wide the letter.
    f = (w - 2 * t - 2) / (w - 2 * t - 2 + t - 2)
    n = [(0, 0), (t + 2, 0), (w - t, h * f), (w - t, 0), (w, 0), (w, h),
         (w - t - 2, h), (t, h * (1 - f)), (t, h), (0, h)]
    tt = [(0, 0), (w, 0), (w, t), (w / 2 + t / 2, t), (w / 2 + t / 2, h),
          (w / 2 - t / 2, h), (w / 2 - t / 2, t), (0, t)]
    hh = [(0, 0), (t, 0), (t, m - bar / 2), (w - t, m - bar / 2), (w - t, 0), (w, 0),
          (w, h), (w - t, h), (w - t, m + bar / 2), (t, m + bar / 2), (t, h), (0, h)]
    return [z, e, n, tt, hh]


def inside(poly, x, y):
    hit = False
    n = len(poly)
    for i in range(n):
        x0, y0 = poly[i - 1]
        x1, y1 = poly[i]
        if (y0 > y) != (y1 > y):
            if x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
                hit = not hit
    return hit


SAMPLES = [((i + 0.5) / 4, (j + 0.5) / 4) for j in range(4) for i in range(4)]


def raster(polys):
    """Coverage of the polygons (display units) at each pixel, 0..16 of a
    4 x 4 grid of samples: fine enough that a sheared edge steps evenly."""
    cov = [[0] * W for _ in range(H)]
    boxes = []
    for p in polys:
        xs = [a for a, _ in p]
        ys = [b for _, b in p]
        boxes.append((min(xs), max(xs), min(ys), max(ys), p))
    for y in range(H):
        for x in range(W):
            c = 0
            for sx, sy in SAMPLES:
                dx, dy = x + sx, (y + sy) * ASPECT
                for x0, x1, y0, y1, p in boxes:
                    if x0 <= dx <= x1 and y0 <= dy <= y1 and inside(p, dx, dy):
                        c += 1
                        break
            cov[y][x] = c
    return cov


def distance(mask):
    """Distance in display units from each pixel to the mask (two-pass chamfer)."""
    big = 1e9
    d = [[0.0 if mask[y][x] else big for x in range(W)] for y in range(H)]
    diag = math.hypot(1, ASPECT)
    fwd = ((-1, 0, 1.0), (0, -1, ASPECT), (-1, -1, diag), (1, -1, diag))
    for y in range(H):
        row = d[y]
        for x in range(W):
            v = row[x]
            for dx, dy, w in fwd:
                xx, yy = x + dx, y + dy
                if 0 <= xx < W and yy >= 0 and d[yy][xx] + w < v:
                    v = d[yy][xx] + w
            row[x] = v
    for y in range(H - 1, -1, -1):
        row = d[y]
        for x in range(W - 1, -1, -1):
            v = row[x]
            for dx, dy, w in fwd:
                xx, yy = x - dx, y - dy
                if 0 <= xx < W and yy < H and d[yy][xx] + w < v:
                    v = d[yy][xx] + w
            row[x] = v
    return d


def near_distance(mask, reach):
    """Euclidean distance in display units from each pixel to the nearest
    pixel of the mask, looked up within `reach` pixels (beyond: reach + 1).
    The chamfer distance is too coarse for the outline: its ring would
    widen and narrow with the direction of the edge."""
    far = reach + 1.0
    d = [[0.0 if mask[y][x] else far for x in range(W)] for y in range(H)]
    offsets = sorted(((math.hypot(i, j * ASPECT), i, j) for i in range(-reach, reach + 1)
                      for j in range(-reach, reach + 1) if (i or j)), key=lambda t: t[0])
    offsets = [o for o in offsets if o[0] <= reach]
    for y in range(H):
        for x in range(W):
            if mask[y][x]:
                continue
            for r, i, j in offsets:
                xx, yy = x + i, y + j
                if 0 <= xx < W and 0 <= yy < H and mask[yy][xx]:
                    d[y][x] = r
                    break
    return d


def shift(mask, dx, dy):
    out = [[False] * W for _ in range(H)]
    for y in range(H):
        for x in range(W):
            xx, yy = x - dx, y - dy
            if 0 <= xx < W and 0 <= yy < H and mask[yy][xx]:
                out[y][x] = True
    return out


BAYER4 = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


# -- a small font for the signature --------------------------------------------

SIG_FONT = {
    "m": ["     ", "     ", "## # ", "# # #", "# # #", "# # #", "#   #"],
    "n": ["    ", "    ", "### ", "#  #", "#  #", "#  #", "#  #"],
    "e": ["    ", "    ", " ## ", "#  #", "####", "#   ", " ###"],
    "o": ["    ", "    ", " ## ", "#  #", "#  #", "#  #", " ## "],
    "i": ["#", " ", "#", "#", "#", "#", "#"],
    "c": ["   ", "   ", " ##", "#  ", "#  ", "#  ", " ##"],
    "/": ["    #", "   # ", "   # ", "  #  ", " #   ", " #   ", "#    "],
    "z": ["    ", "    ", "####", "  # ", " #  ", "#   ", "####"],
    "t": [" #  ", " #  ", "### ", " #  ", " #  ", " #  ", "  ##"],
    "h": ["#   ", "#   ", "### ", "#  #", "#  #", "#  #", "#  #"],
    " ": ["  ", "  ", "  ", "  ", "  ", "  ", "  "],
    "'": ["#", "#", " ", " ", " ", " ", " "],
    "9": [" ## ", "#  #", "#  #", " ###", "   #", "   #", " ## "],
    "5": ["####", "#   ", "### ", "   #", "   #", "#  #", " ## "],
}


def text_mask(text, x0, y0):
    pts = []
    x = x0
    for ch in text:
        rows = SIG_FONT[ch]
        for j, row in enumerate(rows):
            for i, c in enumerate(row):
                if c == "#":
                    pts.append((x + i, y0 + j))
        x += len(rows[0]) + 1
    return pts, x - x0 - 1


# -- the picture -----------------------------------------------------------------

def draw():
    rnd = random.Random(1995)
    pix = [[0] * W for _ in range(H)]

    # Letters: boxes of 48 x 96 display units, sheared to lean right, set
    # so that the whole logo with its sides and outline is centred above
    # the signature.
    # The N is a little wider than the rest, so that its counters beside
    # the diagonal open as wide as the E's and the H's.
    widths = [48, 48, 58, 48, 48]
    lh, stroke, gap = 96, 14, 7
    top = 64
    shear = 0.2
    depth = 6
    total = sum(widths) + 4 * gap + lh * shear + depth
    left = (W - total) / 2 + lh * shear
    letters = []
    for i, lw in enumerate(widths):
        g = chamfer(glyphs(lw, lh, stroke)[i], 6)
        ox = left + sum(widths[:i]) + i * gap
        poly = [(ox + x - (y - lh / 2) * shear - lh * shear / 2, top + y) for x, y in g]
        cov = raster([poly])
        letters.append([[c >= 8 for c in row] for row in cov])

    # Each letter: its face, its sides towards the lower right (solid, in
    # the shade: black), and an outline round both in the ring colour half
    # a ring from the face. They are laid from left to right, so that every
    # letter stands in front of the sides of the one before it, parted from
    # it by its own outline.
    body = [[False] * W for _ in range(H)]
    solid = [[False] * W for _ in range(H)]
    layer = [[-1] * W for _ in range(H)]   # which letter a pixel belongs to
    kind = [[0] * W for _ in range(H)]     # 1 face, 2 side, 3 and 4 outline rows
    for i, face in enumerate(letters):
        sides = [[False] * W for _ in range(H)]
        for d in range(1, depth + 1):
            m = shift(face, d, d)
            for y in range(H):
                for x in range(W):
                    if m[y][x]:
                        sides[y][x] = True
        whole = [[face[y][x] or sides[y][x] for x in range(W)] for y in range(H)]
        near = near_distance(whole, 4)
        for y in range(H):
            for x in range(W):
                if face[y][x]:
                    k = 1
                elif sides[y][x]:
                    k = 2
                elif near[y][x] <= 1.5:
                    k = 3
                elif near[y][x] <= 2.9:
                    k = 4
                else:
                    continue
                layer[y][x], kind[y][x] = i, k
    for y in range(H):
        for x in range(W):
            body[y][x] = kind[y][x] == 1
            solid[y][x] = kind[y][x] in (1, 2)
    dist = distance([[kind[y][x] > 0 for x in range(W)] for y in range(H)])

    def face_q(x, y):
        # Bands across the letters, rising, with a slight tilt.
        return 70 + (y - top / ASPECT) * 2.3 - x * 0.22

    def same_face(x, y):
        return 0 <= x < W and 0 <= y < H and kind[y][x] == 1

    cx, cy = W / 2, (top + lh / 2) / ASPECT
    for y in range(H):
        for x in range(W):
            k = kind[y][x]
            if k == 1:
                q = face_q(x, y)
                # the light comes from the upper left: a rim of light along
                # the face's upper left edge
                if not (same_face(x - 1, y) and same_face(x, y - 1) and same_face(x - 2, y - 1)
                        and same_face(x - 1, y - 2)):
                    q += RIM
                pix[y][x] = entry_for(int(q), x, y)
            elif k == 2:
                pix[y][x] = 0
            elif k == 3:
                pix[y][x] = entry_for(int(face_q(x, y) + HALF), x, y)
            elif k == 4:
                pix[y][x] = entry_for(int(face_q(x, y) + HALF + OUTER), x, y)
            else:
                # Background: straight raster bars on every other row,
                # rising faster than the letters' bands, each one run that
                # ends short of the corners on an oval, with a dark moat
                # kept round the logo.
                dx = x - cx
                q = y * 1.25 + 3 * math.sin(x / 29.0)
                ry = (y - cy) / (H * 0.62)
                half = W * 0.56 * math.sqrt(max(0.0, 1 - ry * ry))
                row_on = (y & 1) if abs(ry) < 0.6 else (y & 3) == 1
                on = row_on and abs(dx) < half and dist[y][x] > 9.0
                if on and abs(dx) > half - 6 and (x + (y >> 1)) % 2:
                    on = False  # the bar's end frays into dots
                pix[y][x] = entry_for(int(q), x, y) if on else 0

    # Pieces of a bar shorter than 8 pixels would read as stray bits: they
    # go. So do the pieces the moat cuts out between two letters (both ends
    # on the moat), which would float over the gaps as loose stubs.
    def on_moat(x, y):
        return 0 <= x < W and not kind[y][x] and dist[y][x] <= 9.0

    for y in range(H):
        x = 0
        while x < W:
            if kind[y][x] or pix[y][x] == 0:
                x += 1
                continue
            end = x
            while end < W and pix[y][end] != 0 and not kind[y][end]:
                end += 1
            frayed = x > 0 and end < W and (pix[y][x - 1] or pix[y][end])
            cut_out = on_moat(x - 1, y) and on_moat(end, y) and end - x < 48
            if (end - x < 8 and not frayed) or cut_out:
                for x0 in range(x, end):
                    pix[y][x0] = 0
            x = end

    # The signature, bottom right, at twice the font's size, in one band of
    # the ring that runs slowly across it (so it flows with the logo and
    # never flickers), with a shadow a pixel down and right in the colour
    # half a ring away: whatever the phase, the letters or their shadow
    # stand out. The black field behind it has a rounded corner, and the
    # bars fray into dots along its edge as they do at the oval's ends.
    pts, width = text_mask("mnm/zenth", 0, 0)
    sx, sy = W - 2 * width - 10, H - 2 * 7 - 9
    fx0, fy0, fx1, radius = sx - 6, sy - 5, W, 10.0

    def field_distance(x, y):
        # Display units outside the field (negative inside).
        cx = max(fx0 + radius - x, 0.0)
        cy = max((fy0 - y) * ASPECT + radius, 0.0)
        if x < fx0 + radius and y * ASPECT < fy0 * ASPECT + radius:
            return math.hypot(cx, cy) - radius
        return max(fx0 - x, (fy0 - y) * ASPECT)

    for y in range(max(0, fy0 - 8), H):
        for x in range(max(0, fx0 - 8), fx1):
            if kind[y][x]:
                continue
            d = field_distance(x, y)
            if d <= 0 or (d < 5 and (x + (y >> 1)) % 2):
                pix[y][x] = 0
    letter = set()
    for px, py in pts:
        for ox, oy in ((0, 0), (1, 0), (0, 1), (1, 1)):
            letter.add((sx + 2 * px + ox, sy + 2 * py + oy))
    for x, y in letter:
        pix[y][x] = entry_for(int(SIGN + (x - sx) * 0.25), x, y)
    for x, y in letter:
        if (x + 1, y + 1) not in letter and y + 1 < H and x + 1 < W:
            pix[y + 1][x + 1] = entry_for(int(SIGN + (x - sx) * 0.25 + HALF), x + 1, y + 1)

    # Make sure every colour of the ring is somewhere, so that every step
    # of the flow changes the picture: a colour the drawing missed takes
    # the place of a pixel drawn with its neighbour on the ring, which
    # looks the same.
    def ring_pos(v):
        return RING - 1 if v in (1, 254) else v - 2

    count = [0] * 256
    where = {}
    for y in range(H):
        for x in range(W):
            v = pix[y][x]
            count[v] += 1
            where.setdefault(v, []).append((x, y))
    missing = [e for e in list(range(2, 254)) + [1, 254] if count[e] == 0]
    for e in missing:
        q = ring_pos(e)
        for step in range(1, RING):
            donors = [v for v in (2 + (q + step) % RING, 2 + (q - step) % RING) if count[v] > 1]
            if donors:
                v = donors[0]
                x, y = where[v][rnd.randrange(len(where[v]))]
                while pix[y][x] != v:
                    x, y = where[v][rnd.randrange(len(where[v]))]
                pix[y][x] = e
                count[v] -= 1
                count[e] += 1
                break
    return pix


def write_logo(path, pal, pix):
    data = bytearray()
    for r, g, b in pal:
        data += bytes((r, g, b))
    for row in pix:
        data += bytes(row)
    assert len(data) == PALETTE_BYTES + PAGE_BYTES
    with open(path, "wb") as f:
        f.write(data)


def palette_after(pal, n):
    """The DAC after n passes of the colour loop (n = 0: as loaded)."""
    if n == 0:
        return list(pal)
    out = list(pal)
    for k in range(1, 254):
        out[k] = pal[2 + (k - 1 + n - 1) % RING]
    out[254] = out[1]
    out[255] = pal[0]
    return out


def write_preview(path, pal, pix, n, scale):
    dac = palette_after(pal, n)
    sy = round(scale * ASPECT)
    with open(path, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (W * scale, H * sy))
        for row in pix:
            line = bytearray()
            for v in row:
                r, g, b = dac[v]
                line += bytes(((r << 2) | (r >> 4), (g << 2) | (g >> 4), (b << 2) | (b >> 4))) * scale
            f.write(bytes(line) * sy)


def main(argv):
    if not argv:
        sys.exit(__doc__)
    out = argv[0]
    preview, n, scale = None, 0, 1
    args = argv[1:]
    while args:
        opt = args.pop(0)
        if opt == "--preview":
            preview = args.pop(0)
        elif opt == "--pass":
            n = int(args.pop(0))
        elif opt == "--scale":
            scale = int(args.pop(0))
        else:
            sys.exit("unknown option " + opt)
    pal = file_palette()
    pix = draw()
    write_logo(out, pal, pix)
    if preview:
        write_preview(preview, pal, pix, n, scale)


if __name__ == "__main__":
    main(sys.argv[1:])
