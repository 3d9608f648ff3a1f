"""Code page 437 as Unicode, the glyph view: 0x00-0x1F and 0x7F are the
pictures the VGA shows for them, not control characters."""

_LOW = "\u0000☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def to_unicode(byte: int) -> str:
    if byte < 0x20:
        return _LOW[byte]
    if byte == 0x7F:
        return "⌂"
    return bytes([byte]).decode("cp437")


TABLE = [to_unicode(b) for b in range(256)]
