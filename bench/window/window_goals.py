#!/usr/bin/env python3
"""The window's goals, measured on an Xvfb of its own in one run, beside two
bare SDL2 programs:

  bare surface   bare_sdl_surface: the same 320 x 200 frame of 256 colours
                 written on the CPU into the window's surface (each output
                 row computed once, the rest copied), 70 frames a second; a
                 wave frame (every pixel moves) or a palette step (the
                 colours rotate). The floor the goals are set against.
  bare GL        bare_sdl_present: SDL's default renderer (here OpenGL on
                 Mesa's CPU rasteriser) presenting a frame of the window's size.

Prints the figures side by side with the goals; never fails because a
figure misses its goal.

Usage: window_goals.py BARE_GL BARE_SURFACE PRESENT_PROBE_SO PACK_DIR HARNESS_DIR

  exec to first frame   median of 5 starts, from exec to the first present
                        on the display (the preloaded present probe notes it)
  CPU per frame         at 640 x 480, 1280 x 960 and 2560 x 1920 over 2 s in
                        motion (wavedemo's frame loop, logoview's colour flow):
                        the program's threads, and the X server's CPU in
                        the same seconds, per frame presented; the median
                        of 3 rounds in which the programs take turns
  peak RSS (VmHWM)      after each of those sizes (every program starts at
                        960 x 720 and is resized up, the bare ones too)
  idle                  each program alone for 10 s in its wait (wavedemo's
                        keys screen, logoview's first-key wait, ZENTHAPP's
                        pause prompt in its window, the bare programs after
                        their one frame): share of a core, and with the X
                        server's share in the same seconds, and wakes
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

BARE_GL, BARE_SURFACE, PROBE, PACK, HARNESS = sys.argv[1:6]
sys.path.insert(0, HARNESS)
import harness  # noqa: E402

DEFAULT = (960, 720)
SIZES = [(640, 480), (1280, 960), (2560, 1920)]
MEASURE_S = 2.0
# The text cursor's changes a second, as the VGA blinks it.
BLINKS_PER_S = 70 / 8
# The programs in motion take turns this many times; each figure is the
# median of its rounds (a busy machine's drift falls on every program).
ROUNDS = 3


def per_thread(pid, name, read):
    """The sum over the process's threads of read(text of /proc/PID/task/TID/NAME);
    a thread that ended just now counts nothing."""
    total = 0
    task = f"/proc/{pid}/task"
    for tid in os.listdir(task):
        try:
            with open(f"{task}/{tid}/{name}") as f:
                total += read(f.read())
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total


def wakes(pid):
    """Times the process's threads went to sleep of their own accord so far."""
    def voluntary(status):
        return sum(int(line.split()[1]) for line in status.splitlines()
                   if line.startswith("voluntary_ctxt_switches:"))
    return per_thread(pid, "status", voluntary)


def schedstat_s(pid):
    """CPU time of all the process's threads, from the scheduler's ns counts."""
    return per_thread(pid, "schedstat", lambda text: int(text.split()[0])) / 1e9


