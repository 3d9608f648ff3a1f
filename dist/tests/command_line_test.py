"""End to end: the programs' command lines, as a user types them.

Usage: command_line_test.py PACK_DIR REPO

- --help, -h and --version of every program, with no terminal and no
  display: the text on standard output, nothing else, exit 0.
- Every kind of mistake: one line naming it, the usage, exit 2, and no
  window tried.
- --terminal without a terminal, --window or a window program without a
  display: one line, exit 1.
- Under Xvfb: --scale N sizes the window for each mode, --fullscreen fills
  the screen, --integer leaves black bars at a whole scale, --shot-dir
  takes the screenshots (the title names them), ZENTHAPP --window opens a
  window although started from a terminal. (That --fullscreen asks for
  full screen is checked by the window's own test: Xvfb without a window
  manager grants no full screen.)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

PACK, REPO = os.path.abspath(sys.argv[1]), sys.argv[2]
del sys.argv[1:]
sys.path.insert(0, os.path.join(REPO, "tools", "e2e"))
import harness  # noqa: E402

PROGRAMS = ("ZENTHAPP", "wavedemo", "logoview", "ansirender")
WINDOWED = ("ZENTHAPP", "wavedemo", "logoview")
NO_DISPLAY = {k: v for k, v in os.environ.items()
              if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "SDL_VIDEODRIVER")}


def run(name, *args):
    with tempfile.TemporaryDirectory() as cwd:
        r = subprocess.run([os.path.join(PACK, name), *args], cwd=cwd, env=NO_DISPLAY,
                           stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=10)
        left = os.listdir(cwd)
    return r, left


def placement(app):
    """The window's position and size on the screen."""
    r = subprocess.run(["xdotool", "getwindowgeometry", str(app.window)], env=app.display.env,
                       capture_output=True, text=True)
    x = y = w = h = None
    for line in r.stdout.splitlines():
        if "Position:" in line:
            x, y = (int(v) for v in line.split()[1].split(","))
        if "Geometry:" in line:
            w, h = (int(v) for v in line.split()[-1].split("x"))
    return x, y, w, h


def geometry(app):
    return placement(app)[2:]


def capture(app):
    """The window's pixels as shown, cut from a picture of the whole screen."""
    x, y, w, h = placement(app)
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "screen.png")
        subprocess.run(["import", "-window", "root", f"png24:{path}"], env=app.display.env, check=True,
                       capture_output=True, timeout=30)
        screen = harness.read_png(path)
    rows = [screen.row(y + r)[x * 3:(x + w) * 3] for r in range(h)]
    return harness.Image(w, h, b"".join(rows))


def window_name(app):
    return subprocess.run(["xdotool", "getwindowname", str(app.window)], env=app.display.env,
                          capture_output=True, text=True).stdout.strip()


def black_rows(image, x0, x1):
    """Rows from the top whose pixels x0..x1 are all black."""
    n = 0
    for y in range(image.height):
        row = image.row(y)[x0 * 3:x1 * 3]
        if any(row):
            break
        n += 1
    return n


class WithoutTerminalOrDisplay(unittest.TestCase):
    def test_help_and_version(self):
        for name in PROGRAMS:
            for option in ("--help", "-h"):
                with self.subTest(program=name, option=option):
                    r, left = run(name, option)
                    self.assertEqual((r.returncode, r.stderr, left), (0, "", []))
                    self.assertTrue(r.stdout.lower().startswith(f"usage: {name.lower()} "), r.stdout[:80])
                    self.assertIn("--version", r.stdout)
                    if name in WINDOWED:  # ansirender's help is laid out by itself
                        self.assertIn("\nOptions:\n", r.stdout)
                        self.assertIn("\nExit status:\n", r.stdout)
            with self.subTest(program=name, option="--version"):
                r, _ = run(name, "--version")
                self.assertEqual((r.returncode, r.stderr), (0, ""))
                self.assertRegex(r.stdout, rf"^{name} \(zenth pack\) \d+\.\d+\n$")
        # What only some have.
        self.assertIn("--record-dir DIR", run("ZENTHAPP", "--help")[0].stdout)
        self.assertNotIn("--record-dir", run("wavedemo", "--help")[0].stdout)
        self.assertIn("--terminal", run("ZENTHAPP", "--help")[0].stdout)

    def test_mistakes(self):
        cases = [("--bogus", "unknown option '--bogus'"),
                 ("--scale", "option '--scale' needs a value (N)"),
                 ("--scale 0", "option '--scale' 0: expected 1 to 8"),
                 ("--scale=12", "option '--scale' 12: expected 1 to 8"),
                 ("--fullscreen=on", "option '--fullscreen' takes no value"),
                 ("--shot-dir", "option '--shot-dir' needs a value (DIR)"),
                 ("picture.pcx", "unexpected argument 'picture.pcx'"),
                 ("--window --nope --help", "unknown option '--nope'")]
        for name in WINDOWED:
            extra = [("--record-dir", "option '--record-dir' needs a value (DIR)")] if name == "ZENTHAPP" else [
                ("--record-dir x", "unknown option '--record-dir'"), ("--terminal", "unknown option '--terminal'")]
            for args, said in cases + extra:
                with self.subTest(program=name, args=args):
                    r, left = run(name, *args.split())
                    self.assertEqual(r.returncode, 2, r)
                    self.assertEqual(r.stdout, "")
                    self.assertEqual(r.stderr, f"{name}: {said}\nUsage: {name} [OPTION]...\n")
                    self.assertEqual(left, [])
        r, _ = run("ansirender", "--bogus")
        self.assertEqual(r.returncode, 2)

    def test_no_front_end(self):
        cases = [("ZENTHAPP", ["--terminal"], "ZENTHAPP: needs a terminal (standard input is not a terminal)"),
                 ("ZENTHAPP", ["--window", "--scale", "2"], "ZENTHAPP: no window can be opened here: "),
                 ("wavedemo", ["--fullscreen", "--integer"], "wavedemo: no window can be opened here: "),
                 ("logoview", ["--shot-dir", "shots"], "logoview: no window can be opened here: ")]
        for name, args, said in cases:
            with self.subTest(program=name, args=args):
                r, left = run(name, *args)
                self.assertEqual(r.returncode, 1, r)
                self.assertEqual(r.stdout, "")
                lines = r.stderr.splitlines()
                self.assertEqual(len(lines), 1, r.stderr)
                self.assertTrue(lines[0].startswith(said), lines[0])
                self.assertEqual(left, [], "nothing made before a window was there")


