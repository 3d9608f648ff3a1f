#!/usr/bin/env python3
"""pic2ansi: a ZENTHAPP screen source (zenthapp/screens/*.pic) as ANSI art,
the way ANSI editors save it, so that an artist can open the screen in one.

The art holds the cells the screen script draws (tools/ansicut.py cuts
both from the same source): row after row from column 1, runs of empty
cells as cursor moves, colours in SGR 0, 1, 30-37 and 40-47, CR LF after a
row that ends before column 80. A SAUCE record follows (80 columns, 9-dot
letters, the VGA's aspect, font "IBM VGA"), with comment lines starting
"pic " that keep the source's own lines (name, chunks, after, clear,
settings), so that tools/ansi2pic turns the art, edited or not, back into
the same source: cut again, it gives the same screen script byte for byte.

Usage:
  pic2ansi.py SOURCE.pic OUT.ans [--set NAME=VALUE ...] [--author A] [--group G]
  pic2ansi.py --all SCREENS_DIR OUT_DIR [--set NAME=VALUE ...]
The SAUCE date is SOURCE_DATE_EPOCH's day when it is set, else today's.
"""
import argparse
import os
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ansicut  # noqa: E402

ESC = "\x1b"
COLS = 80
# The SAUCE title of each screen, by its script's name without the 'k'.
TITLES = {"Title": "zenth title screen", "Menu": "zenth main menu",
          "Info": "zenth information screen", "ArtistPage": "zenth artist form",
          "CourierPage": "zenth courier form", "FreeTextPage": "zenth free-text page"}
# TFlags: letter spacing 9 dots (bits 1-2 = 2), legacy aspect (bits 3-4 = 1).
FLAGS_9DOT_LEGACY = (2 << 1) | (1 << 3)


def plain(name):
    """A script's name without a constant's leading 'k' (kTitle: Title)."""
    return name[1:] if len(name) > 1 and name[0] == "k" and name[1].isupper() else name


def sauce_text(text, size):
    """A CP437-clean fixed field: characters code page 437 lacks become '?',
    control characters a blank; cut to size, padded with blanks."""
    out = bytearray()
    for ch in text:
        try:
            b = ch.encode("cp437")
        except UnicodeEncodeError:
            b = b"?"
        out += b" " if b[0] < 0x20 or b[0] == 0x7F else b
    return bytes(out[:size]).ljust(size, b" ")


def directive_lines(pic):
    lines = [f"pic name {pic.name}"]
    if pic.chunks is not None:
        lines.append(f"pic chunks {pic.chunks}")
    if pic.after:
        lines.append(f"pic after {pic.after}")
    if pic.clear:
        lines.append("pic clear")
    for cxx, key, value in pic.settings:
        lines.append(f'pic setting {cxx} {key} "{value}"')
    for line in lines:
        if len(line.encode("cp437", "replace")) > 64:
            raise ansicut.CutError(f"{line!r} is longer than a SAUCE comment line (64)")
    return lines


def art_body(pic):
    """The cells of the picture, row by row, as an editor writes them."""
    looks = {}
    ansicut.picture_tokens(pic, looks)
    if not looks:
        return f"{ESC}[0m".encode()
    last_row = max(r for r, _ in looks)
    state = ansicut.Sgr()
    out = bytearray(f"{ESC}[0m".encode())
    if pic.clear:
        out += f"{ESC}[2J".encode()
    for row in range(1, last_row + 1):
        cols = sorted(c for r, c in looks if r == row)
        col = 1
        for c in cols:
            if c > col:
                out += f"{ESC}[{c - col}C".encode()
            glyph, fg, bg = looks[(row, c)]
            out += state.change(fg, bg)
            out.append(glyph)
            col = c + 1
        if col <= COLS:
            out += b"\r\n"  # a row drawn up to column 80 wraps by itself
    out += f"{ESC}[0m".encode()
    return bytes(out)


def sauce(pic, body_size, rows, author, group, date):
    comments = [sauce_text(line, 64) for line in directive_lines(pic)]
    record = (b"SAUCE00" + sauce_text(TITLES.get(plain(pic.name), pic.name), 35)
              + sauce_text(author, 20) + sauce_text(group, 20) + sauce_text(date, 8)
              + struct.pack("<IBBHHHHBB", body_size, 1, 1, COLS, rows, 0, 0,
                            len(comments), FLAGS_9DOT_LEGACY)
              + b"IBM VGA".ljust(22, b"\0"))
    assert len(record) == 128
    return b"\x1a" + b"COMNT" + b"".join(comments) + record


def export(source, out, overrides, author, group, date):
    with open(source, encoding="utf-8") as f:
        pic = ansicut.parse_picture(f.read(), overrides)
    body = art_body(pic)
    looks = {}
    ansicut.picture_tokens(pic, looks)
    rows = max((r for r, _ in looks), default=0)
    data = body + sauce(pic, len(body), rows, author, group, date)
    part = out + ".part"
    with open(part, "wb") as f:
        f.write(data)
    os.replace(part, out)


def main(argv):
    ap = argparse.ArgumentParser(description="A ZENTHAPP screen source as ANSI art with SAUCE.")
    ap.add_argument("source", help="SOURCE.pic, or SCREENS_DIR with --all")
    ap.add_argument("out", help="OUT.ans, or OUT_DIR with --all")
    ap.add_argument("--all", action="store_true", help="every *.pic of SCREENS_DIR into OUT_DIR")
    ap.add_argument("--set", action="append", default=[], metavar="NAME=VALUE",
                    help="value of a build-time setting (as the build gives it)")
    ap.add_argument("--author", default="", help="the SAUCE author field")
    ap.add_argument("--group", default="zenth", help="the SAUCE group field")
    args = ap.parse_args(argv)
    overrides = ansicut.setting_overrides(ap, args.set)
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    date = time.strftime("%Y%m%d", time.gmtime(int(epoch)) if epoch else time.localtime())
    if args.all:
        os.makedirs(args.out, exist_ok=True)
        jobs = [(os.path.join(args.source, n), os.path.join(args.out, n[:-4] + ".ans"))
                for n in sorted(os.listdir(args.source)) if n.endswith(".pic")]
    else:
        jobs = [(args.source, args.out)]
    for src, dst in jobs:
        try:
            export(src, dst, overrides, args.author, args.group, date)
        except (ansicut.CutError, OSError) as e:
            print(f"pic2ansi: {src}: {e}", file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
