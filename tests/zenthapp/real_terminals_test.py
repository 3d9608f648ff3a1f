"""ZENTHAPP in real terminal emulators (xterm, rxvt-unicode) under an Xvfb of
the test's own, looked at as a user sees it.

The walk: title, the menu with the bar on entry 2, the courier form with a
handle typed, Ctrl+C, and the rows left on the terminal at the end; also in
xterm as TERM=xterm (its own default, of 8 colours by its description),
and in an xterm of 80 x 24 (the default size) the whole way through the
artist form with the function-key line called up. Each screen is taken
from the terminal's window (ImageMagick's import) and held cell by cell
against the same walk in tmux, the reference terminal:

  * the glyph: the terminal shows the reference's characters by themselves
    (white on black, each cell placed on its own) in a second window of the
    same size and font; the set of foreground pixels of each cell must be
    the same in both pictures;
  * the colours: every foreground pixel of the cell one colour and every
    background pixel one colour, nearest to the reference's VGA colours.

The cell under the cursor is left out (terminals draw cursors their own way).
Both terminals use the X core font 9x15 (xfonts-base), drawn without
smoothing, so equal glyphs are equal pixels.

And what a user does with them: the keypad's digits typed into an answer
with Num Lock on (xterm, rxvt-unicode and tmux), rxvt-unicode's Ctrl+End,
and xterm's palette as it was before the run (a colour the program changes
and one it does not), read back from xterm itself.

Usage: real_terminals_test.py PATH/TO/ZENTHAPP [TEST ...]
Skips, saying why, where a terminal, tmux, Xvfb, xdotool or import is missing.
With ZENTH_KEEP_SHOTS=DIR a screen that differs is kept there: the
terminal's picture (term.png) and the reference's text and colours.
"""

import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time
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


