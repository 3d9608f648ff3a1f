"""quazmor.pcx as wavedemo's window must show it, read here rather than by
the program, for the end-to-end tests. Python 3 standard library only."""

PAGE_BYTES = 320 * 200  # a screen page, as the platform's pc::kPageBytes
PALETTE_BYTES = 256 * 3  # a palette block, as pc::kPaletteBytes


def decode_pcx(path):
    """320 x 200 pixels and the 8-bit palette of a version-5 PCX."""
    data = open(path, "rb").read()
    marker = len(data) - 1 - PALETTE_BYTES
    assert data[1] >= 5 and data[marker] == 12
    pixels = bytearray()
    i = 128
    while i < marker and len(pixels) < PAGE_BYTES:
        b = data[i]
        if b >= 0xC0:
            pixels += bytes([data[i + 1]]) * (b & 63)
            i += 2
        else:
            pixels.append(b)
            i += 1
    return bytes(pixels[:PAGE_BYTES]), data[-PALETTE_BYTES:]


def shown_rgb(pixels, palette):
    """The picture as the window shows it: 6-bit DAC values widened to 8 bits."""
    def widen(v):
        v >>= 2
        return (v << 2) | (v >> 4)
    lut = [bytes(widen(palette[n * 3 + c]) for c in range(3)) for n in range(256)]
    return b"".join(lut[p] for p in pixels)


def rows(rgb):
    return [rgb[y * 960:(y + 1) * 960] for y in range(200)]


def picture_rows(path):
    """The file's picture as shown, row by row."""
    return rows(shown_rgb(*decode_pcx(path)))


def is_graphics(image):
    return image.width == 320 and image.height == 200


def flat_rotation(image, picture, step=1):
    """The one sideways rotation every row of the shot (every step-th) shows
    against the picture, or None when the rows differ."""
    got = rows(image.rgb)
    for s in range(320):
        if all(got[y] == picture[y][s * 3:] + picture[y][:s * 3] for y in range(0, 200, step)):
            return s
    return None
