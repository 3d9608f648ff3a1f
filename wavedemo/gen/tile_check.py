"""Checks that quazmor.pcx tiles: the demo scrolls it round both ways, so
the step in colour across each wrap edge (right column to left, bottom row
to top) must be no stronger than the steps between neighbouring columns or
rows inside the picture. A step is the mean colour distance over the whole
edge; the wrap may not exceed the median of the inner steps.

Usage: tile_check.py QUAZMOR.PCX WAVEDEMO_TESTS_DIR"""
import math
import statistics
import sys

sys.path.insert(0, sys.argv[2])
import wave_picture  # noqa: E402

W, H = 320, 200


def main():
    rgb = wave_picture.shown_rgb(*wave_picture.decode_pcx(sys.argv[1]))

    def px(x, y):
        i = (y * W + x) * 3
        return rgb[i:i + 3]

    def dist(a, b):
        return math.sqrt(sum((p - q) ** 2 for p, q in zip(a, b)))

    def col_step(x0, x1):
        return sum(dist(px(x0, y), px(x1, y)) for y in range(H)) / H

    def row_step(y0, y1):
        return sum(dist(px(x, y0), px(x, y1)) for x in range(W)) / W

    failed = False
    for name, inner, seam in (
            ("columns", [col_step(x, x + 1) for x in range(W - 1)], col_step(W - 1, 0)),
            ("rows", [row_step(y, y + 1) for y in range(H - 1)], row_step(H - 1, 0))):
        median = statistics.median(inner)
        print(f"{name}: wrap step {seam:.2f}, inner steps median {median:.2f}, max {max(inner):.2f}")
        if seam > median:
            print(f"  the wrap across the {name} shows as a seam")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
