#!/usr/bin/env python3
"""ansicut: turns ZENTHAPP's picture sources into screen scripts.

A screen script is a list of chunks of at most 75 bytes, each printed
followed by CR LF, laid out so that the line ends never disturb the picture
(see zenthapp/console.h). This tool reads a picture in a form a person can
edit, converts it to cells of code page 437, and cuts the cells into chunks:

  * a new row is reached by ESC[row;1H; every row between the first and the
    last gets its position, so an empty row shows as two positions in a row;
  * runs of empty cells (a blank on black) inside a row become ESC[nC
    (n at most 49), empty cells at a row's end are not written at all;
  * SGR sequences only where the colour changes, with the codes 0, 1, 30-37
    and 40-47 (ANSI colour order), the shortest change from the driver's
    current state;
  * a chunk whose row goes on in the next one ends with ESC[s, and the next
    begins with ESC[u; a chunk followed by a row position ends without it;
  * no escape sequence is split; no CR, LF or 0xFF inside a chunk;
  * a full screen's first chunk begins with ESC[40m ESC[2J; the last chunk
    of every picture ends with ESC[0m.

Picture source (*.pic, UTF-8; glyphs are mapped to code page 437):

  # comment                 a line starting with '#' (outside blocks)
  name kTitle               C++ name of the script in zenth::screens
  chunks 25                 wanted chunk count: the cutter lowers its chunk
                            limit from 75 until the count is met (error if
                            the picture is too dense for it)
  after 1                   empty lines printed after it (raw preview only)
  clear                     full screen: begins with ESC[40m ESC[2J
  setting BoardName BoardName "neon harbour"
                            a build-time setting: its C++ name in
                            zenth::screens, then the name it is spliced into
                            text rows by ({BoardName}); --set BoardName=...
                            overrides the value
  pixels ROW [# note]       a bitmap, two pixel rows per screen row from ROW
  ...                       one letter per pixel naming its colour (below);
  end                       '.' or ' ' is no pixel (black). Converted to half
                            blocks: a cell's two pixels must include one of
                            the 8 background colours unless they are equal.
  shade ROW                 cell rows from ROW: '1' '2' '3' put the shades
  ...                       0xB0 0xB1 0xB2 on the cell, mixing its two
  end                       pixels' colours (one must be k..w); a cell of
                            one colour gets it on black. '4' '5' '6' are
                            the same shades drawn the other way round: the
                            lower pixel's colour as the dots on the upper
                            one's (which must be k..w), for a ramp that
                            fades downwards into a background colour.
  text ROW [under]          cell rows from ROW, laid over the pixels (with
                            "under": only where there are no pixels):
  t:TEXT                    the row's glyphs from column 1 (a new row each)
  f:LETTERS                 foreground per column, the last letter repeating
                            to the row's end; ' ' or '.' is light grey
  b:LETTERS                 background per column; ' ' or '.' is black
  end                       A blank on black is an empty cell: pixels
                            below it show through.

Colour letters: k black, b blue, g green, c cyan, r red, m magenta,
y brown, w light grey, K dark grey, B light blue, G light green,
C light cyan, R light red, M light magenta, Y yellow, W white.

Pause animation source (*.steps): the prompt is drawn relative to the
cursor, so it is described as writes on one row, each after a wait made of
redundant ESC[s (one delay unit each, at most 10 in a row within a chunk):

  name kPausePrompt
  prints 93                 wanted chunk prints and distinct chunks: break
  distinct 81               points are moved from the greedy cut until met
  origin 37                 the first write's column (ESC[0B ESC[255D ESC[nC)
  sgr 1;34                  colour change before the next write
  put COL TEXT [wait=N]     TEXT's characters at COL, COL+1...; wait N
                            (default 10) before the first, 10 before the rest
  idle COL[:N] ...          blanks at these columns, each after a wait of N
  final N                   the wait after the last write

Usage:
  ansicut.py SOURCE --cpp OUT.cpp [--set NAME=VALUE ...]
  ansicut.py SOURCE --raw OUT.ans   (chunks and CR LF, for previews)
  ansicut.py SOURCE --stats
"""
import argparse
import sys

