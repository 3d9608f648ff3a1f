#!/usr/bin/env python3
"""Writes the pack as the group releases it: zenth-pack-<version>.zip.

The archive holds, at its top level as BBS file lists expect, the three
programs for Linux (x86-64, stripped), ZENTHAPP's window module beside
them (zenth-window.so, which ZENTHAPP loads when it opens a window), their
data files, the web folder, README.md, LICENSE, FILE_ID.DIZ and ZENTH.NFO. The version is the one of
the top CMakeLists.txt's project(); the DIZ and the NFO are made from the
templates beside this script, in code page 437 with CR LF, and checked:
the DIZ at most 45 columns and 10 lines, the NFO at most 80 columns, both
printable code page 437.

The archive is reproducible: entries sorted by name, every date the same
(SOURCE_DATE_EPOCH, else the time of the source's last commit, else
1980-01-01), fixed permissions (programs 755, the rest 644), no extra
fields; the same inputs give the same bytes.

Usage: make_release.py --source DIR --pack DIR --web DIR --out DIR
                       [--diz TEMPLATE] [--nfo TEMPLATE]
                       [--quazmor FILE.pcx] [--logo FILE.v]
--quazmor and --logo put the group's own pictures in place of the pack's
quazmor.pcx and zenth.v, beside the programs and in the web folder.
       make_release.py --check-diz FILE      (the DIZ rules on a file)
Prints the archive's path.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAMS = ["ZENTHAPP", "wavedemo", "logoview"]
MODULES = ["zenth-window.so"]
DATA = ["quazmor.pcx", "zenth.v"]
DOCS = ["README.md", "LICENSE"]
DIZ_COLUMNS, DIZ_LINES, NFO_COLUMNS = 45, 10, 80
EPOCH_1980 = 315532800  # the earliest time a zip entry can hold


class ReleaseError(Exception):
    pass


def version(source):
    with open(os.path.join(source, "CMakeLists.txt"), encoding="utf-8") as f:
        m = re.search(r"project\(\s*zenth_pack\s+VERSION\s+([0-9][0-9.]*)", f.read())
    if not m:
        raise ReleaseError("CMakeLists.txt: no project(zenth_pack VERSION ...)")
    return m.group(1)


def release_time(source):
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    try:
        out = subprocess.run(["git", "-C", source, "log", "-1", "--format=%ct"],
                             capture_output=True, text=True, timeout=30)
        if out.returncode == 0 and out.stdout.strip():
            return int(out.stdout.strip())
    except (OSError, ValueError):
        pass
    return EPOCH_1980


def text_file(template, values, columns, lines, what):
    """A template (UTF-8) with {version}-style values as code page 437 text
    with CR LF, held to its column and line limits."""
    with open(template, encoding="utf-8") as f:
        text = f.read()
    for key, value in values.items():
        text = text.replace("{" + key + "}", value)
    rows = text.rstrip("\n").split("\n")
    data = b"\r\n".join(row.rstrip().encode("cp437", "strict") for row in rows) + b"\r\n"
    problems = check_text(data, columns, lines)
    if problems:
        raise ReleaseError(f"{what} ({template}): " + "; ".join(problems))
    return data


def check_text(data, columns, lines=None):
    """What breaks the rules of a DIZ or an NFO: lines of at most `columns`
    characters, at most `lines` lines, printable code page 437, CR LF."""
    problems = []
    rows = data.split(b"\r\n")
    if rows and rows[-1] == b"":
        rows.pop()
    if lines is not None and len(rows) > lines:
        problems.append(f"{len(rows)} lines, at most {lines}")
    for n, row in enumerate(rows, 1):
        if len(row) > columns:
            problems.append(f"line {n} is {len(row)} columns, at most {columns}")
        bad = [b for b in row if b < 0x20 or b in (0x7F, 0xFF)]
        if bad:
            problems.append(f"line {n} holds the control byte {bad[0]:02X}h")
    return problems


def stage(args, work):
    """Copies what goes into the archive into work/; returns the names."""
    names = []
    for name in PROGRAMS:
        src = os.path.join(args.pack, name)
        if not os.path.isfile(src):
            raise ReleaseError(f"{src} is missing (make build first)")
        dst = os.path.join(work, name)
        # Stripped: the release carries no debug information or build paths.
        subprocess.run(["strip", "--strip-all", "-o", dst, src], check=True)
        names.append(name)
    for name in MODULES:
        src = os.path.join(args.pack, name)
        if not os.path.isfile(src):
            raise ReleaseError(f"{src} is missing (make build first)")
        # Its dynamic symbols stay: the module's entry and what it binds to.
        subprocess.run(["strip", "--strip-unneeded", "-o", os.path.join(work, name), src], check=True)
        names.append(name)
    own = {"quazmor.pcx": args.quazmor, "zenth.v": args.logo}
    for name in DATA:
        shutil.copyfile(own[name] or os.path.join(args.pack, name), os.path.join(work, name))
        names.append(name)
    for name in DOCS:
        shutil.copyfile(os.path.join(args.source, name), os.path.join(work, name))
        names.append(name)
    if not os.path.isfile(os.path.join(args.web, "index.html")):
        raise ReleaseError(f"{args.web}/index.html is missing (make web first)")
    for root, _dirs, files in os.walk(args.web):
        for f in files:
            path = os.path.join(root, f)
            rel = os.path.relpath(path, args.web)
            dst = os.path.join(work, "web", rel)
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            shutil.copyfile(own.get(rel) or path, dst)
            names.append("web/" + rel.replace(os.sep, "/"))
    values = {"version": args.version}
    with open(os.path.join(work, "FILE_ID.DIZ"), "wb") as f:
        f.write(text_file(args.diz, values, DIZ_COLUMNS, DIZ_LINES, "FILE_ID.DIZ"))
    with open(os.path.join(work, "ZENTH.NFO"), "wb") as f:
        f.write(text_file(args.nfo, values, NFO_COLUMNS, None, "ZENTH.NFO"))
    names += ["FILE_ID.DIZ", "ZENTH.NFO"]
    return sorted(names)


def write_zip(path, work, names, when):
    stamp = time.gmtime(max(when, EPOCH_1980))[:6]
    part = path + ".part"
    with zipfile.ZipFile(part, "w") as z:
        for name in names:
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.create_system = 3  # Unix, so that the modes below count
            mode = 0o755 if name in PROGRAMS else 0o644
            info.external_attr = (0o100000 | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(work, name), "rb") as f:
                z.writestr(info, f.read(), compresslevel=9)
    os.replace(part, path)


def main(argv):
    ap = argparse.ArgumentParser(description="Write zenth-pack-<version>.zip.")
    ap.add_argument("--source", help="the source tree (CMakeLists.txt, README.md, LICENSE)")
    ap.add_argument("--pack", help="the build's pack folder")
    ap.add_argument("--web", help="the page's folder (make web)")
    ap.add_argument("--out", help="where the archive goes")
    ap.add_argument("--diz", default=os.path.join(HERE, "FILE_ID.DIZ.in"))
    ap.add_argument("--nfo", default=os.path.join(HERE, "ZENTH.NFO.in"))
    ap.add_argument("--quazmor", help="the group's own quazmor.pcx")
    ap.add_argument("--logo", help="the group's own zenth.v")
    ap.add_argument("--check-diz", metavar="FILE", help="only check FILE by the DIZ rules")
    args = ap.parse_args(argv)
    try:
        if args.check_diz:
            with open(args.check_diz, "rb") as f:
                problems = check_text(f.read(), DIZ_COLUMNS, DIZ_LINES)
            for p in problems:
                print(f"{args.check_diz}: {p}", file=sys.stderr)
            return 1 if problems else 0
        if not (args.source and args.pack and args.web and args.out):
            ap.error("--source, --pack, --web and --out are needed")
        args.version = version(args.source)
        os.makedirs(args.out, exist_ok=True)
        path = os.path.join(args.out, f"zenth-pack-{args.version}.zip")
        with tempfile.TemporaryDirectory(prefix="zenth-release-") as work:
            names = stage(args, work)
            write_zip(path, work, names, release_time(args.source))
    except (ReleaseError, OSError, subprocess.CalledProcessError, UnicodeEncodeError) as e:
        print(f"make_release: {e}", file=sys.stderr)
        return 1
    print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