class InAWindow(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="zenth-options-")

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def test_scale_follows_the_mode(self):
        with harness.Display() as display:
            for n in (1, 2):
                with self.subTest(scale=n):
                    app = display.start([os.path.join(PACK, "wavedemo"), "--scale", str(n)], cwd=self.work)
                    app.wait_window()
                    app.wait_for(lambda: geometry(app) == (720 * n, 540 * n), 5, f"a text window of {n} x 720 x 540")
                    app.key("space")
                    app.wait_for(lambda: geometry(app) == (320 * n, 240 * n), 5, f"a graphics window of {n} x 320 x 240")
                    app.key("Escape")
                    self.assertEqual(app.wait(timeout=15).code, 0)

    def test_fullscreen_and_integer(self):
        with harness.Display(width=1600, height=1200) as display:
            # Full screen needs a window manager to grant it (the window
            # test holds the request itself): here the program just runs.
            app = display.start([os.path.join(PACK, "logoview"), "--fullscreen"], cwd=PACK)
            app.wait_window()
            app.key("space", "space")
            self.assertEqual(app.wait(timeout=15).code, 0)

            # 640 x 480: the 4:3 picture fills it; with --integer its 200
            # rows are shown twice, 400 high and 533 wide, in black bars.
            shown = {}
            for options in ([], ["--integer"]):
                app = display.start([os.path.join(PACK, "logoview"), "--scale", "2", *options], cwd=PACK)
                app.wait_window()
                app.wait_for(lambda: geometry(app) == (640, 480), 5, "a window of 640 x 480")
                time.sleep(0.5)
                shown[tuple(options)] = capture(app)
                app.key("space", "space")
                self.assertEqual(app.wait(timeout=15).code, 0)
            whole, integer = shown[()], shown[("--integer",)]
            self.assertEqual((integer.width, integer.height), (640, 480))
            # The logo's own black rows at the top, shown twice each.
            with open(os.path.join(PACK, "zenth.v"), "rb") as f:
                logo = f.read()
            lit = lambda y: any(any(logo[i * 3:i * 3 + 3]) for i in logo[768 + y * 320:768 + (y + 1) * 320])
            dark = next(y for y in range(200) if lit(y))
            self.assertEqual(black_rows(integer, 0, 640), 40 + 2 * dark, "a bar of 40 rows over the picture")
            for y in (0, 100, 479):
                self.assertFalse(any(integer.row(y)[:53 * 3]), f"the left bar, row {y}")
                self.assertFalse(any(integer.row(y)[587 * 3:]), f"the right bar, row {y}")
            self.assertLess(black_rows(whole, 0, 640), 40 + 2 * dark, "without --integer the picture fills the window")

    def test_shot_dir_and_the_title(self):
        shots = os.path.join(self.work, "my", "shots")
        with harness.Display() as display:
            tty = harness.Tty()
            app = display.start([os.path.join(PACK, "logoview"), "--shot-dir", shots], cwd=PACK, tty=tty)
            app.wait_window()
            app.key("F12")
            shot = app.wait_for(lambda: os.path.isdir(shots) and [os.path.join(shots, n) for n in os.listdir(shots)],
                                10, "the screenshot in --shot-dir")
            self.assertEqual([os.path.basename(s) for s in shot], ["zenth0001.png"])
            app.wait_for(lambda: window_name(app) == f"logoview - saved {shot[0]}", 5, "the title naming the file")
            app.wait_for(lambda: window_name(app) == "logoview", 8, "the title as it was, a few seconds later")
            self.assertEqual(harness.read_png(shot[0]).width, 320)
            app.key("space", "space")
            self.assertEqual(app.wait(timeout=15).code, 0)
            tty.close()
            self.assertFalse([n for n in os.listdir(PACK) if n.startswith("zenth0")])

    def test_zenthapp_window_from_a_terminal(self):
        with harness.Display() as display:
            tty = harness.Tty()
            app = display.start([os.path.join(PACK, "ZENTHAPP"), "--window", "--scale", "1"], cwd=self.work, tty=tty)
            app.wait_window()
            app.wait_for(lambda: geometry(app) == (720, 540), 5, "a text window of 720 x 540")
            app.close()
            self.assertEqual(app.wait(timeout=15).code, 0)
            tty.close()
            self.assertNotIn("shown in a window instead", tty.output())


if __name__ == "__main__":
    unittest.main(verbosity=2)