ESC = "\x1b"
MAX_CHUNK = 75
MAX_FORWARD = 49
COLS = 80

LETTERS = "kbgcrmywKBGCRMYW"
COLOUR_OF = {ch: i for i, ch in enumerate(LETTERS)}
# PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to
# the ANSI order the SGR codes use.
PC_TO_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]


class CutError(Exception):
    pass


def encode(text, where):
    try:
        return text.encode("cp437")
    except UnicodeEncodeError as e:
        raise CutError(f"{where}: {text[e.start]!r} is not in code page 437")


# ---------------------------------------------------------------- colours

class Sgr:
    """The driver's rendition: intensity, ANSI foreground and background."""

    def __init__(self):
        self.bold, self.fg, self.bg = False, 7, 0

    def copy(self):
        s = Sgr()
        s.bold, s.fg, s.bg = self.bold, self.fg, self.bg
        return s

    def fg_pc(self):
        return PC_TO_ANSI.index(self.fg) + (8 if self.bold else 0)

    def change(self, fg, bg):
        """Bytes that select PC colour fg (0-15) on bg (0-7, None keeps it),
        shortest form; b'' when nothing changes. Updates the state."""
        want_bold = fg >= 8
        want_fg = PC_TO_ANSI[fg & 7]
        want_bg = self.bg if bg is None else PC_TO_ANSI[bg]
        codes = []
        if self.bold and not want_bold:
            codes.append("0")
            self.bold, self.fg, self.bg = False, 7, 0
        if want_bold and not self.bold:
            codes.append("1")
        if want_fg != self.fg:
            codes.append(str(30 + want_fg))
        if want_bg != self.bg:
            codes.append(str(40 + want_bg))
        self.bold, self.fg, self.bg = want_bold, want_fg, want_bg
        if not codes:
            return b""
        return f"{ESC}[{';'.join(codes)}m".encode()


# ---------------------------------------------------------------- cells

class Cell:
    """One screen cell as a set of looks that are the same to the eye:
    (glyph, foreground, background) with None for "whatever is current"."""

    def __init__(self, options):
        self.options = options


def pixel_cell(top, bottom, where):
    if top is None and bottom is None:
        return None
    t = 0 if top is None else top
    b = 0 if bottom is None else bottom
    if t == b:
        opts = [(0xDB, t, None)]
        if t < 8:
            opts.append((0x20, None, t))
        return Cell(opts)
    opts = []
    if b < 8:
        opts.append((0xDF, t, b))
    if t < 8:
        opts.append((0xDC, b, t))
    if not opts:
        raise CutError(f"{where}: pixels {LETTERS[t]}/{LETTERS[b]}: "
                       "one of a cell's two colours must be a background (k..w)")
    return Cell(opts)


def layer(letters, i, default):
    """Colour letter of column i+1: the last letter repeats to the row's
    end; a blank or '.' is the default colour."""
    if not letters:
        return default
    letter = letters[min(i, len(letters) - 1)]
    return default if letter in " ." else letter


def parse_colour(letter, where, allow_empty):
    if letter in ". " and allow_empty:
        return None
    if letter not in COLOUR_OF:
        raise CutError(f"{where}: {letter!r} is not a colour letter")
    return COLOUR_OF[letter]


