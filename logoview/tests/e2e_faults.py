#!/usr/bin/env python3
"""logoview under faults: the real program in a window on an Xvfb of the
test's own, started from a pseudo-terminal as a user would start it.

Usage: e2e_faults.py PROGRAM ZENTH_V HARNESS_DIR GROUP

GROUP "first-key" (the logo shown, waiting for the first key) or
"colour-loop" (the colours flowing): each way out there (window closed,
SIGTERM, SIGHUP, Ctrl+C typed in the terminal, the terminal hung up, a key,
Ctrl+Break and Ctrl+C in the window) ends the viewer soon with its exit
code, no crash, the terminal's settings as they were and nothing written to
it but the text the viewer leaves.
"""

import shutil
import sys
import tempfile

PROGRAM, LOGO, HARNESS, GROUP = sys.argv[1:5]
sys.path.insert(0, HARNESS)
import harness  # noqa: E402

CREDIT = "logoview 1.1 by mnemonic for zenth (c) 1995"
PAGE_BYTES = 320 * 200  # a screen page, as the platform's pc::kPageBytes
PALETTE_BYTES = 256 * 3  # a palette block, as pc::kPaletteBytes
QUICK_S = 3.0  # how long a way out may take (sanitizer builds are slower)


def load_logo():
    with open(LOGO, "rb") as f:
        data = f.read()
    palette = [bytes((v << 2) | (v >> 4) for v in data[3 * i:3 * i + 3]) for i in range(256)]
    return palette, data[PALETTE_BYTES:PALETTE_BYTES + PAGE_BYTES]


PALETTE, PIXELS = load_logo()


def shows_file(image):
    """The logo through the file's own palette (every pixel)."""
    return (image.width, image.height) == (320, 200) and all(
        image.rgb[3 * i:3 * i + 3] == PALETTE[v] for i, v in enumerate(PIXELS))


def first_key(app):
    app.screenshot_until(shows_file, what="the logo through its palette")


def colour_loop(app):
    first = app.screenshot_until(shows_file, what="the logo through its palette")
    app.key("space")
    app.screenshot_until(lambda im: im.rgb != first.rgb, what="the colours to flow")


STAGES = {"first-key": first_key, "colour-loop": colour_loop}


WAYS = dict(harness.terminal_ways(), **{
    "key q": lambda app, tty: app.key("q"),
    "Ctrl+Break": lambda app, tty: app.key("ctrl+Pause"),
    "Ctrl+C": lambda app, tty: app.key("ctrl+c"),
})

# (stage, way out, exit code, the lines left in the terminal; None: not
# looked at, the terminal is gone)
CASES = [
    ("first-key", "close", 0, [CREDIT]),
    ("first-key", "SIGTERM", 0, [CREDIT]),
    ("first-key", "SIGHUP", 0, [CREDIT]),
    ("first-key", "Ctrl+C typed", 0, [CREDIT]),
    ("first-key", "hang-up", 0, None),
    # Ctrl-Break at the first key: no credit, the break line in graphics mode.
    ("first-key", "Ctrl+Break", 255, ["^C"]),
    ("first-key", "Ctrl+C", 255, ["^C"]),
    ("colour-loop", "close", 0, [CREDIT]),
    ("colour-loop", "SIGTERM", 0, [CREDIT]),
    ("colour-loop", "SIGHUP", 0, [CREDIT]),
    ("colour-loop", "Ctrl+C typed", 0, [CREDIT]),
    ("colour-loop", "hang-up", 0, None),
    ("colour-loop", "key q", 0, [CREDIT]),
    ("colour-loop", "Ctrl+Break", 255, [CREDIT, "^C"]),
    ("colour-loop", "Ctrl+C", 255, [CREDIT, "^C"]),
]


def run_case(display, work, stage, way, code, lines):
    text = harness.end_from_terminal(display, [PROGRAM], work, stage, STAGES[stage], way, WAYS, code,
                                     check_terminal=lines is not None, quick_s=QUICK_S)
    if text is not None:
        want = "".join(line + "\n" for line in lines)
        assert text == want, f"{stage}/{way}: the terminal got {text!r}, expected {want!r}"


def main():
    cases = [c for c in CASES if c[0] == GROUP]
    assert cases, f"no cases for group {GROUP!r}"
    work = tempfile.mkdtemp(prefix="logoview-faults-")
    try:
        shutil.copy(LOGO, work)
        with harness.Display() as display:
            for case in cases:
                run_case(display, work, *case)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"logoview faults ({GROUP}): ok")


if __name__ == "__main__":
    main()