class Run:
    """One program started with the present probe on the display."""

    def __init__(self, display, argv, work):
        fd, self.log = tempfile.mkstemp(prefix="presents-", dir=work)
        os.close(fd)
        env = {"LD_PRELOAD": PROBE, "ZENTH_BENCH_PRESENTS": self.log}
        self.display = display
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

    def hwm_mb(self):
        with open(f"/proc/{self.app.proc.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024
        return float("nan")

    def measure(self, seconds):
        """(program CPU s, X server CPU s, frames presented, wakes a second) over the time."""
        pid, xpid = self.app.proc.pid, self.display._xvfb.pid
        c0, x0, f0, w0 = schedstat_s(pid), schedstat_s(xpid), self.presents()[1], wakes(pid)
        time.sleep(seconds)
        return (schedstat_s(pid) - c0, schedstat_s(xpid) - x0, self.presents()[1] - f0,
                (wakes(pid) - w0) / seconds)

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


def pack(name):
    return [os.path.join(PACK, name)]


# In motion: (label, argv, how it gets into motion).
MOTION = {
    "bare GL": ([BARE_GL, str(DEFAULT[0]), str(DEFAULT[1]), "70"], None),
    "bare surface wave": ([BARE_SURFACE, str(DEFAULT[0]), str(DEFAULT[1]), "70", "wave"], None),
    "bare surface palette": ([BARE_SURFACE, str(DEFAULT[0]), str(DEFAULT[1]), "70", "palette"], None),
    "wavedemo": (pack("wavedemo"), "wavedemo"),
    "logoview": (pack("logoview"), "logoview"),
}
# Idle, and to the first frame.
IDLE = {
    "bare GL": [BARE_GL, str(DEFAULT[0]), str(DEFAULT[1]), "0"],
    "bare surface": [BARE_SURFACE, str(DEFAULT[0]), str(DEFAULT[1]), "0", "wave"],
    "wavedemo": pack("wavedemo"),
    "logoview": pack("logoview"),
    "ZENTHAPP": pack("ZENTHAPP"),
}


def into_motion(how, run):
    """wavedemo to its frame loop, logoview to its colour flow."""
    run.app.wait_window()
    if how == "wavedemo":
        # Held until graphics mode shows; the picture held still by SPACE
        # presents nothing new, so the count is taken after the release.
        n0 = run.presents()[1]
        run.app.keydown("space")
        try:
            run.app.wait_for(lambda: run.presents()[1] > n0, 10, "graphics mode")
            time.sleep(0.1)
        finally:
            run.app.keyup("space")
    elif how == "logoview":
        time.sleep(0.3)
        run.app.key("space")
    n0 = run.presents()[1]
    run.app.wait_for(lambda: run.presents()[1] > n0 + 20, 10, "frames in motion")


def main():
    work = tempfile.mkdtemp(prefix="window-goals-")
    for f in ("quazmor.pcx", "zenth.v"):
        os.symlink(os.path.join(PACK, f), os.path.join(work, f))
    first, motion, idle = {}, {}, {}
    big = SIZES[-1]
    with harness.Display(width=big[0] + 16, height=big[1] + 16) as display:
        for name, argv in IDLE.items():
            times = []
            for _ in range(5):
                run = Run(display, argv, work)
                times.append(run.first_frame_ms())
                run.end()
            first[name] = statistics.median(times)
        rounds = {}
        for _ in range(ROUNDS):
            for name, (argv, how) in MOTION.items():
                run = Run(display, argv, work)
                run.first_frame_ms()
                into_motion(how, run)
                for size in SIZES:
                    run.resize(size)
                    time.sleep(0.7)
                    cpu, xcpu, frames, woke = run.measure(MEASURE_S)
                    f = max(frames, 1)
                    rounds.setdefault((name, size), []).append(
                        {"prog": cpu * 1000 / f, "x": xcpu * 1000 / f, "fps": frames / MEASURE_S,
                         "rss": run.hwm_mb(), "wakes": woke})
                run.end()
        for key, runs in rounds.items():
            motion[key] = {k: statistics.median(r[k] for r in runs) for k in runs[0]}
        for name, argv in IDLE.items():
            run = Run(display, argv, work)
            run.first_frame_ms()
            run.app.wait_window()
            # ZENTHAPP's title plays its pauses first (about 2 s), then waits.
            time.sleep(5.0 if name == "ZENTHAPP" else 1.0)
            cpu, xcpu, _, woke = run.measure(10.0)
            idle[name] = (cpu * 10.0, (cpu + xcpu) * 10.0, woke)  # % of a core over 10 s
            run.end()
    subprocess.run(["rm", "-rf", work])

    def verdict(ok):
        return "met" if ok else "MISSED"

    print(f"window goals on Xvfb (present path: {os.environ.get('ZENTH_PRESENT') or 'auto'}), one run; "
          "bare surface = the same 320x200 frame written into the window surface, "
          "bare GL = SDL's default renderer")
    print()
    print("exec to first frame, median of 5 (ms)")
    print("  " + "".join(f"{n:>14}" for n in IDLE) + "   goal")
    print("  " + "".join(f"{first[n]:>14.1f}" for n in IDLE) +
          "   window programs as before (last round: <= 1.2x bare GL)")
    print()
    print(f"CPU per frame at 70 frames a second, ms: program + X server = total (frames a second), "
          f"median of {ROUNDS} rounds")
    print(f"  {'':22}{'bare GL':>22}{'bare surface':>22}{'pack':>22}   pack / bare surface: "
          "program (goal <= 1.2x), total (<= 1.1x)")
    for prog, bare, what in (("wavedemo", "bare surface wave", "wave"), ("logoview", "bare surface palette", "palette")):
        for size in SIZES:
            cells = ""
            for n in ("bare GL", bare, prog):
                m = motion[n, size]
                cells += f"{m['prog']:>6.3f}+{m['x']:.3f}={m['prog'] + m['x']:.3f}({m['fps']:>3.0f})".rjust(22)
            p, b = motion[prog, size], motion[bare, size]
            rp = p["prog"] / b["prog"]
            rt = (p["prog"] + p["x"]) / (b["prog"] + b["x"])
            label = f"{prog} {size[0]}x{size[1]}"
            print(f"  {label:22}{cells}   {rp:.2f}x [{verdict(rp <= 1.2)}], {rt:.2f}x [{verdict(rt <= 1.1)}]")
    print()
    print("peak RSS after each size (MB), every program from 960x720 up")
    print(f"  {'':22}" + "".join(f"{n:>22}" for n in MOTION) + "   goal: pack <= bare surface + 1")
    for size in SIZES:
        label = f"{size[0]}x{size[1]}"
        cells = "".join(f"{motion[n, size]['rss']:>22.1f}" for n in MOTION)
        checks = []
        for prog, bare in (("wavedemo", "bare surface wave"), ("logoview", "bare surface palette")):
            ok = motion[prog, size]["rss"] <= motion[bare, size]["rss"] + 1
            checks.append(f"{prog}: {verdict(ok)}")
        print(f"  {label:22}{cells}   [{', '.join(checks)}]")
    print()
    print("wakes a second in motion (the program's sleeps)")
    print(f"  {'':22}" + "".join(f"{n:>22}" for n in MOTION))
    for size in SIZES:
        label = f"{size[0]}x{size[1]}"
        print(f"  {label:22}" + "".join(f"{motion[n, size]['wakes']:>22.0f}" for n in MOTION))
    print()
    print("idle, % of a core over 10 s: the program alone / with the X server (wakes a second)")
    print("  " + "".join(f"{n:>22}" for n in IDLE))
    print("  " + "".join(f"{idle[n][0]:.3f} / {idle[n][1]:.3f} ({idle[n][2]:.1f})".rjust(22) for n in IDLE))
    # Per change of the cursor (lit 8 retraces, dark 8: 70 / 8 a second).
    prog_us = idle["wavedemo"][0] / 100 * 1e6 / BLINKS_PER_S
    x_us = (idle["wavedemo"][1] - idle["wavedemo"][0]) / 100 * 1e6 / BLINKS_PER_S
    print(f"  wavedemo's keys screen per blink ({BLINKS_PER_S} a second): program {prog_us:.0f} us, "
          f"X server {x_us:.0f} us, {idle['wavedemo'][2] / BLINKS_PER_S:.2f} wakes")
    print(f"  goals: wavedemo's keys screen <= 0.1 with the X server [{verdict(idle['wavedemo'][1] <= 0.1)}]; "
          f"logoview 0.00 [{verdict(round(idle['logoview'][0], 2) == 0)}]. ZENTHAPP's window blinks its "
          "cursor as the keys screen does; its goal, 0.00 in a terminal, is terminal_bench's "
          "BM_IdleCpuZenthappMenu")


if __name__ == "__main__":
    try:
        main()
    except harness.HarnessError as e:
        # make bench goes on to the other benchmarks; the reason is printed.
        print(f"window goals: not measured: {e}")
