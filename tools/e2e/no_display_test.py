"""End to end: the window programs where no display can be opened.

Usage: no_display_test.py WAVEDEMO LOGOVIEW ZENTHAPP

Each program, started with no terminal (standard input /dev/null, output to
a pipe) and either no display at all or a display no X server answers on,
says so in one line on standard error and exits with 1 at once.
"""

import os
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAMS = {}


def free_display():
    """A display number no X server listens on."""
    for n in range(90, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return f":{n}"
    raise unittest.SkipTest("no free display number")


class NoDisplay(unittest.TestCase):
    def test_one_line_and_exit_code_1(self):
        base = {k: v for k, v in os.environ.items()
                if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR")}
        settings = {"no display": {}, "a display nobody answers on": {"DISPLAY": free_display()}}
        for name, path in PROGRAMS.items():
            for label, extra in settings.items():
                with self.subTest(program=name, setting=label), tempfile.TemporaryDirectory() as work:
                    t0 = time.monotonic()
                    try:
                        r = subprocess.run([path], cwd=work, env=dict(base, **extra), stdin=subprocess.DEVNULL,
                                           capture_output=True, text=True, timeout=10)
                    except subprocess.TimeoutExpired:
                        self.fail("the program kept running without a display")
                    took = time.monotonic() - t0
                    self.assertEqual(r.returncode, 1, r)
                    lines = r.stderr.splitlines()
                    self.assertEqual(len(lines), 1, r.stderr)
                    self.assertTrue(lines[0].startswith(f"{name}: "), lines[0])
                    self.assertNotIn("XDG_RUNTIME_DIR", r.stderr)
                    self.assertLess(took, 3.0, f"took {took:.2f} s")
                    self.assertEqual(r.stdout, "")
                    print(f"{name:9} {label:28} -> {lines[0]}")


if __name__ == "__main__":
    for path in sys.argv[1:4]:
        PROGRAMS[os.path.basename(path)] = path
    unittest.main(argv=sys.argv[:1], verbosity=2)
