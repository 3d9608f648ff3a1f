#!/usr/bin/env python3
"""The window's goals, measured on an Xvfb of its own beside a bare SDL2
program (bare_sdl_present: SDL's default renderer presenting a frame of the
same size) in the same run. Prints the figures side by side; never fails
because a figure misses its goal.

Usage: window_goals.py BARE_SDL PRESENT_PROBE_SO PACK_DIR HARNESS_DIR

  exec to first frame   median of 5 starts, from exec to the first present
                        on the display (the preloaded present probe notes it)
  peak RSS (VmHWM)      in the frame loop / colour flow at the default
                        size, and after a resize to 1280 x 960
  CPU per frame         at 70 frames a second at 1280 x 960: wavedemo's
                        frame loop, logoview's colour flow
  idle                  wavedemo's keys screen, logoview's first-key wait:
                        share of a core over 10 s
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

BARE, PROBE, PACK, HARNESS = sys.argv[1:5]
sys.path.insert(0, HARNESS)
import harness  # noqa: E402

DEFAULT = (960, 720)
BIG = (1280, 960)


class Run:
    """One program started with the present probe on the display."""

    def __init__(self, display, argv, work):
        fd, self.log = tempfile.mkstemp(prefix="presents-", dir=work)
        os.close(fd)
        env = {"LD_PRELOAD": PROBE, "ZENTH_BENCH_PRESENTS": self.log}
        self.t0 = time.monotonic_ns()
        self.app = display.start(argv, cwd=work, env=env)

    def presents(self):
        with open(self.log, "rb") as f:
            data = f.read(16)
        if len(data) < 16:
            return 0, 0
        return int.from_bytes(data[:8], "little"), int.from_bytes(data[8:], "little")

    def first_frame_ms(self, timeout=10.0):
        first = self.app.wait_for(lambda: self.presents()[0], timeout, "the first frame", interval=0.0005)
        return (first - self.t0) / 1e6

    def cpu_s(self):
        """CPU time of all the process's threads, from the scheduler's ns counts."""
        total = 0
        task = f"/proc/{self.app.proc.pid}/task"
        for tid in os.listdir(task):
            try:
                with open(f"{task}/{tid}/schedstat") as f:
                    total += int(f.read().split()[0])
            except (FileNotFoundError, ProcessLookupError):
                pass  # a thread that ended just now
        return total / 1e9

    def hwm_mb(self):
        with open(f"/proc/{self.app.proc.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024
        return float("nan")

    def measure(self, seconds):
        """(CPU seconds, frames presented) over the time."""
        c0, f0 = self.cpu_s(), self.presents()[1]
        time.sleep(seconds)
        return self.cpu_s() - c0, self.presents()[1] - f0

    def resize(self, size):
        self.app._focus()
        self.app._xdotool("windowsize", "--sync", str(self.app.window), str(size[0]), str(size[1]))

    def end(self):
        self.app.terminate()
        try:
            self.app.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.app.proc.kill()
            self.app.proc.wait()


def bare(size, fps):
    return [BARE, str(size[0]), str(size[1]), str(fps)]


PROGRAMS = {"bare SDL2": None, "wavedemo": [os.path.join(PACK, "wavedemo")],
            "logoview": [os.path.join(PACK, "logoview")]}


def into_motion(name, run):
    """wavedemo to its frame loop, logoview to its colour flow."""
    run.app.wait_window()
    if name == "wavedemo":
        # Held until graphics mode shows; the picture held still by SPACE
        # presents nothing new, so the count is taken after the release.
        n0 = run.presents()[1]
        run.app.keydown("space")
        try:
            run.app.wait_for(lambda: run.presents()[1] > n0, 10, "graphics mode")
            time.sleep(0.1)
        finally:
            run.app.keyup("space")
        n0 = run.presents()[1]
        run.app.wait_for(lambda: run.presents()[1] > n0 + 20, 10, "the frame loop")
    elif name == "logoview":
        time.sleep(0.3)
        run.app.key("space")
        n0 = run.presents()[1]
        run.app.wait_for(lambda: run.presents()[1] > n0 + 20, 10, "the colour flow")


def main():
    work = tempfile.mkdtemp(prefix="window-goals-")
    for f in ("quazmor.pcx", "zenth.v"):
        os.symlink(os.path.join(PACK, f), os.path.join(work, f))
    rows = {}
    with harness.Display(width=1600, height=1200) as display:
        # Exec to first frame.
        for name, argv in PROGRAMS.items():
            times = []
            for _ in range(5):
                run = Run(display, argv or bare(DEFAULT, 0), work)
                times.append(run.first_frame_ms())
                run.end()
            rows.setdefault(name, {})["first"] = statistics.median(times)
        # Peak RSS and CPU per frame in motion.
        for name, argv in PROGRAMS.items():
            run = Run(display, argv or bare(DEFAULT, 70), work)
            run.first_frame_ms()
            into_motion(name, run)
            time.sleep(1.0)
            rows[name]["rss"] = run.hwm_mb()
            if argv:
                run.resize(BIG)
            else:
                run.end()
                run = Run(display, bare(BIG, 70), work)
                run.first_frame_ms()
            time.sleep(1.0)
            cpu, frames = run.measure(3.0)
            rows[name]["rss_big"] = run.hwm_mb()
            rows[name]["fps"] = frames / 3.0
            rows[name]["cpu_frame"] = cpu * 1000 / frames if frames else float("nan")
            run.end()
        # Idle: all three at once, 10 s.
        runs = {name: Run(display, argv or bare(DEFAULT, 0), work) for name, argv in PROGRAMS.items()}
        for run in runs.values():
            run.first_frame_ms()
        time.sleep(1.0)
        starts = {name: run.cpu_s() for name, run in runs.items()}
        time.sleep(10.0)
        for name, run in runs.items():
            rows[name]["idle"] = (run.cpu_s() - starts[name]) * 100 / 10.0
            run.end()
    subprocess.run(["rm", "-rf", work])

    b = rows["bare SDL2"]
    print(f"window goals on Xvfb (present path: {os.environ.get('ZENTH_PRESENT') or 'auto'}), "
          f"bare SDL2 = SDL's default renderer presenting a frame of the same size, same run")
    print(f"{'':34}{'bare SDL2':>12}{'wavedemo':>12}{'logoview':>12}   goal")
    def line(label, key, fmt, goal, ok):
        cells = "".join(f"{format(rows[n][key], fmt):>12}" for n in PROGRAMS)
        verdict = "  ".join(f"{n}: {'met' if ok(rows[n][key]) else 'MISSED'}" for n in ("wavedemo", "logoview"))
        print(f"{label:34}{cells}   {goal}  [{verdict}]")
    line("exec to first frame (ms)", "first", ".1f", f"<= 1.2x bare = {1.2 * b['first']:.1f}",
         lambda v: v <= 1.2 * b["first"])
    line("peak RSS, default size (MB)", "rss", ".1f", "<= 25", lambda v: v <= 25)
    line("peak RSS, after 1280x960 (MB)", "rss_big", ".1f", "<= 25", lambda v: v <= 25)
    line("frames a second at 1280x960", "fps", ".1f", "70", lambda v: v >= 65)
    line("CPU per frame at 1280x960 (ms)", "cpu_frame", ".3f", f"<= 0.7x bare = {0.7 * b['cpu_frame']:.3f}",
         lambda v: v <= 0.7 * b["cpu_frame"])
    for n in ("wavedemo", "logoview"):
        print(f"{'':34}{n} CPU per frame = {rows[n]['cpu_frame'] / b['cpu_frame']:.2f}x bare")
    line("idle, % of a core over 10 s", "idle", ".3f", "<= 0.2", lambda v: v <= 0.2)


if __name__ == "__main__":
    try:
        main()
    except harness.HarnessError as e:
        # make bench goes on to the other benchmarks; the reason is printed.
        print(f"window goals: not measured: {e}")
