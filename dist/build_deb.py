#!/usr/bin/env python3
"""Builds the Debian package from debian/ and holds it to lintian.

Usage: build_deb.py --source DIR --out DIR [--jobs N] [--no-lintian] [--unpack ROOT]

The source tree's files (what git tracks or would track; without git, all
but build folders) are copied to OUT/src, dpkg-buildpackage builds the
binary package there (the CMake build without tests, debian/rules), and
the .deb lands in OUT: zenth-pack_<version>_<arch>.deb. lintian then must
report no error and no warning (overrides, each with its reason, are in
debian/). With --unpack the package is unpacked into ROOT (dpkg-deb -x,
ROOT made anew). The .deb's path is the last line printed.
Python 3 standard library only; needs dpkg-dev, debhelper and lintian.
"""

import argparse
import glob
import os
import shutil
import subprocess
import sys

SKIP = ("build", ".git", "node_modules", "obj-")


def source_files(source):
    """The tree's files, relative to it."""
    try:
        out = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others",
                              "--exclude-standard"], capture_output=True, check=True).stdout
        return [f for f in out.decode().split("\0") if f and os.path.lexists(os.path.join(source, f))]
    except (OSError, subprocess.CalledProcessError):
        files = []
        for root, dirs, names in os.walk(source):
            dirs[:] = [d for d in dirs if not d.startswith(SKIP)]
            files += [os.path.relpath(os.path.join(root, n), source) for n in names]
        return files


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--source", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--no-lintian", action="store_true")
    parser.add_argument("--unpack")
    args = parser.parse_args()
    source = os.path.abspath(args.source)
    out = os.path.abspath(args.out)
    src = os.path.join(out, "src")
    shutil.rmtree(src, ignore_errors=True)
    for old in glob.glob(os.path.join(out, "zenth-pack_*")):
        os.remove(old)
    for rel in source_files(source):
        dest = os.path.join(src, rel)
        os.makedirs(os.path.dirname(dest), exist_ok=True)
        shutil.copy2(os.path.join(source, rel), dest, follow_symlinks=False)
    env = dict(os.environ, DEB_BUILD_OPTIONS=f"parallel={args.jobs} noddebs")
    for k in ("DISPLAY", "WAYLAND_DISPLAY", "MAKEFLAGS", "MFLAGS", "MAKELEVEL"):
        env.pop(k, None)
    build = subprocess.run(["dpkg-buildpackage", "-b", "-uc", "-us"], cwd=src, env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    log = os.path.join(out, "build.log")
    with open(log, "w") as f:
        f.write(build.stdout)
    if build.returncode != 0:
        sys.stdout.write(build.stdout[-6000:])
        sys.exit(f"build_deb: dpkg-buildpackage failed ({build.returncode}); the log: {log}")
    debs = sorted(glob.glob(os.path.join(out, "zenth-pack_*.deb")))
    if len(debs) != 1:
        sys.exit(f"build_deb: expected one zenth-pack .deb in {out}, found {debs}")
    deb = debs[0]
    if not args.no_lintian:
        lint = subprocess.run(["lintian", "--fail-on", "error,warning", "--show-overrides", deb],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        sys.stdout.write(lint.stdout)
        if lint.returncode != 0:
            sys.exit(f"build_deb: lintian found errors or warnings in {deb}")
    if args.unpack:
        shutil.rmtree(args.unpack, ignore_errors=True)
        os.makedirs(args.unpack)
        subprocess.run(["dpkg-deb", "-x", deb, args.unpack], check=True)
    print(deb)


if __name__ == "__main__":
    main()