class Picture:
    def __init__(self):
        self.name = None
        self.chunks = None
        self.after = 0
        self.clear = False
        self.settings = []  # (cxx name, key, value)
        self.pixels = {}    # (row, col) -> [top, bottom]
        self.shades = {}    # (row, col) -> glyph
        self.texts = {}     # row -> (glyph bytes, fg letters, bg letters, line)

    def cells(self):
        grid = {}
        for (row, col), (top, bottom) in self.pixels.items():
            where = f"pixels row {row} column {col}"
            cell = pixel_cell(top, bottom, where)
            if (row, col) in self.shades:
                t = 0 if top is None else top
                b = 0 if bottom is None else bottom
                glyph, swapped = self.shades[(row, col)]
                if swapped:
                    if t >= 8:
                        raise CutError(f"{where}: a reversed shade needs the upper pixel in k..w")
                    fg, bg = b, t
                elif t == b:
                    fg, bg = t, 0
                elif b < 8:
                    fg, bg = t, b
                elif t < 8:
                    fg, bg = b, t
                else:
                    raise CutError(f"{where}: a shade mixes a colour with one of k..w")
                cell = Cell([(glyph, fg, bg)])
            if cell is not None:
                grid[(row, col)] = cell
        for row, (glyphs, fgs, bgs, line, under) in self.texts.items():
            if len(glyphs) > COLS:
                raise CutError(f"line {line}: row {row} is {len(glyphs)} columns, "
                               f"past column {COLS}")
            for i, g in enumerate(glyphs):
                where = f"line {line} column {i + 1}"
                fg = parse_colour(layer(fgs, i, "w"), where, False)
                bg = parse_colour(layer(bgs, i, "k"), where, False)
                if bg >= 8:
                    raise CutError(f"{where}: background must be one of k..w")
                if g == 0x20 and bg == 0:
                    continue  # an empty cell: the pixels below show
                if under and (row, i + 1) in grid:
                    continue
                else:
                    grid[(row, i + 1)] = Cell([(g, fg, bg)])
        return grid