def parse_capture(text, rows=ROWS):
    """tmux capture-pane -e output: rows rows of Cells with VGA colours
    (the terminal's own default colours count as light grey on black).
    tmux writes a colour when it changes, from one row to the next too."""
    grid = []
    sgr = re.compile(r"\x1b\[([0-9;]*)m")
    fg, bg = 7, 0
    for line in (text.split("\n") + [""] * rows)[:rows]:
        row, pos = [], 0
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
    """The reference: ZENTHAPP in an 80 x 25 (or rows) tmux of its own."""

    def __init__(self, cwd, rows=ROWS):
        self.sock = os.path.join(cwd, "tmux.sock")
        self.cwd = cwd
        self.rows = rows
        self.run("-f", "/dev/null", "new-session", "-d", "-x", str(COLS), "-y", str(rows), "-c", cwd,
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
        return parse_capture(self.run("capture-pane", "-p", "-e", "-N"), self.rows), self.cursor()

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
    """One terminal emulator window on the display, running argv; xterm
    with the terminal type term."""

    def __init__(self, display, kind, argv, cwd, top=0, rows=ROWS, term="xterm-256color", resources=()):
        self.display = display
        where = f"{COLS}x{rows}+0+{top}"
        if kind == "xterm":
            cmd = ["xterm", *[a for r in resources for a in ("-xrm", r)], "-tn", term, "-fn", FONT,
                   "-geometry", where, "+sb",
                   "-b", "0", "-bw", "0", "-bg", "black", "-fg", "#aaaaaa", "-xrm", "XTerm*cursorBlink: false",
                   "-e", *argv]
        else:
            cmd = ["urxvt", "-fn", FONT, "-geometry", where, "+sb", "-b", "0", "-bg", "black",
                   "-fg", "#aaaaaa", "-e", *argv]
        self.app = display.start(cmd, cwd=cwd, env={"LANG": "C.UTF-8", "LC_ALL": "", "LC_CTYPE": ""})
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
    for r in range(len(grid)):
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


# The artist form's questions, and the answers the walks give.
QUESTIONS = ["handle", "first name", "current affiliations", "past affiliations", "area code", "state",
             "phone number", "age", "years modeming", "years drawing", "board name (if any)", "board number",
             "other board info (optional)", "position applying for (ans/asc/rip/vga/etc)",
             "can you release every month", "if so, how many (average)",
             "do you need a courier to pick up your work"]
ANSWERS = [f"a{i}" for i in range(17)] + [f"t{i}" for i in range(10)]  # no tmux key names (F1)


def record_line(fields):
    return ("".join(("," if i else "") + f'"{f}"' for i, f in enumerate(fields)) + "\r\n").encode()


def typed(text):
    """The keys that type text, as xdotool names them."""
    names = {" ": "space", ".": "period", "(": "parenleft", ")": "parenright"}
    return " ".join(names.get(c, c) for c in text)


# The whole way in a terminal of 24 rows: the title, the menu, the artist
# form with every answer (in view as it is typed) and the function-key line
# on the screen's row 25 (in view when called up), the pause prompt after
# the form, and the rows left after quitting from the menu.
def eighty_by_twentyfour_steps():
    def title(g):
        return find_row(g, "[PAUSE]") == 16 and [g[16][c].fg for c in (36, 37, 41, 42)] == [5, 10, 10, 5]

    def menu(g):
        return find_row(g, "apply as an artist") == 12 and g[12][31].fg == 10

    def last_answer_and_key_line(g):
        rows = rows_text(g)
        return find_row(g, f"{QUESTIONS[16]} :{ANSWERS[16]}") >= 0 and rows[23].startswith("1       2       3")

    def pause(g):
        r = find_row(g, "[PAUSE]")
        return r > 0 and [g[r][c].fg for c in (36, 37, 41, 42)] == [5, 10, 10, 5]

    def left(g):
        return find_row(g, "kid tested, mother approved!") >= 0

    answers = []
    for a in ANSWERS[:16]:
        answers += [(typed(a), a), ("Return", "Enter")]
    answers.append((typed(ANSWERS[16]), ANSWERS[16]))
    rest = [("ctrl+t", "C-t"), ("Return", "Enter")]
    for a in ANSWERS[17:]:
        rest += [(typed(a), a), ("Return", "Enter")]
    return [("title", [], title),
            ("menu", [("space", "Space")], menu),
            ("artist form's last answer, function-key line", [("Return", "Enter")] + answers +
             [("ctrl+t", "C-t")], last_answer_and_key_line),
            ("pause prompt after the form", rest, pause),
            ("rows left after quitting", [("space", "Space"), ("4", "4"), ("Return", "Enter")], left)]


def ready_to_type():
    """The program has started and reads its keys raw: typed keys then wait in its queue."""
    time.sleep(1.5)


class RealTerminals(unittest.TestCase):
    def needs(self, kind):
        why = need("Xvfb", "xdotool", "import", "tmux", "xterm" if kind == "xterm" else "urxvt")
        if why:
            self.skipTest(why)
        if not os.path.exists("/usr/share/fonts/X11/misc/9x15.pcf.gz"):
            self.skipTest("the X core font 9x15 is not installed (Debian package xfonts-base)")

    def walk(self, kind, steps=walk_steps, rows=ROWS, term_type="xterm-256color"):
        """The steps in the terminal and in the reference, screen by screen;
        the folders the two ran in, for their files."""
        self.needs(kind)
        # The terminal at the top of the screen, the reference's glyphs below it.
        with tempfile.TemporaryDirectory() as ref_dir, tempfile.TemporaryDirectory() as dir_, \
                harness.Display(width=COLS * CELL_W, height=2 * ROWS * CELL_H + 40) as display:
            tmux = Tmux(ref_dir, rows)
            try:
                term = Terminal(display, kind, ["sh", "-c", f"{ZENTHAPP}; sleep 600"], dir_, rows=rows,
                                term=term_type)
                for name, keys, ready in steps():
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
                                      top=ROWS * CELL_H + 30, rows=rows)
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
                        if os.environ.get("ZENTH_KEEP_SHOTS"):
                            keep = os.environ["ZENTH_KEEP_SHOTS"]
                            subprocess.run(["import", "-window", str(term.app.window), f"{keep}/term.png"],
                                           env=display.env)
                            with open(f"{keep}/ref.txt", "w") as f:
                                f.write("\n".join(rows_text(grid)) + "\n")
                                for row in grid:
                                    f.write(" ".join(f"{c.fg:x}{c.bg:x}" for c in row) + "\n")
                    self.assertEqual(faults[:12], [], f"{kind}, {name}: {len(faults)} cells differ "
                                                      f"(cursor at {cursor})")
                    print(f"{kind}, {name}: all {len(grid) * COLS} cells as in the reference "
                          f"(row 1 {rows_text(grid)[0][:40]!r}...)")
                return (read_file(os.path.join(ref_dir, "ARTIST.APP")),
                        read_file(os.path.join(dir_, "ARTIST.APP")))
            finally:
                tmux.close()

    def test_xterm(self):
        self.walk("xterm")

    def test_rxvt_unicode(self):
        self.walk("urxvt")

    # xterm's own default TERM, of 8 colours by its description: xterm
    # answers the colour query, and the colours are the VGA's as under
    # xterm-256color (brown is not xterm's yellow).
    def test_xterm_as_plain_xterm(self):
        self.walk("xterm", term_type="xterm")

    # The default size of a terminal window: the whole way through, the
    # record written.
    def test_xterm_eighty_by_twentyfour(self):
        reference, record = self.walk("xterm", eighty_by_twentyfour_steps, rows=24)
        self.assertEqual(record, record_line(ANSWERS))
        self.assertEqual(reference, record)

    def fill_form(self, kind, first_answer_keys, tmux_keys=None, resources=()):
        """Starts ZENTHAPP in the terminal (or, with tmux_keys, in tmux), types
        the first answer of the artist form with the keys given and ends the
        form with Enter; the record it writes."""
        self.needs(kind)
        with tempfile.TemporaryDirectory() as dir_, harness.Display(width=COLS * CELL_W,
                                                                    height=ROWS * CELL_H + 40) as display:
            record = os.path.join(dir_, "ARTIST.APP")
            if tmux_keys is not None:
                tmux = Tmux(dir_)
                try:
                    ready_to_type()
                    tmux.keys("Space")
                    tmux.keys("Enter")
                    tmux.keys(*tmux_keys)
                    for _ in range(27):
                        tmux.keys("Enter")
                    wait("the record", lambda: os.path.exists(record) and os.path.getsize(record) > 0)
                finally:
                    tmux.close()
            else:
                term = Terminal(display, kind, ["sh", "-c", f"{ZENTHAPP}; sleep 600"], dir_,
                                resources=resources)
                ready_to_type()
                term.keys("space Return")
                first_answer_keys(term)
                term.keys(" ".join(["Return"] * 27))
                wait("the record", lambda: os.path.exists(record) and os.path.getsize(record) > 0)
            return read_file(record)

    def keypad_answer(self, kind, resources=()):
        def keys(term):
            term.app._xdotool("key", "Num_Lock")
            try:
                term.keys("KP_1 KP_2 KP_3 KP_0 KP_Decimal KP_5 KP_Add KP_9")
            finally:
                term.app._xdotool("key", "Num_Lock")
        record = self.fill_form(kind, keys, resources=resources)
        self.assertEqual(record.split(b",")[0], b'"1230.5+9"', record[:40])

    # The keypad's digits with Num Lock on, in an answer (an area code, a
    # phone number, an age): each the digit it says. xterm as a VT100's
    # keypad (numLock off: application mode wins over Num Lock, ESC O w for
    # 7, which the description calls ka1) and as it comes.
    def test_keypad_digits_xterm(self):
        self.keypad_answer("xterm", resources=["XTerm*numLock: false"])
        self.keypad_answer("xterm")

    def test_keypad_digits_rxvt_unicode(self):
        self.keypad_answer("urxvt")

    def test_keypad_digits_tmux(self):
        record = self.fill_form("xterm", None, ["KP1", "KP2", "KP3", "KP0", "KP.", "KP5", "KP+", "KP9"])
        self.assertEqual(record.split(b",")[0], b'"1230.5+9"', record[:40])

    # rxvt-unicode's Ctrl+End (ESC [ 8 ^) deletes to the end of the answer.
    def test_ctrl_end_rxvt_unicode(self):
        def keys(term):
            term.keys("a b c d e f Home Right Right ctrl+End")
        record = self.fill_form("urxvt", keys)
        self.assertEqual(record.split(b",")[0], b'"ab"', record[:40])

    # A theme set at run time stays: the colour of an entry the program
    # changes (207) and of one it does not (1), set before the run, read
    # back from xterm after it.
    def test_xterm_palette_as_it_was(self):
        self.needs("xterm")
        with tempfile.TemporaryDirectory() as dir_, harness.Display(width=COLS * CELL_W,
                                                                    height=ROWS * CELL_H + 40) as display:
            told = os.path.join(dir_, "colours")
            script = (f"printf '\\033]4;1;rgb:1212/3434/5656\\033\\\\\\033]4;207;rgb:0101/0202/0303\\033\\\\'; "
                      f"{ZENTHAPP}; {sys.executable} {os.path.abspath(__file__)} --ask-colours 1 207 >{told}; "
                      "sleep 600")
            term = Terminal(display, "xterm", ["sh", "-c", script], dir_)
            ready_to_type()
            term.keys("space 4 Return")
            wait("the colours told", lambda: os.path.exists(told) and b"207" in read_file(told))
            colours = read_file(told).decode()
            self.assertIn("4;1;rgb:1212/3434/5656", colours)
            self.assertIn("4;207;rgb:0101/0202/0303", colours)


def read_file(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return b""


def ask_colours(entries):
    """Asks the terminal (/dev/tty) for the palette entries' colours and
    prints what it answers (run inside xterm)."""
    import termios
    import tty
    fd = os.open("/dev/tty", os.O_RDWR)
    saved = termios.tcgetattr(fd)
    tty.setraw(fd)
    try:
        ask = "".join(f"\033]4;{n};?\033\\" for n in entries) + "\033[5n"
        os.write(fd, ask.encode())
        got = b""
        deadline = time.monotonic() + 5
        while b"\033[0n" not in got and time.monotonic() < deadline:
            if select.select([fd], [], [], 0.2)[0]:
                got += os.read(fd, 1024)
    finally:
        termios.tcsetattr(fd, termios.TCSADRAIN, saved)
        os.close(fd)
    print(got.decode("ascii", "replace").replace("\033", " "))


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--ask-colours":
        ask_colours(int(n) for n in sys.argv[2:])
        sys.exit(0)
    ZENTHAPP = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
