#!/usr/bin/env python3
"""Writes the synthetic seeds of the fuzz corpora into fuzz/corpus/<name>/.

The seeds are small on purpose (the whole corpus stays well under 200 KB).
The console driver's screen-*.ans seeds are real ZENTHAPP screens as the
program prints them and are not made here; crash-* files are regressions
and are never touched.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(bytes(data))


def pcx_rows(width, height, pixel):
    """Run-length codes of a picture, one scan line at a time."""
    out = bytearray()
    for y in range(height):
        x = 0
        while x < width:
            v = pixel(x, y)
            n = 1
            while x + n < width and n < 63 and pixel(x + n, y) == v:
                n += 1
            if n > 1 or v >= 0xC0:
                out += bytes([0xC0 | n, v])
            else:
                out.append(v)
            x += n
    return out


def pcx_file(data, version=5, marker=12):
    head = bytearray(128)
    head[0:4] = bytes([10, version, 1, 8])
    head[8:12] = bytes([319 & 255, 319 >> 8, 199 & 255, 199 >> 8])
    head[65] = 1
    head[66:68] = bytes([320 & 255, 320 >> 8])
    palette = bytearray()
    for i in range(256):
        palette += bytes([i, (i * 2) & 255, 255 - i])
    return bytes(head) + bytes(data) + bytes([marker]) + bytes(palette)


def pcx_seeds():
    stripes = pcx_rows(320, 200, lambda x, y: (x // 40 + y // 25) & 15)
    put("pcx", "stripes.pcx", pcx_file(stripes))
    put("pcx", "tiny.pcx", pcx_file([0xC5, 0x30, 0x31, 0xC0, 0x07, 0xFF]))
    put("pcx", "version4.pcx", pcx_file([0xC3, 0x01], version=4))
    put("pcx", "no-marker.pcx", pcx_file([0xC3, 0x01, 0x02], marker=11))
    put("pcx", "count-at-end.pcx", pcx_file([0x01, 0xC4]))
    put("pcx", "one-byte.pcx", [10])
    # A run whose count byte ends the first 32767-byte read and whose data
    # byte starts the next one.
    split = bytearray([0x21]) * (32767 - 1) + bytes([0xC9, 0x5A]) + bytearray([0x22]) * 100
    put("pcx", "run-across-blocks.pcx", pcx_file(split))


def logo_seeds():
    palette = bytearray()
    for i in range(256):
        palette += bytes([i % 64, (i * 3) % 64, 63 - i % 64])
    pixels = bytearray((1 + (x + y) % 254) for y in range(200) for x in range(320))
    put("logo", "ring.v", palette + pixels)
    put("logo", "palette-only.v", palette)
    put("logo", "short.v", palette[:10])


def ansi_seeds():
    # Bytes 0-2: how the stream is cut, then the starting row and column.
    e = "\x1b["
    seeds = {
        "colours.ans": (0, 0, 0, e + "2J" + e + "1;33;44mYellow on blue" + e + "0m" + e + "7mrev" + e + "m"),
        "moves.ans": (3, 24, 79, e + "25;80H" + "x\r\n" + e + "A" + e + "99B" + e + "200C" + e + "9999D" + e + ";H"),
        "saves.ans": (7, 10, 10, (e + "s") * 5 + e + "u" + e + "K" + "\t\tend\b\b\a"),
        "long-params.ans": (1, 0, 0, e + ";".join(["1"] * 20) + "m" + e + "?25h" + e + "12345678901234m" + "\x1bXY"),
        "wrap.ans": (0, 23, 70, "A" * 200 + "\n" * 30 + e + "5;5f" + e + "31" + "\x1b" + e + "0m"),
    }
    for name, (cut, row, col, text) in seeds.items():
        put("ansi", name, bytes([cut, row, col]) + text.encode("latin-1"))


def term_keys_seeds():
    # Byte 0 chooses the terminal type (the order of kTypes in the target).
    xterm, linux, screen, rxvt, vt220, vt100, ansi = 0, 2, 3, 5, 6, 7, 8
    seeds = {
        "text.keys": (xterm, "Hello, World 123 !@#$%^&*()_+-=[]{};':\",./<>?`~\\|".encode()),
        "controls.keys": (xterm, bytes(range(0, 32)) + b"\x7f"),
        "cursor.keys": (xterm, b"\x1bOA\x1bOB\x1bOC\x1bOD\x1b[H\x1b[F\x1b[2~\x1b[3~\x1b[5~\x1b[6~\x1b[Z"),
        "function.keys": (xterm, b"\x1bOP\x1bOQ\x1b[15~\x1b[24~\x1b[1;2P\x1b[15;5~\x1b[24;3~"),
        "modified.keys": (xterm, b"\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F\x1b[3;5~\x1b[1;2A\x1b[1;6B"),
        "alt.keys": (xterm, b"\x1ba\x1bZ\x1b1\x1b0\x1b-\x1b=\x1b\x1b\x1b[\x1bO"),
        "unknown.keys": (xterm, b"\x1b[200~pasted\x1b[201~\x1b[?1;2c\x1b[99;99;99X\x1bO"),
        "utf8.keys": (xterm, "é╔═╗ßñ€⌂ÿ\u00a0日本".encode() + b"\xc3\x28\xe2\x82"),
        "linux.keys": (linux, b"\x1b[[A\x1b[[E\x1b[17~\x1b[1~\x1b[4~\x1b[A\x1b[3~\x7fok"),
        "screen.keys": (screen, b"\x1bOA\x1b[1~\x1b[4~\x1bOP\x1b[1;5D\x1bx"),
        "rxvt.keys": (rxvt, b"\x1b[11~\x1b[a\x1bOa\x1b[7~\x1b[8~\x1b[2^\x1b[23$"),
        "vt220.keys": (vt220, b"\x1b[A\x1bOP\x1b[17~\x1b[2~\x1b[1~"),
        "vt100.keys": (vt100, b"\x1bOA\x1bOP\x08\x7fab"),
        "ansi.keys": (ansi, b"\x1b[A\x1b[B\x08\x1b[H\x1b[M\x1b[Lxy"),
    }
    for name, (kind, data) in seeds.items():
        put("term_keys", name, bytes([kind]) + data)


def line_editor_seeds():
    def keys(row, col, colour, ks):
        out = bytearray([row, col, colour])
        for k in ks:
            if isinstance(k, str):
                for c in k:
                    out += bytes([ord(c), 0])
            else:
                out += bytes(k)
        return out

    home, end, left, right, ins, dele = (0, 71), (0, 79), (0, 75), (0, 77), (0, 82), (0, 83)
    ctrl_left, ctrl_right, ctrl_end = (0, 115), (0, 116), (0, 117)
    put("line_editor", "typing.keys", keys(5, 30, 13, ["Jane Doe"]))
    put("line_editor", "editing.keys",
        keys(10, 20, 14, ["hello world", home, "X", ins, "ab", ctrl_right, dele, (8, 14), ctrl_left, ctrl_end,
                          (27, 1), "again", left, left, right, right, right, (9, 15), (21, 0)]))
    put("line_editor", "full.keys", keys(23, 70, 7, ["x" * 300, home, ins, "y"]))
    put("line_editor", "row25.keys", keys(24, 79, 0x1F, ["abc", (20, 0x14), "def", (20, 0x14), (0, 72), (0, 59)]))
    put("line_editor", "break.keys", keys(1, 0, 7, ["stop", (3, 0x2E), "never"]))
    put("line_editor", "ctrl-break.keys", keys(12, 40, 7, ["stop", (0, 0)]))
    put("line_editor", "grey-keys.keys", keys(3, 3, 10, ["ab", (0xE0, 75), (0xE0, 0), (0xE0, 83)]))


if __name__ == "__main__":
    pcx_seeds()
    logo_seeds()
    ansi_seeds()
    term_keys_seeds()
    line_editor_seeds()
    sys.exit(0)
