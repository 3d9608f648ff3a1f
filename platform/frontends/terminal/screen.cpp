#include "platform/frontends/terminal/screen.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "platform/exit_text.h"
#include "platform/frontends/terminal/cp437_output.h"
#include "platform/frontends/terminal/palette.h"
#include "platform/frontends/terminal/signals.h"
#include "platform/text_screen.h"

namespace pc::term {
namespace {

// How long the terminal gets to answer the colour queries at the start and
// a status request after a repaint; one that never answers is then taken
// to have read everything.
constexpr int kAnswerWaitMs = 500;
constexpr auto kReportWait = std::chrono::milliseconds(kAnswerWaitMs);

// xterm's own descriptions: the terminal behind them may take more colours
// than they say (xterm's default TERM is plain xterm, of 8 colours).
bool XtermFamily(const char* name) {
  return name != nullptr &&
         (std::strcmp(name, "xterm") == 0 || std::strncmp(name, "xterm-", 6) == 0);
}

// COLORTERM as terminals with 24-bit colour set it.
bool ColortermSaysDirect() {
  const char* v = std::getenv("COLORTERM");
  return v != nullptr && (std::strcmp(v, "truecolor") == 0 || std::strcmp(v, "24bit") == 0);
}

int EnvNumber(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::atoi(v) : 0;
}

// The entries of the 256-colour table nearest to the sixteen VGA colours.
std::vector<int> VgaEntries() {
  std::vector<int> entries;
  for (int v = 0; v < 16; ++v)
    if (std::find(entries.begin(), entries.end(), VgaToXterm256(v)) == entries.end())
      entries.push_back(VgaToXterm256(v));
  return entries;
}

}  // namespace

void ScreenPainter::SetUp(const Options& options) {
  options_ = options;
  cup_ = Cap("cup");
  // Only an ANSI terminal is asked anything.
  options_.answers = options.answers && cup_ != nullptr && std::strncmp(cup_, "\x1b[", 2) == 0;
  sgr0_ = PaddedCap("sgr0");
  civis_ = PaddedCap("civis");
  cnorm_ = PaddedCap("cnorm");
  cvvis_ = PaddedCap("cvvis");
  // Where the description has no rmam and smam: DEC's own, which xterm-compatible
  // terminals take and others ignore.
  const bool am_caps = Cap("rmam") && Cap("smam");
  wrap_off_ = am_caps ? PaddedCap("rmam") : "\x1b[?7l";
  wrap_on_ = am_caps ? PaddedCap("smam") : "\x1b[?7h";
  el_ = Cap("el") ? PaddedCap("el") : "\x1b[K";
  ed_ = Cap("ed") ? PaddedCap("ed") : "\x1b[J";
  rmkx_ = PaddedCap("rmkx");
  set_shape_ = Cap("Ss");
  // Shape 0 is the terminal's own default; Se of many descriptions sets a
  // steady block instead.
  if (set_shape_) reset_shape_ = Padded(tiparm(set_shape_, 0));
  alternate_screen_ = Cap("smcup") != nullptr;
  ReadSize();
  SetUpColours();
}

void ScreenPainter::SetUpColours() {
  if (!has_colors()) {
    mode_ = ColourMode::kMono;
    return;
  }
  start_color();
  mode_ = ChooseColourMode(true, COLORS, tigetflag("RGB") > 0, can_change_color());
  bool palette = mode_ == ColourMode::kPalette;
  if ((mode_ == ColourMode::kAnsi8 || mode_ == ColourMode::kAnsi16) && XtermFamily(termname())) {
    // An xterm of a few colours by its description: exact colours where
    // COLORTERM says it takes them, or where it answers a colour query.
    if (ColortermSaysDirect()) {
      mode_ = ColourMode::kDirect;
      return;
    }
    palette = options_.answers;
  }
  if (!palette) return;
  // The nearest cube entries are redefined to the exact VGA colours, and
  // given back at the end as the terminal has them now. A terminal that
  // ignores this still shows the nearest cube colour.
  std::vector<int> entries = VgaEntries();
  if (options_.answers) {
    TerminalAnswers answers = AskColours(in_fd_, out_fd_, entries, kAnswerWaitMs);
    palette_before_ = answers.colours();
    typed_ahead_ = answers.TakeTyped();
  }
  if (mode_ != ColourMode::kPalette) {
    if (palette_before_.empty()) return;  // no answer: its 8 colours, as it says
    mode_ = ColourMode::kPalette;
  }
  palette_entries_ = entries;
  SetPalette();
}

void ScreenPainter::SetPalette() {
  std::string set;
  for (int v = 0; v < 16; ++v) set += SetPaletteEntry(VgaToXterm256(v), kTextPaletteRgb[v]);
  if (!palette_entries_.empty()) WriteAll(out_fd_, set);
}

std::string ScreenPainter::LeaveSequence() const {
  std::string leave;
  for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) leave += PaddedCap(name);
  leave += reset_shape_;
  leave += RestorePalette(palette_entries_, palette_before_);
  leave += "\r\n";
  return leave;
}

