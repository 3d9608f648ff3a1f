"""End to end: ZENTHAPP's two ways to show itself, and the window's module.

Usage: window_e2e_test.py ZENTHAPP HARNESS_DIR MODULES_FROM_BIN

In a terminal ZENTHAPP never loads SDL (nor its window module); without one
it loads the module found beside it (the pack folder) or, in an install, in
the module folder at MODULES_FROM_BIN from its own folder (the build's
ZENTH_MODULES_FROM_BIN), and runs in a window, with the window's options
(--scale) passed through; with the module missing it says so in one line
and ends with 1, as without a display.
"""

import fcntl
import os
import pty
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

ZENTHAPP = None
MODULES_FROM_BIN = None
MODULE = "zenth-window.so"


def harness():
    import harness as h  # noqa: E402
    return h


def window_name(app):
    return subprocess.run(["xdotool", "getwindowname", str(app.window)], env=app.display.env,
                          capture_output=True, text=True).stdout.strip()


def mapped(pid):
    with open(f"/proc/{pid}/maps") as f:
        return f.read()


class InATerminal(unittest.TestCase):
    def test_the_title_without_sdl(self):
        pid, master = pty.fork()
        if pid == 0:
            os.environ["TERM"] = "xterm-256color"
            os.environ.pop("DISPLAY", None)
            os.execv(ZENTHAPP, [ZENTHAPP])
        try:
            fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            out = b""
            deadline = time.monotonic() + 20
            # Well into the title, drawn by the terminal front end.
            while len(out) < 2000:
                left = deadline - time.monotonic()
                self.assertGreater(left, 0, f"no title after 20 s: {out[-200:]!r}")
                if select.select([master], [], [], left)[0]:
                    out += os.read(master, 65536)
            maps = mapped(pid)
            self.assertNotIn("libSDL2", maps)
            self.assertNotIn(MODULE, maps)
        finally:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            os.close(master)


class InAWindow(unittest.TestCase):
    def run_window(self, argv, cwd, module):
        h = harness()
        with h.Display() as display:
            app = display.start(argv, cwd=cwd)
            app.wait_window()
            maps = mapped(app.proc.pid)
            self.assertIn(os.path.realpath(module), maps)
            self.assertIn("libSDL2", maps)
            # The title, then any key: the pause prompt gives way to the menu.
            image = app.screenshot_until(lambda img: len(img.colours()) >= 4, 15, "the title")
            self.assertEqual((image.width, image.height), (720, 400))
            # F12 saves into the pictures folder (the harness's: cwd), and
            # the title says where.
            shot = app.screenshot()
            self.assertEqual(os.path.dirname(shot), os.path.abspath(cwd))
            app.wait_for(lambda: window_name(app) == f"ZENTHAPP - saved {shot}", 5,
                         f"the title naming {shot}")
            size = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(app.window)],
                                  env=display.env, capture_output=True, text=True).stdout
            app.key("space")
            app.close()
            result = app.wait(timeout=15)
            self.assertEqual(result.code, 0, result)
            self.assertIn("a p p l i c a t i o n", result.stdout)
            return dict(line.split("=", 1) for line in size.split())

    def test_the_module_beside_the_program(self):
        with tempfile.TemporaryDirectory() as work:
            beside = os.path.join(os.path.dirname(ZENTHAPP), MODULE)
            self.run_window([ZENTHAPP], work, beside)

    def test_the_module_in_an_installed_tree_with_the_window_options(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(f"{root}/bin")
            modules = os.path.normpath(os.path.join(root, "bin", MODULES_FROM_BIN))
            os.makedirs(modules)
            shutil.copy2(ZENTHAPP, f"{root}/bin/ZENTHAPP")
            shutil.copy2(os.path.join(os.path.dirname(ZENTHAPP), MODULE), f"{modules}/{MODULE}")
            # --scale 1 reaches the module's window: 720 x 540 for the text mode.
            size = self.run_window([f"{root}/bin/ZENTHAPP", "--scale", "1"], root,
                                   f"{modules}/{MODULE}")
            self.assertEqual((size["WIDTH"], size["HEIGHT"]), ("720", "540"))

    def test_without_the_module_one_line_and_exit_code_1(self):
        with tempfile.TemporaryDirectory() as root:
            program = f"{root}/ZENTHAPP"
            shutil.copy2(ZENTHAPP, program)
            h = harness()
            with h.Display() as display:
                r = subprocess.run([program], cwd=root, env=display.env, stdin=subprocess.DEVNULL,
                                   capture_output=True, text=True, timeout=20)
            self.assertEqual(r.returncode, 1, r)
            lines = r.stderr.splitlines()
            self.assertEqual(len(lines), 1, r.stderr)
            self.assertTrue(lines[0].startswith(
                "ZENTHAPP: needs a terminal or a display; tried the terminal (standard input is not a "
                "terminal) and a window (cannot find zenth-window.so in "), lines[0])
            self.assertEqual(r.stdout, "")


if __name__ == "__main__":
    ZENTHAPP = os.path.abspath(sys.argv[1])
    sys.path.insert(0, sys.argv[2])
    MODULES_FROM_BIN = sys.argv[3]
    unittest.main(argv=sys.argv[:1], verbosity=2)
