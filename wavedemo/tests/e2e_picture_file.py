"""wavedemo with something other than a picture file named quazmor.pcx: the
real program in a window under Xvfb.

Usage: e2e_picture_file.py WAVEDEMO REPO_ROOT

A FIFO with nothing on its other end, or a directory: the picture cannot be
opened, so the demo runs with a black picture and black colours; ESC still
fades and ends it with 0. (Reading the FIFO once waited for ever, with the
demo's window dead to every key.)
"""

import os
import shutil
import sys
import tempfile

WAVEDEMO, ROOT = sys.argv[1:3]
sys.path.insert(0, os.path.join(ROOT, "tools", "e2e"))
import harness  # noqa: E402
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wave_picture import is_graphics  # noqa: E402

BLACK = {bytes(3)}

CASES = {
    "FIFO": os.mkfifo,
    "directory": os.mkdir,
}


def run_case(display, what, make):
    work = tempfile.mkdtemp(prefix="wavedemo-picture-")
    try:
        make(os.path.join(work, "quazmor.pcx"))
        app = display.start([WAVEDEMO], cwd=work)
        app.wait_window()
        app.screenshot_until(lambda im: not is_graphics(im), what="the keys screen")
        # Held until graphics mode shows: a tap can fall between two looks at the key flags.
        app.keydown("space")
        try:
            app.screenshot_until(is_graphics, what=f"graphics mode ({what})")
        finally:
            app.keyup("space")
        app.screenshot_until(lambda im: is_graphics(im) and im.colours() == BLACK,
                             what=f"the black picture ({what})")
        app.keydown("Escape")
        try:
            result = app.wait(timeout=10)
        finally:
            app.keyup("Escape")
        assert result.code == 0, f"{what}: {result}"
        assert "Runtime error" not in result.stderr, f"{what}: {result}"
        print(f"{what} named quazmor.pcx: black picture, ESC ended with 0")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    with harness.Display() as display:
        for what, make in CASES.items():
            run_case(display, what, make)


if __name__ == "__main__":
    main()
