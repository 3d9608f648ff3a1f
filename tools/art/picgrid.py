#!/usr/bin/env python3
"""Shows the pixel and shade blocks of a picture source with their
coordinates, and puts runs of pixels into them, for drawing by hand.

  picgrid.py FILE.pic                  every block, each line labelled with
                                       its index in the block and its screen
                                       row (t/b: the cell's top or bottom
                                       pixel), under a ruler of x from 0
  picgrid.py FILE.pic --put [BLOCK [N]]
                                       reads lines "LINE X TEXT" on standard
                                       input and writes TEXT into line LINE
                                       of the block from column X ('.' clears
                                       a pixel); BLOCK is "pixels" (default)
                                       or "shade", N which one of them (from 0)

Columns x count from 0, so screen column x + 1 holds pixel x.
"""
import re
import sys

HEAD = re.compile(r"^(pixels|shade) (\d+)")


def blocks(lines):
    """(kind, first screen row, index of the first body line, end index)."""
    out = []
    i = 0
    while i < len(lines):
        m = HEAD.match(lines[i])
        if m:
            j = i + 1
            while j < len(lines) and lines[j].rstrip() != "end":
                j += 1
            if j == len(lines):
                raise SystemExit(f"line {i + 1}: block without 'end'")
            out.append((m.group(1), int(m.group(2)), i + 1, j))
            i = j
        i += 1
    return out


def show(lines):
    out = []
    for kind, top, start, end in blocks(lines):
        out.append(f"{kind} {top} (from line {start + 1})")
        out.append("       " + "".join(str(x // 10 % 10) for x in range(80)))
        out.append("       " + "".join(str(x % 10) for x in range(80)))
        for k, row in enumerate(lines[start:end]):
            if kind == "pixels":
                label = f"{k:2d} {top + k // 2:2d}{'tb'[k % 2]}"
            else:
                label = f"{k:2d} {top + k:2d} "
            out.append(f"{label:7s}{row}")
    return out


def put(lines, edits, kind="pixels", which=0):
    found = [b for b in blocks(lines) if b[0] == kind]
    if which >= len(found):
        raise SystemExit(f"no {kind} block number {which}")
    _, _, start, end = found[which]
    body = lines[start:end]
    for edit in edits:
        if not edit.strip():
            continue
        k, x, text = edit.split(" ", 2)
        k, x = int(k), int(x)
        if x + len(text) > 80:
            raise SystemExit(f"{edit!r}: past column 80")
        while len(body) <= k:
            body.append("")
        row = body[k].ljust(x + len(text), ".")
        body[k] = (row[:x] + text + row[x + len(text):]).rstrip(".")
    return lines[:start] + body + lines[end:]


def main(argv):
    if not argv:
        sys.exit(__doc__)
    path = argv[0]
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    if len(argv) == 1:
        print("\n".join(show(lines)))
        return 0
    if argv[1] != "--put":
        sys.exit(__doc__)
    kind = argv[2] if len(argv) > 2 else "pixels"
    which = int(argv[3]) if len(argv) > 3 else 0
    lines = put(lines, sys.stdin.read().split("\n"), kind, which)
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
