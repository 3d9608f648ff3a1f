#include "platform/frontends/door/ansi_painter.h"

#include "platform/frontends/terminal/colour_map.h"

namespace pc::door {
namespace {

constexpr char kWrapOff[] = "\x1b[?7l";
constexpr char kWrapOn[] = "\x1b[?7h";
constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kShowCursor[] = "\x1b[?25h";
// The colours the terminal's clear leaves: light grey on black.
constexpr char kReset[] = "\x1b[0m";
constexpr char kClear[] = "\x1b[2J";

constexpr char kEraseToEnd[] = "\x1b[K";

// A cell that shows nothing but its background.
bool Blank(uint8_t ch) { return ch == ' ' || ch == 0 || ch == 0xFF; }

// The row is blank from col to its end, all in one background, and more
// than an erase's length of it.
bool BlankToEnd(const TextScreen& text, int row, int col) {
  if (col > kTextCols - 3) return false;
  const int bg = AttrBg(text.At(row, col).attr);
  for (int c = col; c <= kTextCols; ++c) {
    const pc::Cell& cell = text.At(row, c);
    if (!Blank(cell.ch) || AttrBg(cell.attr) != bg) return false;
  }
  return true;
}

}  // namespace

uint8_t GlyphByte(uint8_t ch) {
  switch (ch) {
    case 0x00: return ' ';
    case 0x07: return 0xF9;  // bullet: the small centred dot
    case 0x08: return 0xDB;  // inverse bullet: the full block
    case 0x09: return 'o';   // circle
    case 0x0A: return 0xDB;  // inverse circle: the full block
    case 0x0D: return 0x0E;  // quaver: the two quavers
    case 0x1B: return 0x11;  // arrow left: the triangle left
    case 0xFF: return ' ';   // no-break space; also the telnet escape byte
    default: return ch;
  }
}

std::string AnsiPainter::MoveTo(int row, int col) {
  return "\x1b[" + std::to_string(row) + ';' + std::to_string(col) + 'H';
}

void AnsiPainter::Cell(const TextScreen& text, int row, int col, std::string& out) {
  const pc::Cell& cell = text.At(row, col);
  if (row != at_row_ || col != at_col_) out += MoveTo(row, col);
  if (cell.attr != attr_) {
    out += term::Sgr(term::ColourMode::kAnsi8, cell.attr);
    attr_ = cell.attr;
  }
  out += static_cast<char>(GlyphByte(cell.ch));
  // With the wrap off the cursor stays on the last column; placed anew then.
  at_row_ = row;
  at_col_ = col < kTextCols ? col + 1 : 0;
}

void AnsiPainter::PlaceCursor(const Cursor& cursor, std::string& out) {
  if (cursor.visible != !cursor_hidden_) {
    out += cursor.visible ? kShowCursor : kHideCursor;
    cursor_hidden_ = !cursor.visible;
  }
  if (cursor.row != at_row_ || cursor.col != at_col_) out += MoveTo(cursor.row, cursor.col);
  at_row_ = cursor.row;
  at_col_ = cursor.col;
}

std::string AnsiPainter::Paint(const TextScreen& text) {
  // The caller's terminal blinks its cursor itself.
  const Damage& damage = shown_.LookText(text, true);
  if (!damage.any()) return {};
  std::string out;
  if (damage.all()) {
    notice_row_.reset();  // the clear takes it away
    out += kWrapOff;
    out += kReset;
    out += kClear;
    out += text.cursor.visible ? kShowCursor : kHideCursor;
    cursor_hidden_ = !text.cursor.visible;
    attr_ = 0x07;
    at_row_ = at_col_ = 1;
  }
  for (int r = 1; r <= kTextRows; ++r) {
    if (notice_row_ == r) continue;
    for (int c = 1; c <= kTextCols; ++c) {
      if (!damage.cell(r, c)) continue;
      const pc::Cell& cell = text.At(r, c);
      // The clear left blanks on black everywhere.
      if (damage.all() && Blank(cell.ch) && AttrBg(cell.attr) == 0) continue;
      if (BlankToEnd(text, r, c)) {
        // One erase for the rest of the row, in the blanks' background.
        if (r != at_row_ || c != at_col_) out += MoveTo(r, c);
        if (cell.attr != attr_) {
          out += term::Sgr(term::ColourMode::kAnsi8, cell.attr);
          attr_ = cell.attr;
        }
        out += kEraseToEnd;
        at_row_ = r;
        at_col_ = c;
        break;
      }
      Cell(text, r, c, out);
    }
  }
  PlaceCursor(text.cursor, out);
  shown_.Record();
  return out;
}

std::string AnsiPainter::ShowNotice(const TextScreen& text, int row, std::string_view line,
                                    uint8_t attr) {
  std::string out;
  if (notice_row_ && *notice_row_ != row) out += HideNotice(text);
  notice_row_ = row;
  out += MoveTo(row, 1);
  out += term::Sgr(term::ColourMode::kAnsi8, attr);
  attr_ = attr;
  for (int c = 1; c <= kTextCols; ++c) {
    const size_t i = static_cast<size_t>(c - 1);
    out += static_cast<char>(GlyphByte(i < line.size() ? static_cast<uint8_t>(line[i]) : ' '));
  }
  at_row_ = at_col_ = 0;
  PlaceCursor(text.cursor, out);
  return out;
}

std::string AnsiPainter::HideNotice(const TextScreen& text) {
  if (!notice_row_) return {};
  const int row = *notice_row_;
  notice_row_.reset();
  std::string out;
  for (int c = 1; c <= kTextCols; ++c) Cell(text, row, c, out);
  PlaceCursor(text.cursor, out);
  return out;
}

std::string AnsiPainter::Leave(const TextScreen& text) {
  return std::string(kReset) + kWrapOn + kShowCursor + MoveTo(text.cursor.row, text.cursor.col);
}

}  // namespace pc::door
