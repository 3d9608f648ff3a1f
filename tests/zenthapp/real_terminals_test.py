"""ZENTHAPP in real terminal emulators (xterm, rxvt-unicode) under an Xvfb of
the test's own, looked at as a user sees it.

The walk: title, the menu with the bar on entry 2, the courier form with a
handle typed, Ctrl+C, and the rows left on the terminal at the end. Each
screen is taken from the terminal's window (ImageMagick's import) and held
cell by cell against the same walk in tmux, the reference terminal:

  * the glyph: the terminal shows the reference's characters by themselves
    (white on black, each cell placed on its own) in a second window of the
    same size and font; the set of foreground pixels of each cell must be
    the same in both pictures;
  * the colours: every foreground pixel of the cell one colour and every
    background pixel one colour, nearest to the reference's VGA colours.

The cell under the cursor is left out (terminals draw cursors their own way).
Both terminals use the X core font 9x15 (xfonts-base), drawn without
smoothing, so equal glyphs are equal pixels.

Usage: real_terminals_test.py PATH/TO/ZENTHAPP
Skips, saying why, where a terminal, tmux, Xvfb, xdotool or import is missing.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "e2e"))
import harness  # noqa: E402

ZENTHAPP = None
ROWS, COLS = 25, 80
FONT = "-misc-fixed-medium-r-normal--15-140-75-75-c-90-iso10646-1"
CELL_W, CELL_H = 9, 15
STEP_S = 15.0

VGA = [(0, 0, 0), (0, 0, 0xAA), (0, 0xAA, 0), (0, 0xAA, 0xAA), (0xAA, 0, 0), (0xAA, 0, 0xAA), (0xAA, 0x55, 0),
       (0xAA, 0xAA, 0xAA), (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
       (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF)]
XTERM16 = [(0, 0, 0), (0xCD, 0, 0), (0, 0xCD, 0), (0xCD, 0xCD, 0), (0, 0, 0xEE), (0xCD, 0, 0xCD), (0, 0xCD, 0xCD),
           (0xE5, 0xE5, 0xE5), (0x7F, 0x7F, 0x7F), (0xFF, 0, 0), (0, 0xFF, 0), (0xFF, 0xFF, 0), (0x5C, 0x5C, 0xFF),
           (0xFF, 0, 0xFF), (0, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF)]


def xterm256(n):
    if n < 16:
        return XTERM16[n]
    if n < 232:
        n -= 16
        level = lambda v: 0 if v == 0 else 55 + 40 * v  # noqa: E731
        return (level(n // 36), level(n // 6 % 6), level(n % 6))
    g = 8 + 10 * (n - 232)
    return (g, g, g)


def nearest_vga(rgb):
    return min(range(16), key=lambda i: sum((a - b) ** 2 for a, b in zip(rgb, VGA[i])))


class Cell:
    def __init__(self, ch=" ", fg=7, bg=0):
        self.ch, self.fg, self.bg = ch, fg, bg

    def __eq__(self, other):
        return (self.ch, self.fg, self.bg) == (other.ch, other.fg, other.bg)


def parse_capture(text):
    """tmux capture-pane -e output: ROWS rows of Cells with VGA colours
    (the terminal's own default colours count as light grey on black)."""
    grid = []
    sgr = re.compile(r"\x1b\[([0-9;]*)m")
    for line in (text.split("\n") + [""] * ROWS)[:ROWS]:
        row, fg, bg, pos = [], 7, 0, 0
        while pos < len(line):
            m = sgr.match(line, pos)
            if m:
                parts = [int(p) if p else 0 for p in m.group(1).split(";")]
                i = 0
                while i < len(parts):
                    p = parts[i]
                    if p == 0:
                        fg, bg = 7, 0
                    elif p in (38, 48) and i + 2 < len(parts) and parts[i + 1] == 5:
                        v = nearest_vga(xterm256(parts[i + 2]))
                        fg, bg = (v, bg) if p == 38 else (fg, v)
                        i += 2
                    elif p == 39:
                        fg = 7
                    elif p == 49:
                        bg = 0
                    elif 30 <= p <= 37 or 90 <= p <= 97:
                        fg = nearest_vga(XTERM16[p - 30 if p < 90 else p - 82])
                    elif 40 <= p <= 47:
                        bg = nearest_vga(XTERM16[p - 40])
                    i += 1
                pos = m.end()
                continue
            row.append(Cell(line[pos], fg, bg))
            pos += 1
        row += [Cell() for _ in range(COLS - len(row))]
        grid.append(row[:COLS])
    return grid


def need(*tools):
    missing = [t for t in tools if not shutil.which(t)]
    return f"not installed: {', '.join(missing)}" if missing else None


class Tmux:
    """The reference: ZENTHAPP in an 80 x 25 tmux of its own."""

    def __init__(self, cwd):
        self.sock = os.path.join(cwd, "tmux.sock")
        self.cwd = cwd
        self.run("-f", "/dev/null", "new-session", "-d", "-x", str(COLS), "-y", str(ROWS), "-c", cwd,
                 f"sh -c '{ZENTHAPP}; sleep 600'")
        self.run("set", "-g", "status", "off")

    def run(self, *args):
        r = subprocess.run(["tmux", "-S", self.sock, *args], capture_output=True, text=True, timeout=20,
                           env=dict(os.environ, TERM="xterm-256color"))
        if r.returncode != 0:
            raise harness.HarnessError(f"tmux {' '.join(args)}: {r.stderr}")
        return r.stdout

    def keys(self, *keys):
        self.run("send-keys", *keys)

    def screen(self):
        return parse_capture(self.run("capture-pane", "-p", "-e", "-N")), self.cursor()

    def cursor(self):
        # Where the cursor is, shown or not: a hidden cursor may still be
        # drawn by a terminal whose window lacks the focus.
        x, y = self.run("display", "-p", "#{cursor_x} #{cursor_y}").split()
        return (int(y), int(x))

    def close(self):
        subprocess.run(["tmux", "-S", self.sock, "kill-server"], capture_output=True, timeout=20)


def rows_text(grid):
    return ["".join(c.ch for c in row).rstrip() for row in grid]


def wait(what, predicate, timeout=STEP_S):
    return harness.poll_until(predicate, timeout, what, interval=0.1)


def find_row(grid, text):
    for r, line in enumerate(rows_text(grid)):
        if text in line:
            return r
    return -1


# The walk, as (name, keys before it as xdotool and tmux names, whether the
# screen is ready). Keys are the same for the reference and the terminal.
def walk_steps():
    def title(g):
        # The pause prompt's last step: magenta brackets, light green letters.
        return find_row(g, "[PAUSE]") == 16 and [g[16][c].fg for c in (36, 37, 41, 42)] == [5, 10, 10, 5]

    def menu(g):
        return find_row(g, "apply as a courier") == 13 and g[13][31].fg == 10

    def form(g):
        return "handle :vexel" in rows_text(g)[5]

    def left(g):
        return "*Break*" in rows_text(g)[5]

    return [("title", [], title),
            ("menu, bar on entry 2", [("space", "Space"), ("Down", "Down")], menu),
            ("courier form, handle typed", [("Return", "Enter"), ("v e x e l", "vexel")], form),
            ("rows left after Ctrl+C", [("ctrl+c", "C-c")], left)]


class Terminal:
    """One terminal emulator window on the display, running argv."""

    def __init__(self, display, kind, argv, cwd, top=0):
        self.display = display
        where = f"{COLS}x{ROWS}+0+{top}"
        if kind == "xterm":
            cmd = ["xterm", "-tn", "xterm-256color", "-fn", FONT, "-geometry", where, "+sb",
                   "-b", "0", "-bw", "0", "-bg", "black", "-fg", "#aaaaaa", "-xrm", "XTerm*cursorBlink: false",
                   "-e", *argv]
        else:
            cmd = ["urxvt", "-fn", FONT, "-geometry", where, "+sb", "-b", "0", "-bg", "black",
                   "-fg", "#aaaaaa", "-e", *argv]
        self.app = display.start(cmd, cwd=cwd)
        self.app.wait_window()

    def picture(self):
        return self.app.capture_window()

    def keys(self, keys):
        self.app.focus()
        for k in keys.split():
            self.app.key(k)


def replay_bytes(grid):
    """The reference's characters, each cell placed on its own, white on
    black, with the wrap at the right margin off (the bottom right cell)."""
    out = ["\x1b[?7l\x1b[?25l\x1b[0;38;5;231;48;5;16m\x1b[2J"]
    for r, row in enumerate(grid):
        for c, cell in enumerate(row):
            out.append(f"\x1b[{r + 1};{c + 1}H{cell.ch}")
    return "".join(out).encode("utf-8")


def cell_pixels(image, r, c):
    return [image.pixel(c * CELL_W + x, r * CELL_H + y) for y in range(CELL_H) for x in range(CELL_W)]


def compare(shown, glyphs, grid, cursor):
    """Differences between the terminal's picture and the reference, cell by cell."""
    faults = []
    for r in range(ROWS):
        for c in range(COLS):
            if cursor == (r, c):
                continue
            want = grid[r][c]
            mask = [p != (0, 0, 0) for p in cell_pixels(glyphs, r, c)]
            pixels = cell_pixels(shown, r, c)
            fgs = {p for p, m in zip(pixels, mask) if m}
            bgs = {p for p, m in zip(pixels, mask) if not m}
            where = f"row {r + 1} col {c + 1} {want.ch!r}"
            if len(fgs) > 1 or len(bgs) > 1 or (fgs and bgs and fgs == bgs and want.fg != want.bg):
                faults.append(f"{where}: not the glyph (colours {sorted(fgs)[:3]} / {sorted(bgs)[:3]})")
                continue
            if fgs and want.ch != " " and nearest_vga(next(iter(fgs))) != want.fg:
                faults.append(f"{where}: foreground {next(iter(fgs))}, want VGA {want.fg}")
            if bgs and nearest_vga(next(iter(bgs))) != want.bg:
                faults.append(f"{where}: background {next(iter(bgs))}, want VGA {want.bg}")
    return faults


class RealTerminals(unittest.TestCase):
    def walk(self, kind):
        why = need("Xvfb", "xdotool", "import", "tmux", "xterm" if kind == "xterm" else "urxvt")
        if why:
            self.skipTest(why)
        if not os.path.exists("/usr/share/fonts/X11/misc/9x15.pcf.gz"):
            self.skipTest("the X core font 9x15 is not installed (Debian package xfonts-base)")
        # The terminal at the top of the screen, the reference's glyphs below it.
        with tempfile.TemporaryDirectory() as ref_dir, tempfile.TemporaryDirectory() as dir_, \
                harness.Display(width=COLS * CELL_W, height=2 * ROWS * CELL_H + 40) as display:
            tmux = Tmux(ref_dir)
            try:
                term = Terminal(display, kind, ["sh", "-c", f"{ZENTHAPP}; sleep 600"], dir_)
                for name, keys, ready in walk_steps():
                    for xkeys, tkeys in keys:
                        term.keys(xkeys)
                        tmux.keys(tkeys)
                    seen = []

                    def reference_ready():
                        seen.append(tmux.screen())
                        return ready(seen[-1][0]) and len(seen) > 1 and seen[-1] == seen[-2]

                    wait(f"the reference's {name}", reference_ready)
                    grid, cursor = seen[-1]
                    path = os.path.join(dir_, "replay")
                    with open(path, "wb") as f:
                        f.write(replay_bytes(grid))
                    glyphs = Terminal(display, kind, ["sh", "-c", f"cat {path}; sleep 600"], dir_,
                                      top=ROWS * CELL_H + 30)
                    shots = []

                    def drawn():
                        shots.append(glyphs.picture())
                        return len(shots) > 1 and shots[-1].rgb == shots[-2].rgb

                    wait("the reference's glyphs", drawn)
                    glyphs.app._kill()
                    # The terminal shows the same once it has caught up.
                    faults = []

                    def same():
                        faults[:] = compare(term.picture(), shots[-1], grid, cursor)
                        return not faults

                    try:
                        wait(f"{kind} to show the {name}", same)
                    except harness.HarnessError:
                        pass
                    self.assertEqual(faults[:12], [], f"{kind}, {name}: {len(faults)} cells differ "
                                                      f"(cursor at {cursor})")
                    print(f"{kind}, {name}: all {ROWS * COLS} cells as in the reference "
                          f"(row 1 {rows_text(grid)[0][:40]!r}...)")
            finally:
                tmux.close()

    def test_xterm(self):
        self.walk("xterm")

    def test_rxvt_unicode(self):
        self.walk("urxvt")


if __name__ == "__main__":
    ZENTHAPP = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
