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
  auto cap = [](const char* name) {
    const char* s = Cap(name);
    return std::string(s ? s : "");
  };
  cup_ = Cap("cup");
  sgr0_ = cap("sgr0");
  civis_ = cap("civis");
  cnorm_ = cap("cnorm");
  cvvis_ = cap("cvvis");
  // Where the description has no rmam and smam: DEC's own, which xterm-compatible
  // terminals take and others ignore.
  wrap_off_ = Cap("rmam") && Cap("smam") ? cap("rmam") : "\x1b[?7l";
  wrap_on_ = Cap("rmam") && Cap("smam") ? cap("smam") : "\x1b[?7h";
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

std::string ScreenPainter::MoveTo(int row, int col) const {
  return cup_ ? tiparm(cup_, row - 1, col - 1) : std::string();
}

void ScreenPainter::CursesRefresh() {
  // curses takes the cursor to be where its last refresh left it, at the
  // top left corner, with the attributes off: so it is, first.
  WriteAll(out_fd_, sgr0_ + MoveTo(1, 1));
  wmove(stdscr, 0, 0);
  wnoutrefresh(stdscr);
  doupdate();
}

void ScreenPainter::LeaveToCurses() {
  WriteAll(out_fd_, sgr0_ + (cursor_hidden_ ? cnorm_ : std::string()) + MoveTo(1, 1));
}

// Each changed cell is written after an absolute position unless it follows
// the one before on the same row, so the terminal's wrap at the right
// margin never comes into it: after column 80 the next cell is placed
// anew, and the bottom right cell of a terminal just 80 x 25 is written
// with the wrap off, so that it cannot scroll the screen.
void ScreenPainter::DrawCells(const Damage& damage, std::string& out) {
  const TextScreen& text = M().text;
  int next_row = 0, next_col = 0;  // where the terminal's cursor is, 0: unknown
  int attr = -1;
  bool corner = LINES == kTextRows && COLS == kTextCols;
  for (int r = 1; r <= kTextRows; ++r)
    for (int c = 1; c <= kTextCols; ++c) {
      if (!damage.cell(r, c)) continue;
      const Cell& cell = text.At(r, c);
      if (r != next_row || c != next_col) out += MoveTo(r, c);
      if (cell.attr != attr) out += Sgr(mode_, cell.attr), attr = cell.attr;
      char32_t glyph = Cp437ToUnicode(cell.ch);
      if (glyph == 0 || glyph == 0xA0) glyph = U' ';
      bool last = corner && r == kTextRows && c == kTextCols;
      if (last) out += wrap_off_;
      AppendUtf8(out, glyph);
      if (last) out += wrap_on_;
      next_row = c < kTextCols ? r : 0;
      next_col = c + 1;
    }
  if (attr != -1) out += sgr0_;
}

void ScreenPainter::ApplyCursor(const Damage& damage, std::string& out) {
  const Cursor& cursor = damage.cursor();
  const Cursor& shown = damage.old_cursor();
  if (!cursor.visible) {
    if (!cursor_hidden_ || damage.all()) out += civis_;
    cursor_hidden_ = true;
  } else {
    bool shape_differs = damage.all() || cursor.shape != shown.shape || !shown.visible;
    if (set_shape_) {
      if (cursor_hidden_ || damage.all()) out += cnorm_;
      if (shape_differs) {
        // Blinking underline or blinking block, as the VGA's cursor blinks.
        out += tiparm(set_shape_, cursor.shape == CursorShape::kUnderline ? 3 : 1);
        shape_changed_ = true;
      }
    } else if (shape_differs || cursor_hidden_) {
      // The terminal's normal cursor for the underline, its very visible one
      // (where it has one) for the block.
      out += cursor.shape == CursorShape::kUnderline || cvvis_.empty() ? cnorm_ : cvvis_;
    }
    cursor_hidden_ = false;
  }
  out += MoveTo(cursor.row, cursor.col);
}

void ScreenPainter::Present() {
  if (too_small_) return;
  // The terminal blinks its cursor itself.
  const Damage& damage = shown_.LookText(M().text, true);
  if (!damage.any()) return;
  std::string out;
  DrawCells(damage, out);
  ApplyCursor(damage, out);
  shown_.Record();
  WriteAll(out_fd_, out);
}

void ScreenPainter::CheckSize() {
  bool small = LINES < kTextRows || COLS < kTextCols;
  if (small) {
    too_small_ = true;
    DrawNotice();
    return;
  }
  if (too_small_ || !shown_.valid()) {
    too_small_ = false;
    werase(stdscr);
    clearok(curscr, TRUE);
    CursesRefresh();  // the screen cleared
    shown_.Forget();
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
  WriteAll(out_fd_, civis_);
  cursor_hidden_ = true;
  shown_.Forget();
  CursesRefresh();
}

void ScreenPainter::HandleResize() {
  winsize ws{};
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resizeterm(ws.ws_row, ws.ws_col);
  // Whatever the terminal did with its contents, draw everything anew.
  shown_.Forget();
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
