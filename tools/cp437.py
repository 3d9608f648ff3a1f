"""Code page 437 as Unicode, the glyph view: 0x00-0x1F and 0x7F are the
pictures the VGA shows for them, not control characters.

The table is read from the platform's own (kTable in platform/cp437.cpp),
so that the tools and the programs cannot differ."""
import pathlib
import re

SOURCE = pathlib.Path(__file__).resolve().parent.parent / "platform" / "cp437.cpp"


def read_table(source: pathlib.Path = SOURCE) -> list:
    text = source.read_text(encoding="utf-8")
    start = text.index("kTable = {")
    body = text[start:text.index("};", start)]
    body = re.sub(r"//[^\n]*", "", body)
    values = [int(v, 16) for v in re.findall(r"0x([0-9A-Fa-f]+)", body)]
    if len(values) != 256:
        raise ValueError(f"{source}: kTable has {len(values)} entries, not 256")
    return [chr(v) for v in values]


TABLE = read_table()


def to_unicode(byte: int) -> str:
    return TABLE[byte]
