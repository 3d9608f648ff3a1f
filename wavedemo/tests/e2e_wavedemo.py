"""wavedemo end to end: the real program in a real window under Xvfb.

Usage: e2e_wavedemo.py WAVEDEMO QUAZMOR_PCX REPO_ROOT

Keys screen (other keys do nothing), SPACE held shows the picture unbent and
equal to the PCX decoded here through its palette, the wave, the amplitude
keys, the arrow keys at one pixel per frame, ESC with the fade, exit code 0;
closing the window also ends with 0.
Also prints the frame rate seen through the scrolling, the CPU use and the
peak memory while the demo runs.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

WAVEDEMO, PICTURE, ROOT = sys.argv[1:4]
sys.path.insert(0, os.path.join(ROOT, "tools", "e2e"))
import harness  # noqa: E402
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wave_picture import flat_rotation, is_graphics, picture_rows, rows  # noqa: E402


def rotation(image_row, picture_row):
    """How far a shown row is rotated left against the picture row, or None."""
    for s in range(320):
        if image_row == picture_row[s * 3:] + picture_row[:s * 3]:
            return s
    return None


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def peak_memory_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return None


def main():
    picture = picture_rows(PICTURE)
    work = tempfile.mkdtemp(prefix="wavedemo-e2e-")
    try:
        shutil.copy(PICTURE, os.path.join(work, "quazmor.pcx"))
        with harness.Display() as display:
            app = display.start([WAVEDEMO], cwd=work)
            app.wait_window()

            # The keys screen, in text mode; keys other than SPACE change nothing.
            keys = app.screenshot_until(lambda im: not is_graphics(im), what="the keys screen")
            app.key("a", "Return", "Escape", "Right", "plus")
            time.sleep(0.3)
            again = harness.read_png(app.screenshot())
            assert not is_graphics(again), "a key other than SPACE left the keys screen"
            assert again.rgb == keys.rgb, "the keys screen changed on other keys"

            # SPACE held from the start: the picture unbent, exactly the file's pixels.
            app.keydown("space")
            unbent = app.screenshot_until(is_graphics, what="graphics mode")
            unbent = app.screenshot_until(lambda im: is_graphics(im) and rows(im.rgb) == picture,
                                          what="the unbent picture equal to the PCX")

            # Released: the wave bends the rows by different amounts.
            app.keyup("space")

            def waving(im):
                got = rows(im.rgb)
                shifts = {rotation(got[y], picture[y]) for y in range(0, 200, 5)}
                return None not in shifts and len(shifts) > 5
            app.screenshot_until(waving, what="the waving picture")

            # Minus held long enough takes the amplitude to 0: every row rotated alike.
            app.keydown("minus")
            time.sleep(1.0)
            app.keyup("minus")

            start = app.screenshot_until(lambda im: flat_rotation(im, picture) is not None,
                                         what="the picture without wave")
            s0 = flat_rotation(start, picture)

            # Right for about a second: one pixel per frame, at the retrace rate.
            app.keydown("Right")
            t0 = time.monotonic()
            time.sleep(1.0)
            app.keyup("Right")
            held = time.monotonic() - t0
            time.sleep(0.1)
            after = harness.read_png(app.screenshot())
            s1 = flat_rotation(after, picture)
            assert s1 is not None, "Right bent the picture"
            moved = (s1 - s0) % 320
            print(f"Right held {held:.2f} s moved the picture {moved} pixels: {moved / held:.0f} frames a second")
            assert 35 <= moved <= 110, f"Right moved {moved} pixels in {held:.2f} s; frames are not paced at 70 a second"

            # Up: the rows move up, the columns stay.
            app.keydown("Up")
            time.sleep(0.3)
            app.keyup("Up")
            time.sleep(0.1)
            up = rows(harness.read_png(app.screenshot()).rgb)
            shifted = None
            for dy in range(1, 200):
                if all(up[y] == after_rows for y, after_rows in
                       ((y, rows(after.rgb)[(y + dy) % 200]) for y in range(0, 200, 7))):
                    shifted = dy
                    break
            assert shifted is not None and 5 <= shifted <= 60, f"Up moved the picture by {shifted} rows"

            # Plus brings the wave back.
            app.keydown("plus")
            time.sleep(0.5)
            app.keyup("plus")
            app.screenshot_until(lambda im: flat_rotation(im, picture) is None, what="the wave after plus")

            # Measurements while the demo runs at full rate.
            pid = app.proc.pid
            c0, w0 = cpu_seconds(pid), time.monotonic()
            time.sleep(2.0)
            cpu = (cpu_seconds(pid) - c0) / (time.monotonic() - w0)
            print(f"CPU use while running: {cpu * 100:.0f} % of one core; peak memory {peak_memory_kib(pid)} KiB")

            # ESC: the colours fade over 41 retraces, then the program ends with 0.
            t0 = time.monotonic()
            app.key("Escape")
            result = app.wait(timeout=10)
            took = time.monotonic() - t0
            assert result.code == 0, result
            assert took >= 0.5, f"ended {took:.2f} s after ESC, too soon for the fade"
            assert "Runtime error" not in result.stderr, result
            print(f"ESC to exit: {took:.2f} s; exit code {result.code}")

        # Closing the window ends the demo the normal way, in graphics mode too.
        with harness.Display() as display:
            app = display.start([WAVEDEMO], cwd=work)
            app.wait_window()
            # Held until the demo has seen it: a tap's press and release can
            # both arrive between two looks at the held-key flags.
            app.keydown("space")
            app.screenshot_until(is_graphics, what="graphics mode")
            app.keyup("space")
            app.close()
            result = app.wait(timeout=10)
            assert result.code == 0, result
            assert "Runtime error" not in result.stderr, result

        # No display at all: the demo says so and ends instead of waiting for
        # a SPACE that cannot come.
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["SDL_VIDEODRIVER"] = "x11"
        try:
            alone = subprocess.run([WAVEDEMO], cwd=work, env=env, stdin=subprocess.DEVNULL,
                                   capture_output=True, text=True, timeout=10)
        except subprocess.TimeoutExpired:
            raise AssertionError("without a display the demo kept running")
        assert alone.returncode == 1, alone
        assert "no window" in alone.stderr, alone
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("wavedemo end to end: ok")


if __name__ == "__main__":
    main()
