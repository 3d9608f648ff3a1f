"""The picture converters: png2pcx makes the PCX wavedemo reads, png2logo
the zenth.v logoview shows, from a photo-like picture, flat art and a
picture of more than 256 colours.

Usage: converters_test.py PNG2PCX PNG2LOGO SOURCE_DIR
"""

import math
import os
import random
import re
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.append(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import pngfile  # noqa: E402

PNG2PCX = PNG2LOGO = SOURCE = None
W, H = 320, 200


def write_png(path, width, height, pixel, alpha=None):
    """An 8-bit RGB (or RGBA) PNG of pixel(x, y) -> (r, g, b)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows += bytes(pixel(x, y))
            if alpha:
                rows.append(alpha(x, y))
    with open(path, "wb") as f:
        f.write(pngfile.encode(width, height, 6 if alpha else 2, rows, level=-1))


def photo(x, y):
    """Something like a photograph: smooth light, texture, an edge."""
    r = 128 + 90 * math.sin(x / 37.0) * math.cos(y / 23.0)
    g = 100 + 80 * math.sin((x + y) / 50.0) + 20 * math.sin(x * 1.7) * math.sin(y * 1.3)
    b = 60 + 120 * (y / 480) + (60 if x > 400 - y / 3 else 0)
    return tuple(max(0, min(255, int(v))) for v in (r, g, b))


FLAT = [(0, 0, 0), (255, 255, 255), (170, 0, 0), (0, 85, 255), (255, 204, 0)]


def flat(x, y):
    """Flat art: four colours in tiles of 64 x 40 with black lines between,
    which run along the picture's edges too, so that it tiles."""
    if x % 64 < 2 or x % 64 >= 62 or y % 40 < 2 or y % 40 >= 38:
        return FLAT[0]
    return FLAT[1 + ((x // 64) + (y // 40)) % 4]


def six(c):
    """An 8-bit component as the 6-bit DAC shows it."""
    return ((c >> 2) << 2) | (c >> 6)


def many(x, y):
    """Far more than 256 colours: a smooth two-way gradient."""
    return (x * 255 // (W - 1), y * 255 // (H - 1), (x + y) * 255 // (W + H - 2))


def decode_pcx(path):
    sys.path.insert(0, os.path.join(SOURCE, "wavedemo", "tests"))
    import wave_picture
    return wave_picture.decode_pcx(path)


def report(out):
    return {
        "psnr": float(re.search(r"PSNR ([0-9.]+) dB", out).group(1)),
        "columns": re.search(r"columns: wrap step ([0-9.]+), inner steps median ([0-9.]+).*: (tiles|shows as a seam)", out),
        "rows": re.search(r"rows: wrap step ([0-9.]+), inner steps median ([0-9.]+).*: (tiles|shows as a seam)", out),
    }


def dac_after(pal, steps):
    """logoview's colour loop, step by step, on the DAC (as the viewer does it)."""
    dac = [list(pal[i * 3:i * 3 + 3]) for i in range(256)]
    i = 1
    for _ in range(steps):
        dac[i] = list(dac[(i + 1) % 256])
        if i == 255:
            dac[254] = list(dac[1])
            i = 0
        i += 1
    return dac


class Case(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory(prefix="converters-")
        self.tmp = self._tmp.name

    def tearDown(self):
        self._tmp.cleanup()

    def path(self, name):
        return os.path.join(self.tmp, name)

    def png(self, name, width, height, pixel, alpha=None):
        write_png(self.path(name), width, height, pixel, alpha)
        return self.path(name)

    def run_tool(self, tool, *args, code=0):
        r = subprocess.run([tool, *args], capture_output=True, text=True, timeout=120)
        self.assertEqual(r.returncode, code, r.stderr)
        return r


class Pcx(Case):
    def convert(self, src, *extra):
        out = self.path("quazmor.pcx")
        r = self.run_tool(PNG2PCX, *extra, src, out)
        with open(out, "rb") as f:
            data = f.read()
        return data, report(r.stdout), r.stdout

    def check_file(self, data):
        # Version 5, run-length coding, 8 bits, one plane, 320 x 200, the marker.
        self.assertEqual(data[0:4], b"\x0a\x05\x01\x08")
        self.assertEqual(struct.unpack("<4H", data[4:12]), (0, 0, 319, 199))
        self.assertEqual(data[65], 1)
        self.assertEqual(data[-769], 0x0C)
        pixels, palette = decode_pcx(self.path("quazmor.pcx"))
        self.assertEqual(len(pixels), W * H)
        return pixels, palette

    def test_photo(self):
        data, rep, out = self.convert(self.png("photo.png", 640, 480, photo))
        pixels, palette = self.check_file(data)
        self.assertGreater(len(set(pixels)), 200)  # the palette is used
        self.assertGreater(rep["psnr"], 27)  # dithered, as it looks rather than pixel for pixel
        self.assertIn("from", out)
        # The palette's bytes shift to the DAC's 6 bits without loss.
        self.assertTrue(all(((v >> 2) << 2 | (v >> 6)) == v for v in palette))

    def test_flat_art_keeps_its_colours_and_tiles(self):
        data, rep, _ = self.convert(self.png("flat.png", W, H, flat), "--no-dither")
        pixels, palette = self.check_file(data)
        shown = {tuple(palette[p * 3:p * 3 + 3]) for p in set(pixels)}
        self.assertEqual(shown, {tuple(six(c) for c in col) for col in FLAT})
        self.assertGreater(rep["psnr"], 40)
        self.assertEqual(rep["columns"].group(3), "tiles")
        self.assertEqual(rep["rows"].group(3), "tiles")

    def test_more_than_256_colours(self):
        plain, rep_plain, _ = self.convert(self.png("many.png", W, H, many), "--no-dither")
        self.check_file(plain)
        dithered, rep, _ = self.convert(self.path("many.png"))
        pixels, _ = self.check_file(dithered)
        self.assertLessEqual(len(set(pixels)), 256)
        self.assertGreater(rep["psnr"], 30)
        self.assertGreater(len(dithered), len(plain))  # dither breaks up the runs
        # A gradient across the picture does not tile: the wrap is a seam.
        self.assertEqual(rep["columns"].group(3), "shows as a seam")
        self.assertGreater(float(rep["columns"].group(1)), float(rep["columns"].group(2)))
        self.run_tool(PNG2PCX, "--max-seam", self.path("many.png"), self.path("x.pcx"), code=4)

    def test_shapes_and_transparency(self):
        # A wide picture, contained: black bars above and below.
        wide = self.png("wide.png", 400, 100, lambda x, y: (200, 40, 40))
        data, _, _ = self.convert(wide, "--fit", "contain", "--no-dither")
        pixels, palette = self.check_file(data)
        colour = lambda x, y: tuple(palette[pixels[y * W + x] * 3:pixels[y * W + x] * 3 + 3])
        self.assertEqual(colour(160, 5), (0, 0, 0))
        self.assertEqual(colour(160, 100), (six(200), 40, 40))
        # Half transparent over black.
        see = self.png("see.png", W, H, lambda x, y: (255, 255, 255), alpha=lambda x, y: 0 if x < 160 else 255)
        data, _, _ = self.convert(see, "--no-dither")
        pixels, palette = self.check_file(data)
        self.assertEqual(colour(10, 10), (0, 0, 0))
        self.assertEqual(colour(300, 10), (255, 255, 255))

    def test_wavedemo_s_own_picture_measures_as_its_check_does(self):
        # The pack's picture, through png2pcx unchanged: the seam figures are
        # the ones wavedemo/gen/tile_check.py prints for quazmor.pcx.
        sys.path.insert(0, os.path.join(SOURCE, "wavedemo", "tests"))
        import wave_picture
        pack_pcx = os.environ.get("QUAZMOR_PCX")
        if not pack_pcx:
            self.skipTest("QUAZMOR_PCX not given")
        rgb = wave_picture.shown_rgb(*wave_picture.decode_pcx(pack_pcx))
        src = self.png("q.png", W, H, lambda x, y: rgb[(y * W + x) * 3:(y * W + x) * 3 + 3])
        _, rep, _ = self.convert(src, "--no-dither")
        check = subprocess.run([sys.executable, os.path.join(SOURCE, "wavedemo", "gen", "tile_check.py"),
                                self.path("quazmor.pcx"), os.path.join(SOURCE, "wavedemo", "tests")],
                               capture_output=True, text=True, timeout=60)
        want = re.search(r"columns: wrap step ([0-9.]+), inner steps median ([0-9.]+)", check.stdout)
        self.assertEqual(rep["columns"].group(1, 2), want.group(1, 2))

    def test_errors(self):
        not_png = self.path("x.png")
        with open(not_png, "wb") as f:
            f.write(b"GIF89a...")
        for args, code in (([not_png, self.path("o.pcx")], 1), ([self.path("none.png"), self.path("o.pcx")], 1),
                           (["--colours", "1", not_png, self.path("o.pcx")], 2), ([not_png], 2)):
            with self.subTest(args=args):
                r = self.run_tool(PNG2PCX, *args, code=code)
                self.assertEqual(r.stderr.count("\n"), 1, r.stderr)
                self.assertFalse(os.path.exists(self.path("o.pcx")))
        self.assertIn("GPL-3", self.run_tool(PNG2PCX, "--help").stdout)


class Logo(Case):
    def convert(self, src, *extra):
        out = self.path("zenth.v")
        r = self.run_tool(PNG2LOGO, *extra, src, out)
        with open(out, "rb") as f:
            data = f.read()
        self.assertEqual(len(data), 768 + W * H)
        return data, r.stdout

    def test_the_palette_is_the_ring_logoview_turns(self):
        for name, pixel in (("photo", photo), ("flat", flat), ("many", many)):
            with self.subTest(name):
                size = (640, 480) if name == "photo" else (W, H)
                data, out = self.convert(self.png(name + ".png", *size, pixel))
                pal, pixels = data[:768], data[768:]
                colour = lambda i: pal[i * 3:i * 3 + 3]
                # Black stays: colours 0 and 255; colour 1 is the ring's last place.
                self.assertEqual(colour(0), b"\0\0\0")
                self.assertEqual(colour(255), b"\0\0\0")
                self.assertEqual(colour(1), colour(254))
                self.assertTrue(all(v < 64 for v in pal))
                used = set(pixels)
                self.assertFalse(used & {1, 255})
                # Neighbours on the ring are alike: the round trip is much
                # shorter than the colours in any shuffled order.
                ring = [colour(i) for i in range(2, 255)]
                step = lambda a, b: math.dist(a, b)
                length = sum(step(ring[k], ring[(k + 1) % 253]) for k in range(253))
                shuffled = ring[:]
                random.Random(1).shuffle(shuffled)
                other = sum(step(shuffled[k], shuffled[(k + 1) % 253]) for k in range(253))
                self.assertLess(length, other / 3)
                self.assertRegex(out, r"ring steps between neighbours: mean [0-9.]+, largest [0-9.]+")
                if name == "flat":
                    # Black (where the stripes part) stays; the rest is on the ring.
                    self.assertIn(0, used)
                    self.assertGreater(float(re.search(r"PSNR ([0-9.]+)", out).group(1)), 40)

    def test_preview_at_any_step(self):
        data, _ = self.convert(self.png("flat.png", W, H, flat))
        pal, pixels = data[:768], data[768:]
        for passes, steps in ((0, 0), (1, 0), (3, 0), (2, 100), (0, 254)):
            with self.subTest(passes=passes, steps=steps):
                out = self.path("preview.ppm")
                self.run_tool(PNG2LOGO, self.path("flat.png"), self.path("z2.v"), "--preview", out,
                              "--pass", str(passes), "--step", str(steps), "--scale", "2")
                with open(out, "rb") as f:
                    ppm = f.read()
                head = b"P6 640 %d 255\n" % (200 * 2)
                self.assertTrue(ppm.startswith(head), ppm[:20])
                body = ppm[len(head):]
                dac = dac_after(pal, passes * 255 + steps)
                widen = lambda v: (v << 2) | (v >> 4)
                for x, y in ((0, 0), (37, 11), (319, 199), (200, 120)):
                    want = bytes(widen(v) for v in dac[pixels[y * W + x]])
                    at = ((y * 2) * 640 + x * 2) * 3
                    self.assertEqual(body[at:at + 3], want, (x, y))

    def test_fixed_colour_and_fewer_colours(self):
        src = self.png("flat.png", W, H, flat)
        data, out = self.convert(src, "--fixed", "ffffff", "--colours", "8")
        pal, pixels = data[:768], data[768:]
        self.assertEqual(pal[0:3], b"\x3f\x3f\x3f")
        self.assertIn("fixed colour FFFFFF", out)
        white = [i for i in range(W * H) if flat(i % W, i // W) == (255, 255, 255)]
        self.assertTrue(all(pixels[i] == 0 for i in white))
        # Four colours spread round 253 places: the gaps between them filled,
        # so that no step of the flow is larger than a small one.
        ring = [pal[i * 3:i * 3 + 3] for i in range(2, 255)]
        self.assertGreater(len(set(ring)), 40)
        self.assertIn("4 colours of the picture on a ring of 253", out)
        self.assertLess(float(re.search(r"largest ([0-9.]+)", out).group(1)), 10)
        data, _ = self.convert(src, "--fixed", "none")
        self.assertNotIn(0, set(data[768:]))

    def test_errors(self):
        r = self.run_tool(PNG2LOGO, "--fixed", "red", "a.png", "b.v", code=2)
        self.assertEqual(r.stderr.count("\n"), 1)
        r = self.run_tool(PNG2LOGO, self.path("missing.png"), self.path("b.v"), code=1)
        self.assertFalse(os.path.exists(self.path("b.v")))
        self.assertIn("GPL-3", self.run_tool(PNG2LOGO, "--help").stdout)


if __name__ == "__main__":
    import warnings
    warnings.simplefilter("ignore", ResourceWarning)  # the PCX reader leaves its file to the collector
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    PNG2PCX, PNG2LOGO, SOURCE = (os.path.abspath(sys.argv.pop(1)) for _ in range(3))
    unittest.main(verbosity=2)
