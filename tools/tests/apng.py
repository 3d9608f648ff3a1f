"""A reader of (animated) PNG files for the tools' tests: every frame as the
picture a viewer shows at that moment, with its delay. Handles 8-bit RGB
and palette pictures, the five row filters, frames that replace a
rectangle (dispose none, blend source: what ansirender writes; anything
else is refused). Python 3 standard library only."""

import os
import struct
import sys
import zlib

sys.path.append(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import pngfile  # noqa: E402


class Frame:
    def __init__(self, rgb, delay, rect):
        self.rgb = rgb        # the whole picture after this frame, 3 bytes a pixel
        self.delay = delay    # seconds
        self.rect = rect      # (x, y, width, height) the frame replaced


class Animation:
    def __init__(self, width, height, frames, plays, declared):
        self.width, self.height = width, height
        self.frames = frames
        self.plays = plays
        self.declared = declared  # the frame count acTL gives (None: a still PNG)

    def pixel(self, frame, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.frames[frame].rgb[i:i + 3])


def read(path, pictures=True):
    """The animation; with pictures=False each frame's rgb is None (its
    rectangle and delay only), for long animations."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == pngfile.SIGNATURE, f"{path} is not a PNG"
    chunks = []
    for kind, body, crc in pngfile.chunks(data):
        assert pngfile.crc_ok(kind, body, crc), f"{path}: bad CRC in {kind}"
        chunks.append((kind, body))
        if kind == b"IEND":
            break
    assert chunks[0][0] == b"IHDR" and chunks[-1][0] == b"IEND", path
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    assert depth == 8 and colour in (2, 3) and interlace == 0, (depth, colour, interlace)
    bpp = 3 if colour == 2 else 1
    palette = next((b for k, b in chunks if k == b"PLTE"), None)
    declared = plays = None
    for k, b in chunks:
        if k == b"acTL":
            declared, plays = struct.unpack(">II", b)

    def to_rgb(pixels):
        if colour == 2:
            return pixels
        return b"".join(palette[p * 3:p * 3 + 3] for p in pixels)

    canvas = bytearray(width * height * 3)
    frames, control, parts, sequence = [], None, [], []

    def finish():
        if control is None:
            return
        fw, fh, fx, fy, num, den, dispose, blend = control
        assert dispose == 0 and blend == 0, (dispose, blend)
        assert fx + fw <= width and fy + fh <= height
        if not pictures:
            frames.append(Frame(None, num / (den or 100), (fx, fy, fw, fh)))
            return
        rgb = to_rgb(pngfile.unfilter(zlib.decompress(b"".join(parts)), fw, fh, bpp))
        for y in range(fh):
            row = rgb[y * fw * 3:(y + 1) * fw * 3]
            at = ((fy + y) * width + fx) * 3
            canvas[at:at + fw * 3] = row
        frames.append(Frame(bytes(canvas), num / (den or 100), (fx, fy, fw, fh)))

    for k, b in chunks:
        if k == b"fcTL":
            finish()
            seq, fw, fh, fx, fy, num, den, dispose, blend = struct.unpack(">IIIIIHHBB", b)
            sequence.append(seq)
            control, parts = (fw, fh, fx, fy, num, den, dispose, blend), []
        elif k == b"IDAT":
            if control is None:  # a still picture, or a default image outside the animation
                control, parts = (width, height, 0, 0, 0, 1, 0, 0), []
            parts.append(b)
        elif k == b"fdAT":
            sequence.append(struct.unpack(">I", b[:4])[0])
            parts.append(b[4:])
    finish()
    assert sequence == list(range(len(sequence))), "sequence numbers out of order"
    if declared is not None:
        assert declared == len(frames), f"acTL says {declared} frames, there are {len(frames)}"
    return Animation(width, height, frames, plays, declared)