void ScreenPainter::KeypadToNumeric() {
  // curses sends the description's smkx when its keypad is turned on, and
  // again when it is turned on after an endwin: right after, rmkx.
  keypad(stdscr, TRUE);
  WriteAll(out_fd_, rmkx_);
}

void ScreenPainter::ReadSize() {
  winsize ws{};
  int rows = 0, cols = 0;
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 || ioctl(in_fd_, TIOCGWINSZ, &ws) == 0) {
    rows = ws.ws_row;
    cols = ws.ws_col;
  }
  if (rows <= 0 || cols <= 0) {  // not a terminal: as the environment or the description says
    rows = EnvNumber("LINES");
    cols = EnvNumber("COLUMNS");
  }
  if (rows <= 0 || cols <= 0) {
    rows = tigetnum("lines");
    cols = tigetnum("cols");
  }
  if (rows <= 0 || cols <= 0) rows = kMinRows, cols = kTextCols;
  rows_ = std::min(rows, kMaxSide);
  cols_ = std::min(cols, kMaxSide);
  const int curses_rows = std::min(rows_, kTextRows), curses_cols = std::min(cols_, kTextCols);
  if (curses_rows != LINES || curses_cols != COLS) resizeterm(curses_rows, curses_cols);
}

std::string ScreenPainter::MoveTo(int row, int col) const {
  return cup_ ? Padded(tiparm(cup_, row - 1, col - 1)) : std::string();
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

int ScreenPainter::ViewTop(const Damage& damage) const {
  if (rows_ >= kTextRows) return 1;
  // The cursor on row 25 or row 1 takes the view with it; else a change
  // on only one of them, as a line drawn there (the function-key line).
  const Cursor& cursor = damage.cursor();
  if (cursor.visible && cursor.row == kTextRows) return 2;
  if (cursor.visible && cursor.row == 1) return 1;
  if (!damage.all()) {
    bool top = false, bottom = false;
    for (int c = 1; c <= kTextCols; ++c) {
      top = top || damage.cell(1, c);
      bottom = bottom || damage.cell(kTextRows, c);
    }
    if (bottom && !top) return 2;
    if (top && !bottom) return 1;
  }
  return view_top_;
}

// Each changed cell is written after an absolute position unless it follows
// the one before on the same row, so the terminal's wrap at the right
// margin never comes into it: after column 80 the next cell is placed
// anew, and the bottom right cell of a terminal just 80 columns wide and
// as high as the rows shown is written with the wrap off, so that it
// cannot scroll the screen.
void ScreenPainter::DrawCells(const Damage& damage, std::string& out) {
  const TextScreen& text = M().text;
  const int shown = std::min(rows_, kTextRows);
  int next_row = 0, next_col = 0;  // where the terminal's cursor is, 0: unknown
  int attr = -1;
  for (int row = 1; row <= shown; ++row) {
    const int r = row + view_top_ - 1;
    for (int c = 1; c <= kTextCols; ++c) {
      if (!damage.cell(r, c)) continue;
      const Cell& cell = text.At(r, c);
      if (row != next_row || c != next_col) out += MoveTo(row, c);
      if (cell.attr != attr) out += Sgr(mode_, cell.attr), attr = cell.attr;
      const bool last = row == rows_ && c == cols_;
      if (last) out += wrap_off_;
      if (options_.cp437) {
        out += static_cast<char>(Cp437OutputByte(cell.ch));
      } else {
        char32_t glyph = Cp437ToUnicode(cell.ch);
        if (glyph == 0 || glyph == 0xA0) glyph = U' ';
        AppendUtf8(out, glyph);
      }
      if (last) out += wrap_on_;
      next_row = c < kTextCols ? row : 0;
      next_col = c + 1;
    }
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
        out += Padded(tiparm(set_shape_, cursor.shape == CursorShape::kUnderline ? 3 : 1));
        shape_changed_ = true;
      }
    } else if (shape_differs || cursor_hidden_) {
      // The terminal's normal cursor for the underline, its very visible one
      // (where it has one) for the block.
      out += cursor.shape == CursorShape::kUnderline || cvvis_.empty() ? cnorm_ : cvvis_;
    }
    cursor_hidden_ = false;
  }
  const int shown_rows = std::min(rows_, kTextRows);
  out += MoveTo(std::clamp(cursor.row - view_top_ + 1, 1, shown_rows), cursor.col);
}

