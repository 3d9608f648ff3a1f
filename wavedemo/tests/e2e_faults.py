"""wavedemo under faults: the real program in a window under Xvfb, started
from a pseudo-terminal as a user would start it.

Usage: e2e_faults.py WAVEDEMO QUAZMOR_PCX REPO_ROOT GROUP

GROUP "focus": Right held in the frame loop, the input focus moved to
another window and Right let go there: the picture stops; back in the
window the keys still work.
GROUP "keys", "scrolling", "fade": each way out at that stage (window
closed, SIGTERM, SIGINT typed as Ctrl+C, SIGHUP, the terminal hung up, ESC)
ends the demo soon with its exit code, no crash, the terminal's settings as
they were and nothing written to it but the text the demo leaves.
"""

import os
import shutil
import sys
import tempfile
import time

WAVEDEMO, PICTURE, ROOT, GROUP = sys.argv[1:5]
sys.path.insert(0, os.path.join(ROOT, "tools", "e2e"))
import harness  # noqa: E402
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wave_picture  # noqa: E402
from wave_picture import is_graphics  # noqa: E402

# How long a way out may take to end the demo (sanitizer builds are slower).
QUICK_S = 3.0

KEYS_SCREEN_TAIL = [
    "",
    "Keys:",
    " ESC          - quit da demo",
    " Arrow keys   - scroll background",
    " +/-          - change amplitude",
    " SPACE        - Pause background",
    "",
    "Press SPACE to continue DumbAss.",
]


def flat_rotation(image, picture):
    """The one rotation every third row of the shot shows, or None."""
    return wave_picture.flat_rotation(image, picture, step=3)


def still(app, seconds=1.0, interval=0.2):
    """True when the window's real pixels did not change over the time."""
    first = app.capture_window().rgb
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        time.sleep(interval)
        if app.capture_window().rgb != first:
            return False
    return True


def start_demo(app):
    """SPACE held until graphics mode shows: the demo reads the held state, and a
    short tap can fall between two of its readings (a slow build)."""
    app.keydown("space")
    try:
        app.screenshot_until(is_graphics, what="graphics mode")
    finally:
        app.keyup("space")


def focus_case(display, work):
    picture = wave_picture.picture_rows(PICTURE)
    app = display.start([WAVEDEMO], cwd=work)
    app.wait_window()
    start_demo(app)
    # Amplitude 0: only the scroll keys move the picture.
    app.keydown("minus")
    time.sleep(1.0)
    app.keyup("minus")
    s0 = flat_rotation(app.screenshot_until(lambda im: flat_rotation(im, picture) is not None,
                                            what="the picture without wave"), picture)

    app.keydown("Right")
    try:
        moving = app.screenshot_until(lambda im: flat_rotation(im, picture) not in (None, s0),
                                      what="the picture scrolling with Right held")
        assert not still(app, 0.4), "the picture stood still with Right held"
        other = display.other_window(400, 300)
        other.focus()
    finally:
        # Let go of Right where the focus is now: in the other window.
        app._xdotool("keyup", "Right")
    time.sleep(0.2)
    assert still(app, 1.0), "the picture kept scrolling after Right was let go in another window"
    print(f"Right held scrolled {(flat_rotation(moving, picture) - s0) % 320} pixels; let go in another "
          "window, the picture stood still for 1 s")

    # Back in the window: the keys work again, and stop again when let go.
    app.focus()
    assert still(app, 0.4), "the picture moved when the focus came back"
    app.keydown("Left")
    time.sleep(0.3)
    assert not still(app, 0.4), "Left held after the focus came back did not scroll"
    app.keyup("Left")
    time.sleep(0.1)
    assert still(app, 0.6), "the picture kept scrolling after Left was let go"
    other.close()
    app.keydown("Escape")
    try:
        result = app.wait(timeout=10)
    finally:
        app.keyup("Escape")
    assert result.code == 0, result
    assert "Runtime error" not in result.stderr, result
    print("focus: ok")


# -- stages ------------------------------------------------------------------
def at_keys(app):
    app.screenshot_until(lambda im: not is_graphics(im), what="the keys screen")


def scrolling(app):
    start_demo(app)
    app.keydown("Right")  # still held when the way out comes
    time.sleep(0.2)


def fading(app):
    scrolling(app)
    app.keydown("Escape")  # let go after the way out
    time.sleep(0.15)  # the fade takes 40 retraces, about 0.57 s
    assert app.running(), "the demo ended before the fade was over"


STAGES = {"keys": at_keys, "scrolling": scrolling, "fade": fading}


# -- ways out ----------------------------------------------------------------
WAYS = dict(harness.terminal_ways(), ESC=lambda app, tty: app.keydown("Escape"))  # let go after the end

# (stage, way out, exit code, what stays in the terminal: "keys" for the keys
# screen, "" for nothing)
CASES = [
    # Closing right after the event came once made Xlib end the demo with 1
    # about one time in three: several tries.
    *[("keys", "close", 0, "keys")] * 6,
    ("keys", "SIGTERM", 0, "keys"),
    ("keys", "SIGHUP", 0, "keys"),
    ("keys", "Ctrl+C typed", 0, "keys"),
    ("keys", "hang-up", 0, None),
    ("scrolling", "close", 0, ""),
    ("scrolling", "SIGTERM", 0, ""),
    ("scrolling", "SIGHUP", 0, ""),
    ("scrolling", "Ctrl+C typed", 0, ""),
    ("scrolling", "hang-up", 0, None),
    ("scrolling", "ESC", 0, ""),
    ("fade", "close", 0, ""),
    ("fade", "SIGTERM", 0, ""),
    ("fade", "SIGHUP", 0, ""),
    ("fade", "Ctrl+C typed", 0, ""),
]


def check_left_text(text, want):
    if want == "keys":
        lines = text.split("\n")
        # Two lines of title and notice, then the fixed lines; the output ends
        # with a line end after the last.
        assert len(lines) == 11 and lines[0] and lines[1] and lines[2:10] == KEYS_SCREEN_TAIL and lines[10] == "", \
            f"the terminal got {text!r}, not the keys screen"
    else:
        assert text == want, f"the terminal got {text!r}, expected {want!r}"


def way_out_case(display, work, stage, way, code, left):
    text = harness.end_from_terminal(display, [WAVEDEMO], work, stage, STAGES[stage], way, WAYS, code,
                                     check_terminal=left is not None, release=("Right", "Escape"),
                                     quick_s=QUICK_S)
    if text is not None:
        check_left_text(text, left)


def main():
    work = tempfile.mkdtemp(prefix="wavedemo-faults-")
    try:
        shutil.copy(PICTURE, os.path.join(work, "quazmor.pcx"))
        with harness.Display() as display:
            if GROUP == "focus":
                focus_case(display, work)
            else:
                cases = [c for c in CASES if c[0] == GROUP]
                assert cases, f"no cases for group {GROUP!r}"
                for case in cases:
                    way_out_case(display, work, *case)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"wavedemo faults ({GROUP}): ok")


if __name__ == "__main__":
    main()