def parse_picture(text, overrides):
    pic = Picture()
    lines = text.split("\n")
    i = 0
    values = {}

    def block(start):
        j = start
        body = []
        while j < len(lines) and lines[j].rstrip() != "end":
            body.append((j + 1, lines[j].rstrip("\r")))
            j += 1
        if j == len(lines):
            raise CutError(f"line {start}: block without 'end'")
        return body, j + 1

    while i < len(lines):
        raw = lines[i].rstrip()
        i += 1
        if not raw or raw.startswith("#"):
            continue
        word, _, rest = raw.partition(" ")
        if word != "setting":
            rest = rest.split("#", 1)[0]  # a note after a directive
        rest = rest.strip()
        if word == "name":
            pic.name = rest
        elif word == "chunks":
            pic.chunks = int(rest)
        elif word == "after":
            pic.after = int(rest)
        elif word == "clear":
            pic.clear = True
        elif word == "setting":
            cxx, key, value = rest.split(" ", 2)
            value = value.strip()
            if not (value.startswith('"') and value.endswith('"')):
                raise CutError(f"line {i}: setting value must be quoted")
            value = overrides.get(key, value[1:-1])
            pic.settings.append((cxx, key, value))
            values[key] = value
        elif word == "pixels":
            top = int(rest)
            body, i = block(i)
            if len(body) % 2:
                raise CutError(f"line {i}: pixel block needs an even number of rows")
            for k, (ln, row_text) in enumerate(body):
                if len(row_text) > COLS:
                    raise CutError(f"line {ln}: pixel row longer than {COLS}")
                for c, letter in enumerate(row_text):
                    colour = parse_colour(letter, f"line {ln} column {c + 1}", True)
                    cell = pic.pixels.setdefault((top + k // 2, c + 1), [None, None])
                    cell[k % 2] = colour
        elif word == "shade":
            top = int(rest)
            body, i = block(i)
            for k, (ln, row_text) in enumerate(body):
                for c, letter in enumerate(row_text):
                    if letter in "123456":
                        n = int(letter)
                        pic.shades[(top + k, c + 1)] = (0xAF + (n - 1) % 3 + 1, n > 3)
                    elif letter not in ". ":
                        raise CutError(f"line {ln} column {c + 1}: shade must be 1-6 or '.'")
        elif word == "text":
            under = rest.endswith("under")
            row = int(rest.split()[0]) - 1
            body, i = block(i)
            for ln, row_text in body:
                kind, sep, content = row_text.partition(":")
                if not sep or kind not in ("t", "f", "b"):
                    if row_text.strip().startswith("#") or not row_text.strip():
                        continue
                    raise CutError(f"line {ln}: text rows start with t:, f: or b:")
                if kind == "t":
                    row += 1
                    for key, value in values.items():
                        content = content.replace("{" + key + "}", value)
                    pic.texts[row] = [encode(content, f"line {ln}"), "", "", ln, under]
                elif row not in pic.texts:
                    raise CutError(f"line {ln}: colours before any t: row")
                else:
                    pic.texts[row][1 if kind == "f" else 2] = content.rstrip()
        else:
            raise CutError(f"line {i}: unknown word {word!r}")
    if not pic.name:
        raise CutError("the picture has no name")
    return pic


# ---------------------------------------------------------------- tokens

def picture_tokens(pic, looks=None):
    """The picture as a list of (kind, bytes): kind 'pos' for a row's
    position, 'seq' for other escape sequences, 'ch' for one glyph. With a
    dict for looks, each drawn cell's (glyph, foreground, background) as
    the driver shows it goes there under (row, column)."""
    grid = pic.cells()
    for (row, col), cell in grid.items():
        if not 1 <= row <= 22:
            raise CutError(f"row {row}: pictures stay within rows 1-22")
    rows = sorted({r for r, _ in grid})
    toks = []
    if not rows:
        toks.append(("seq", f"{ESC}[0m".encode()))
        return toks
    first = 1 if pic.clear else rows[0]
    order = sorted(grid)
    look_at = dict(zip(order, choose_looks([grid[rc] for rc in order])))
    for row in range(first, rows[-1] + 1):
        if row != 1 or not pic.clear:
            toks.append(("pos", f"{ESC}[{row};1H".encode()))
        cols = sorted(c for r, c in grid if r == row)
        col = 1
        for c in cols:
            gap = c - col
            while gap > 0:
                step = min(gap, MAX_FORWARD)
                toks.append(("seq", f"{ESC}[{step}C".encode()))
                gap -= step
            glyph, code, fg, bg = look_at[(row, c)]
            if code:
                toks.append(("seq", code))
            if glyph in (0x0D, 0x0A, 0xFF, 0x1B):
                raise CutError(f"row {row} column {c}: byte {glyph:#x} cannot be printed")
            toks.append(("ch", bytes([glyph])))
            if looks is not None:
                looks[(row, c)] = (glyph, fg, bg)
            col = c + 1
    toks.append(("seq", f"{ESC}[0m".encode()))
    return toks


def choose_looks(cells):
    """Picks one look for every cell, in drawing order, so that the colour
    changes between them take the fewest bytes in all (the driver's state
    carries from cell to cell, so a look that costs more now may save more
    later). Returns (glyph, SGR bytes before it, the foreground and the
    background it shows in, as PC colours) per cell."""
    # best[state] = (bytes so far, previous state, look index) per cell
    start = Sgr()
    key = lambda s: (s.bold, s.fg, s.bg)
    layers = []
    frontier = {key(start): (0, None, None, start)}
    for cell in cells:
        nxt = {}
        for k, (cost, _, _, state) in frontier.items():
            for i, (glyph, fg, bg) in enumerate(cell.options):
                trial = state.copy()
                if fg is None:
                    # A blank shows only its background: keep the foreground.
                    fg = trial.fg_pc()
                code = trial.change(fg, bg)
                nk = key(trial)
                total = cost + len(code)
                if nk not in nxt or total < nxt[nk][0]:
                    nxt[nk] = (total, k, i, trial)
        layers.append(nxt)
        frontier = nxt
    # Walk back from the cheapest end state.
    k = min(frontier, key=lambda s: (frontier[s][0], s))
    picks = []
    for layer in reversed(layers):
        _, prev, i, _ = layer[k]
        picks.append(i)
        k = prev
    picks.reverse()
    out = []
    state = start
    for cell, i in zip(cells, picks):
        glyph, fg, bg = cell.options[i]
        if fg is None:
            fg = state.fg_pc()
        code = state.change(fg, bg)
        out.append((glyph, code, state.fg_pc(), PC_TO_ANSI.index(state.bg)))
    return out


def cut_picture(toks, limit, header, tight=None):
    """Greedy cut: as many tokens per chunk as fit in `limit` bytes (chunk
    number tight[0] in tight[1] bytes), keeping room for the ESC[s that a
    continued row needs."""
    save, restore = f"{ESC}[s".encode(), f"{ESC}[u".encode()
    chunks = []
    cur = bytearray(header)
    fresh = True  # nothing but the chunk's opening yet

    def reserve(k):
        return 0 if k >= len(toks) or toks[k][0] == "pos" else len(save)

    k = 0
    while k < len(toks):
        kind, data = toks[k]
        room = tight[1] if tight is not None and len(chunks) == tight[0] else limit
        if len(cur) + len(data) + reserve(k + 1) <= room:
            cur += data
            fresh = False
            k += 1
            continue
        if fresh:
            raise CutError(f"a limit of {limit} bytes cannot hold {data!r}")
        if reserve(k):
            cur += save
        chunks.append(bytes(cur))
        cur = bytearray(restore if reserve(k) else b"")
        fresh = True
    chunks.append(bytes(cur))
    return chunks


def cut_to_count(toks, header, wanted):
    """The greedy cut with the largest limit that gives `wanted` chunks; when
    the counts step over it, one chunk cut shorter moves the later break
    points and so fills the gap."""
    if wanted is None:
        return cut_picture(toks, MAX_CHUNK, header), MAX_CHUNK
    counts = []
    for limit in range(MAX_CHUNK, 24, -1):
        try:
            chunks = cut_picture(toks, limit, header)
        except CutError:
            break
        counts.append(len(chunks))
        if len(chunks) == wanted:
            return chunks, limit
        if len(chunks) > wanted:
            break
        if len(chunks) == wanted - 1:
            for i, chunk in enumerate(chunks):
                for room in range(len(chunk) - 1, len(chunk) - 12, -1):
                    try:
                        trial = cut_picture(toks, limit, header, (i, room))
                    except CutError:
                        break
                    if len(trial) == wanted:
                        return trial, limit
    raise CutError(f"cannot cut into {wanted} chunks (limits from 75 gave {counts})")


# ---------------------------------------------------------------- pause

class Steps:
    def __init__(self):
        self.name = None
        self.prints = None
        self.distinct = None
        self.origin = None
        self.writes = []  # (column, glyph byte, wait, sgr bytes or b"")
        self.final = 0


def parse_steps(text):
    st = Steps()
    pending = b""
    for n, raw in enumerate(text.split("\n"), 1):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        word, _, rest = line.partition(" ")
        if word == "name":
            st.name = rest.strip()
        elif word == "prints":
            st.prints = int(rest)
        elif word == "distinct":
            st.distinct = int(rest)
        elif word == "origin":
            st.origin = int(rest)
        elif word == "sgr":
            pending = f"{ESC}[{rest.strip()}m".encode()
        elif word == "put":
            parts = rest.split()
            col, glyphs = int(parts[0]), parts[1]
            wait = 10
            for extra in parts[2:]:
                if not extra.startswith("wait="):
                    raise CutError(f"line {n}: unknown {extra!r}")
                wait = int(extra[5:])
            for k, g in enumerate(encode(glyphs, f"line {n}")):
                st.writes.append((col + k, g, wait if k == 0 else 10, pending))
                pending = b""
        elif word == "idle":
            for item in rest.split():
                col, _, wait = item.partition(":")
                st.writes.append((int(col), 0x20, int(wait or 10), pending))
                pending = b""
        elif word == "final":
            st.final = int(rest)
        else:
            raise CutError(f"line {n}: unknown word {word!r}")
    if not st.name or st.origin is None or not st.writes:
        raise CutError("steps need a name, an origin and writes")
    if st.writes[0][0] != st.origin:
        raise CutError("the first write must be at the origin column")
    return st


def steps_tokens(st):
    """Tokens ('s' save, 'g' colour, 'm' move to column, 'c' glyph): for each
    write its colour, its wait, the move to its column, then the glyph."""
    toks = []
    for col, glyph, wait, sgr in st.writes:
        if sgr:
            toks.append(("g", sgr))
        toks += [("s", None)] * wait
        toks.append(("m", col))
        toks.append(("c", glyph))
    toks += [("s", None)] * st.final
    return toks


def cut_steps(st, toks, breaks):
    """Chunks for the given break points (token indices that start a chunk);
    None when a chunk would break a rule."""
    first = f"{ESC}[0B{ESC}[255D{ESC}[{st.origin - 1}C".encode()
    chunks = []
    cur = bytearray(first)
    col = st.origin
    run = 0
    bset = set(breaks)
    for k, (kind, data) in enumerate(toks):
        if k in bset:
            if not 35 <= col <= 47:
                return None
            chunks.append(bytes(cur))
            cur = bytearray(f"{ESC}[A{ESC}[{col - 1}C".encode())
            run = 0
        if kind == "s":
            run += 1
            if run > 10:
                return None
            cur += f"{ESC}[s".encode()
        elif kind == "g":
            cur += data
            run = 0
        elif kind == "m":
            d = data - col
            if d > 0:
                cur += f"{ESC}[{d}C".encode()
            elif d < 0:
                if -d > 9:
                    return None
                cur += f"{ESC}[{-d}D".encode()
            if d:
                run = 0
            col = data
        else:
            cur.append(data)
            col += 1
            run = 0
        if len(cur) > MAX_CHUNK:
            return None
    chunks.append(bytes(cur))
    chunks.append(f"{ESC}[A{ESC}[{col - 1}C{ESC}[0m".encode())
    return chunks


def greedy_breaks(st, toks, limit):
    """Break points of the greedy cut: each chunk takes tokens while they fit
    in `limit` bytes and no run of saves passes 10."""
    breaks = []
    size = len(f"{ESC}[0B{ESC}[255D{ESC}[{st.origin - 1}C")
    col, run = st.origin, 0
    for k, (kind, data) in enumerate(toks):
        if kind == "s":
            cost, ncol = 3, col
        elif kind == "g":
            cost, ncol = len(data), col
        elif kind == "m":
            d = data - col
            cost, ncol = (0 if d == 0 else len(f"{ESC}[{abs(d)}C")), data
        else:
            cost, ncol = 1, col + 1
        if size + cost > limit or (kind == "s" and run == 10):
            breaks.append(k)
            size = len(f"{ESC}[A{ESC}[{col - 1}C")
            run = 0
        size += cost
        if kind == "s":
            run += 1
        elif cost:
            run = 0
        col = ncol
    return breaks


def cut_pause(st):
    toks = steps_tokens(st)
    best = None
    for limit in range(MAX_CHUNK, 50, -1):
        breaks = greedy_breaks(st, toks, limit)
        chunks = cut_steps(st, toks, breaks)
        if chunks is not None and (st.prints is None or len(chunks) == st.prints):
            best = breaks
            break
    if best is None:
        raise CutError(f"no greedy cut gives {st.prints} chunk prints")
    breaks = best
    chunks = cut_steps(st, toks, breaks)
    if st.distinct is None:
        return chunks
    # Move single break points until the count of distinct chunks is met.
    # Deterministic: candidates are tried in a fixed order.
    def score(cs):
        return abs(len(set(cs)) - st.distinct)

    current = score(chunks)
    improved = True
    while current and improved:
        improved = False
        for i in range(len(breaks)):
            for delta in (-1, 1, -2, 2, -3, 3, -4, 4, -5, 5, -6, 6):
                trial = breaks[:]
                trial[i] += delta
                if (i and trial[i] <= trial[i - 1]) or (
                        i + 1 < len(trial) and trial[i] >= trial[i + 1]):
                    continue
                cs = cut_steps(st, toks, trial)
                if cs is None or len(cs) != st.prints:
                    continue
                s = score(cs)
                if s < current:
                    breaks, chunks, current, improved = trial, cs, s, True
                    break
            if not current:
                break
    if current:
        raise CutError(f"no cut found with {st.distinct} distinct chunks "
                       f"(closest: {len(set(chunks))})")
    return chunks


# ---------------------------------------------------------------- output

def check_chunks(chunks):
    for n, c in enumerate(chunks):
        if len(c) > MAX_CHUNK:
            raise CutError(f"chunk {n} is {len(c)} bytes")
        for bad in (b"\r", b"\n", b"\xff"):
            if bad in c:
                raise CutError(f"chunk {n} holds {bad!r}")


def cxx_literal(data):
    out = ['"']
    for b in data:
        if b in (0x22, 0x5C):
            out.append("\\" + chr(b))
        elif 0x20 <= b < 0x7F and b != 0x3F:
            out.append(chr(b))
        else:
            out.append(f"\\{b:03o}")
    out.append('"')
    return "".join(out)


def write_cpp(path, source, name, chunks, settings):
    distinct = []
    index = {}
    for c in chunks:
        if c not in index:
            index[c] = len(distinct)
            distinct.append(c)
    lines = [
        f"// Generated by tools/ansicut.py from {source}; edit the source, not this file.",
        '#include "zenthapp/screens/screens.h"',
        "",
        "namespace zenth::screens {",
        "namespace {",
        "",
    ]
    for n, c in enumerate(distinct):
        lines.append(f"constexpr std::string_view {name}Piece{n}{{{cxx_literal(c)}, {len(c)}}};")
    lines.append("")
    lines.append(f"constexpr std::string_view {name}Chunks[] = {{")
    for c in chunks:
        lines.append(f"    {name}Piece{index[c]},")
    lines.append("};")
    lines.append("")
    lines.append("}  // namespace")
    lines.append("")
    for cxx, _key, value in settings:
        lines.append(f"extern const std::string_view {cxx}{{{cxx_literal(value.encode('cp437'))}}};")
    lines.append(f"extern const ScreenScript {name}{{{name}Chunks}};")
    lines.append("")
    lines.append("}  // namespace zenth::screens")
    with open(path, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")


def build(source_path, overrides):
    with open(source_path, encoding="utf-8") as f:
        text = f.read()
    if source_path.endswith(".steps"):
        st = parse_steps(text)
        chunks = cut_pause(st)
        check_chunks(chunks)
        return st.name, chunks, [], 0, None
    pic = parse_picture(text, overrides)
    header = f"{ESC}[40m{ESC}[2J".encode() if pic.clear else b""
    chunks, limit = cut_to_count(picture_tokens(pic), header, pic.chunks)
    check_chunks(chunks)
    return pic.name, chunks, pic.settings, pic.after, limit


def setting_overrides(parser, items):
    """The build-time settings of --set NAME=VALUE (as many as given); one
    without '=' is a mistake on the command line."""
    overrides = {}
    for item in items:
        key, sep, value = item.partition("=")
        if not sep:
            parser.error(f"--set {item}: expected NAME=VALUE")
        overrides[key] = value
    return overrides


def main(argv):
    ap = argparse.ArgumentParser(description="Cut a picture source into a screen script.")
    ap.add_argument("source")
    ap.add_argument("--cpp", help="write the generated C++ here")
    ap.add_argument("--raw", help="write the chunks, each with CR LF, here")
    ap.add_argument("--stats", action="store_true", help="print chunk counts and sizes")
    ap.add_argument("--set", action="append", default=[], metavar="NAME=VALUE",
                    help="value of a build-time setting")
    ap.add_argument("--source-name", help="source path to name in the generated file")
    args = ap.parse_args(argv)
    overrides = setting_overrides(ap, args.set)
    try:
        name, chunks, settings, after, limit = build(args.source, overrides)
    except CutError as e:
        print(f"{args.source}: {e}", file=sys.stderr)
        return 1
    if args.cpp:
        write_cpp(args.cpp, args.source_name or args.source, name, chunks, settings)
    if args.raw:
        with open(args.raw, "wb") as f:
            for c in chunks:
                f.write(c + b"\r\n")
            f.write(b"\r\n" * after)
    if args.stats:
        sizes = [len(c) for c in chunks]
        print(f"{name}: {len(chunks)} chunks, {len(set(chunks))} distinct, "
              f"{min(sizes)}-{max(sizes)} bytes" + (f", limit {limit}" if limit else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