void ScreenPainter::Present() {
  if (too_small_ || repaint_pending_) return;
  // The terminal blinks its cursor itself.
  const Damage* damage = &shown_.LookText(M().text, true);
  if (!damage->any()) return;
  const int top = ViewTop(*damage);
  if (top != view_top_) {
    // The view moves: what the terminal shows is every row anew.
    view_top_ = top;
    shown_.Forget();
    damage = &shown_.LookText(M().text, true);
  }
  std::string out;
  DrawCells(*damage, out);
  ApplyCursor(*damage, out);
  shown_.Record();
  WriteAll(out_fd_, out);
}

void ScreenPainter::CheckSize() {
  bool small = rows_ < kMinRows || cols_ < kTextCols;
  if (small) {
    too_small_ = true;
    DrawNotice();
    return;
  }
  if (rows_ >= kTextRows) view_top_ = 1;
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
                kTextCols, kMinRows);
  std::snprintf(line2, sizeof line2, "This one is %d x %d: please make it larger.", cols_, rows_);
  const char* line3 = "Ctrl+C ends the program.";
  int top = LINES / 2 - 1;
  if (top < 0) top = 0;
  for (const char* line :
       {static_cast<const char*>(line1), static_cast<const char*>(line2), line3}) {
    int len = static_cast<int>(std::strlen(line));
    int col = COLS > len ? (COLS - len) / 2 : 0;
    mvwaddnstr(stdscr, top++, col, line, COLS);
  }
  WriteAll(out_fd_, civis_);
  cursor_hidden_ = true;
  shown_.Forget();
  CursesRefresh();
}

void ScreenPainter::Repaint() {
  // Whatever the terminal did with its contents, everything anew.
  shown_.Forget();
  werase(stdscr);
  clearok(curscr, TRUE);
  too_small_ = true;  // so that CheckSize redraws in either case
  CheckSize();
  if (options_.answers) {
    WriteAll(out_fd_, "\x1b[5n");
    awaiting_report_ = true;
    asked_at_ = std::chrono::steady_clock::now();
  }
}

void ScreenPainter::HandleResize(bool changed) {
  const int rows = rows_, cols = cols_;
  ReadSize();
  if (!changed && rows == rows_ && cols == cols_) return;  // nothing to draw anew
  // While the terminal has not read the last repaint, the next waits: all
  // the resizes until then make one.
  if (awaiting_report_) {
    repaint_pending_ = true;
    return;
  }
  Repaint();
}

void ScreenPainter::OnReport() {
  awaiting_report_ = false;
  if (!repaint_pending_) return;
  repaint_pending_ = false;
  Repaint();
}

int ScreenPainter::WaitLimitMs() const {
  if (!awaiting_report_ || !repaint_pending_) return -1;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      asked_at_ + kReportWait - std::chrono::steady_clock::now());
  return std::max(0, static_cast<int>(left.count()) + 1);
}

void ScreenPainter::Tick() {
  if (awaiting_report_ && std::chrono::steady_clock::now() - asked_at_ >= kReportWait) OnReport();
}

void ScreenPainter::GiveBackModes() {
  if (shape_changed_ && !reset_shape_.empty()) WriteAll(out_fd_, reset_shape_);
  WriteAll(out_fd_, RestorePalette(palette_entries_, palette_before_));
}

void ScreenPainter::Resume() {
  KeypadToNumeric();
  SetPalette();
  ReadSize();
  awaiting_report_ = false;
  repaint_pending_ = false;
  shape_changed_ = false;
  cursor_hidden_ = false;
  Repaint();
}

void ScreenPainter::WriteLastRows(const termios* saved) {
  ExitTextStyle style;
  // The terminal's own modes are back: let it add the CR when it does.
  bool adds_cr = saved && (saved->c_oflag & OPOST) && (saved->c_oflag & ONLCR);
  style.newline = adds_cr ? "\n" : "\r\n";
  style.colour = [this](uint8_t attr) { return Sgr(mode_, attr); };
  // Each row cleared to the terminal's right edge in the colour it ends
  // in (where clearing fills with the colour), so that a terminal of light
  // colours shows whole rows as the screen had them; a row that fills the
  // terminal's width has no rest (and a clear there would take its last
  // character).
  style.row_end = [this](uint8_t attr, int width) {
    return width < cols_ ? Sgr(mode_, attr) + el_ + "\x1b[0m" : std::string("\x1b[0m");
  };
  std::string rows = ExitText(M(), style);
  if (options_.cp437) rows = Utf8ToCp437Output(rows);
  // Without an alternate screen the last screen is still there: the rows
  // go over it from the top, and the rest of it is cleared, so that
  // nothing scrolls away twice.
  if (!alternate_screen_) rows = MoveTo(1, 1) + rows + ed_;
  WriteAll(out_fd_, rows);
}

}  // namespace pc::term
