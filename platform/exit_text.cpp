/*
 * Turns the final screen into UTF-8 lines. In mode 13h the teletype transcript is filtered byte by
 * byte. In text mode the last used row is found first, then each row up to it is trimmed and
 * written, with colour changes when the style has them.
 */
#include "platform/exit_text.h"

#include "platform/cp437.h"

namespace pc {
namespace {

// Space, NUL and 0xFF all show as an empty cell.
bool BlankGlyph(uint8_t ch) { return ch == ' ' || ch == 0 || ch == 0xFF; }

bool Used(const Cell& c, bool coloured) {
  return !BlankGlyph(c.ch) || (coloured && AttrBg(c.attr) != 0);
}

void AppendGlyph(std::string& out, uint8_t ch) {
  AppendUtf8(out, BlankGlyph(ch) ? U' ' : Cp437ToUnicode(ch));
}

std::string TeletypeText(const std::string& transcript, const ExitTextStyle& style) {
  std::string out;
  bool open_line = false;
  for (char c : transcript) {
    const auto b = static_cast<uint8_t>(c);
    if (b == '\n') {
      out += style.newline;
      open_line = false;
    } else if (b != '\r' && b != '\b' && b != '\a') {
      AppendGlyph(out, b);
      open_line = true;
    }
  }
  // Only an unfinished line is ended here: "A\nB" and "A\nB\n" give the same two lines.
  if (open_line) out += style.newline;
  return out;
}

}  // namespace

std::string ExitText(const Machine& m, const ExitTextStyle& style) {
  if (m.vga.mode == kModeGfx) return TeletypeText(m.gfx_transcript, style);
  const TextScreen& t = m.text;
  const bool coloured = static_cast<bool>(style.colour);
  // The last row counts a coloured blank in either style, so that the rows
  // printed are the same with and without colours.
  int last = kTextRows;
  auto row_used = [&](int r) {
    for (int c = 1; c <= kTextCols; ++c)
      if (Used(t.At(r, c), true)) return true;
    return false;
  };
  while (last >= 1 && !row_used(last)) --last;
  std::string out;
  for (int r = 1; r <= last; ++r) {
    // With "Hi" in columns 1 and 2 and a blank on red in column 5, end is 5 with colours and 2
    // without; an empty row gives 0 and still gets its newline.
    int end = kTextCols;
    while (end >= 1 && !Used(t.At(r, end), coloured)) --end;
    // Equal to no attribute, so each row states its colour anew after the previous row's ending.
    int attr = -1;
    for (int c = 1; c <= end; ++c) {
      const Cell& cell = t.At(r, c);
      if (coloured && cell.attr != attr) out += style.colour(cell.attr), attr = cell.attr;
      AppendGlyph(out, cell.ch);
    }
    if (coloured && style.row_end)
      out += style.row_end(t.At(r, kTextCols).attr, end);
    else if (coloured)
      out += style.colour_end;
    out += style.newline;
  }
  return out;
}

}  // namespace pc
