"""PNG files at the byte level, for the build's and the tests' scripts:
the chunks of a file, the rows of its image data with the filters undone,
and a whole file from rows. 8-bit, not interlaced; Python 3 standard
library only."""

import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunks(data):
    """Each chunk after the signature as (kind, body, crc as stored), in order."""
    pos = 8
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = data[pos + 8 + length:pos + 12 + length]
        pos += 12 + length
        yield kind, body, crc


def crc_ok(kind, body, crc):
    return crc == struct.pack(">I", zlib.crc32(kind + body))


def unfilter(raw, width, height, bpp):
    """The image data (decompressed) as rows without their filter bytes,
    each filter undone: width * bpp bytes a row, rows top to bottom."""
    stride = width * bpp
    out, prev, i = bytearray(), bytearray(stride), 0
    for _ in range(height):
        kind = raw[i]
        line = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out += line
        prev = line
    return bytes(out)


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def encode(width, height, colour_type, rows, palette=None, level=9):
    """A whole PNG file: rows is the image data, each row's filter byte
    (0, none) before its pixels; palette the PLTE body for colour type 3."""
    ihdr = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return (SIGNATURE + chunk(b"IHDR", ihdr) + (chunk(b"PLTE", palette) if palette else b"") +
            chunk(b"IDAT", zlib.compress(bytes(rows), level)) + chunk(b"IEND", b""))
