#!/usr/bin/env python3
"""A terminal-only build (-DZENTH_WINDOW=OFF) configures and builds from a
clean folder without SDL2 or Xlib, and its ZENTHAPP links neither, has no
window option and no window module beside it."""
import subprocess
import sys
import tempfile
from pathlib import Path


def run(*args):
    done = subprocess.run(args, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"{' '.join(args)} failed ({done.returncode}):\n{done.stdout[-4000:]}{done.stderr[-4000:]}")
    return done


def main():
    source, jobs = Path(sys.argv[1]), sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="zenth-terminal-only-") as tmp:
        build = Path(tmp)
        run("cmake", "-S", str(source), "-B", str(build), "-DZENTH_WINDOW=OFF", "-DZENTH_TESTS=OFF")
        run("cmake", "--build", str(build), "-j", jobs)
        pack = build / "pack"
        program = pack / "ZENTHAPP"
        needed = run("readelf", "-d", str(program)).stdout
        for library in ("libSDL2", "libX11"):
            assert library not in needed, f"ZENTHAPP links {library}:\n{needed}"
        assert not list(pack.glob("zenth-window*")), "a window module in a terminal-only pack"
        assert not (pack / "wavedemo").exists() and not (pack / "logoview").exists()
        assert run(str(program), "--version").stdout.startswith("ZENTHAPP ")
        window = subprocess.run([str(program), "--window"], capture_output=True, text=True)
        assert window.returncode == 2 and "--window" in window.stderr, window
    print("terminal-only build: ZENTHAPP without SDL2 or Xlib")


if __name__ == "__main__":
    main()
