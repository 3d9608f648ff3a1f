#include "platform/frontends/terminal/screen.h"

#include <sys/ioctl.h>

#include <cstdio>
#include <cstring>

#include "platform/cp437.h"
#include "platform/exit_text.h"
#include "platform/frontends/terminal/signals.h"
#include "platform/text_screen.h"

namespace pc::term {

void ScreenPainter::SetUp() {
  SetUpColours();
  set_shape_ = Cap("Ss");
  // Shape 0 is the terminal's own default; Se of many descriptions sets a
  // steady block instead.
  if (set_shape_) reset_shape_ = tiparm(set_shape_, 0);
}

void ScreenPainter::SetUpColours() {
  if (!has_colors()) {
    mode_ = ColourMode::kMono;
    return;
  }
  start_color();
  mode_ = ChooseColourMode(true, COLORS, tigetflag("RGB") > 0, can_change_color());
  if (mode_ == ColourMode::kPalette) {
    // Redefine the nearest cube entries to the exact VGA colours. A terminal
    // that ignores this still shows the nearest cube colour.
    for (int v = 0; v < 16; ++v) {
      auto scale = [](int c) { return (c * 1000 + 254) / 255; };
      const uint8_t* rgb = kTextPaletteRgb[v];
      if (init_extended_color(VgaToXterm256(v), scale(rgb[0]), scale(rgb[1]), scale(rgb[2])) ==
          ERR) {
        mode_ = ColourMode::kCube;
        break;
      }
    }
  }
}

std::string ScreenPainter::LeaveSequence() const {
  std::string leave;
  for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"})
    if (const char* s = Cap(name)) leave += s;
  leave += reset_shape_;
  if (mode_ == ColourMode::kPalette)
    if (const char* s = Cap("oc")) leave += s;
  leave += "\r\n";
  return leave;
}

short ScreenPainter::PairFor(uint8_t attr) {
  if (mode_ == ColourMode::kMono) return 0;
  int key = attr & 0x7F;
  if (pair_of_[key] != 0) return pair_of_[key];
  if (next_pair_ >= COLOR_PAIRS || next_pair_ > 0x7FFF) return 0;
  int fg = CursesColour(mode_, AttrFg(attr));
  int bg = CursesColour(mode_, AttrBg(attr));
  if (init_extended_pair(next_pair_, fg, bg) == ERR) return 0;
  pair_of_[key] = static_cast<short>(next_pair_++);
  return pair_of_[key];
}

void ScreenPainter::DrawCell(int row, int col, const Cell& cell) {
  char32_t glyph = Cp437ToUnicode(cell.ch);
  if (glyph == 0 || glyph == 0xA0) glyph = U' ';
  wchar_t text[2] = {static_cast<wchar_t>(glyph), 0};
  attr_t a = NeedsBold(mode_, AttrFg(cell.attr)) ? A_BOLD : A_NORMAL;
  if (mode_ == ColourMode::kMono && AttrBg(cell.attr) != 0) a |= A_REVERSE;
  cchar_t cc;
  setcchar(&cc, text, a, PairFor(cell.attr), nullptr);
  // The bottom right cell reports an error (the cursor cannot move on) but is drawn.
  mvwadd_wch(stdscr, row - 1, col - 1, &cc);
}

void ScreenPainter::ApplyCursor(const Cursor& cursor) {
  wmove(stdscr, cursor.row - 1, cursor.col - 1);
  if (cursor_valid_ && cursor == shown_cursor_) return;
  if (!cursor.visible) {
    curs_set(0);
  } else if (set_shape_) {
    if (!cursor_valid_ || cursor.shape != shown_cursor_.shape || !shown_cursor_.visible) {
      // Blinking underline or blinking block, as the VGA's cursor blinks.
      // Sent after curses has flushed, straight to the terminal.
      pending_shape_ = tiparm(set_shape_, cursor.shape == CursorShape::kUnderline ? 3 : 1);
      shape_changed_ = true;
    }
    curs_set(1);
  } else {
    curs_set(cursor.shape == CursorShape::kUnderline ? 1 : 2);
  }
  shown_cursor_ = cursor;
  cursor_valid_ = true;
}

void ScreenPainter::Present() {
  if (too_small_) return;
  const TextScreen& text = M().text;
  bool changed = false;
  for (int r = 1; r <= kTextRows; ++r)
    for (int c = 1; c <= kTextCols; ++c) {
      const Cell& cell = text.At(r, c);
      Cell& shown = shown_[(r - 1) * kTextCols + (c - 1)];
      if (shown_valid_ && shown == cell) continue;
      DrawCell(r, c, cell);
      shown = cell;
      changed = true;
    }
  shown_valid_ = true;
  if (!changed && cursor_valid_ && text.cursor == shown_cursor_) return;
  ApplyCursor(text.cursor);
  wnoutrefresh(stdscr);
  doupdate();
  if (!pending_shape_.empty()) {
    WriteAll(out_fd_, pending_shape_);
    pending_shape_.clear();
  }
}

void ScreenPainter::CheckSize() {
  bool small = LINES < kTextRows || COLS < kTextCols;
  if (small) {
    too_small_ = true;
    DrawNotice();
    return;
  }
  if (too_small_ || !shown_valid_) {
    too_small_ = false;
    werase(stdscr);
    clearok(curscr, TRUE);
    shown_valid_ = false;
    cursor_valid_ = false;
    Present();
  }
}

void ScreenPainter::DrawNotice() {
  werase(stdscr);
  char line1[96], line2[96];
  std::snprintf(line1, sizeof line1, "This program needs a terminal of at least %d x %d.",
                kTextCols, kTextRows);
  std::snprintf(line2, sizeof line2, "This one is %d x %d: please make it larger.", COLS, LINES);
  int top = LINES / 2 - 1;
  if (top < 0) top = 0;
  for (const char* line : {line1, line2}) {
    int len = static_cast<int>(std::strlen(line));
    int col = COLS > len ? (COLS - len) / 2 : 0;
    mvwaddnstr(stdscr, top++, col, line, COLS);
  }
  curs_set(0);
  cursor_valid_ = false;
  wnoutrefresh(stdscr);
  doupdate();
}

void ScreenPainter::HandleResize() {
  winsize ws{};
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resizeterm(ws.ws_row, ws.ws_col);
  // Whatever the terminal did with its contents, draw everything anew.
  shown_valid_ = false;
  cursor_valid_ = false;
  werase(stdscr);
  clearok(curscr, TRUE);
  too_small_ = true;  // so that CheckSize redraws in either case
  CheckSize();
}

void ScreenPainter::ResetShape() {
  if (shape_changed_ && !reset_shape_.empty()) WriteAll(out_fd_, reset_shape_);
}

void ScreenPainter::WriteLastRows(const termios* saved) {
  ExitTextStyle style;
  // The terminal's own modes are back: let it add the CR when it does.
  bool adds_cr = saved && (saved->c_oflag & OPOST) && (saved->c_oflag & ONLCR);
  style.newline = adds_cr ? "\n" : "\r\n";
  style.colour = [this](uint8_t attr) { return Sgr(mode_, attr); };
  WriteAll(out_fd_, ExitText(M(), style));
}

}  // namespace pc::term
