/*
 * Runs a caller's bytes through a libvterm terminal and answers questions about its screen in PC
 * terms. Feed keeps the raw bytes and gives libvterm a UTF-8 form of them, in which font bytes
 * have become characters. The readers translate the other way, from libvterm's cells, counted from
 * 0, to code page 437 glyphs and VGA colour numbers. Bells and cursor visibility are not in the
 * cells, so callbacks record them.
 */
#include "tests/support/bbs_screen.h"

#include "platform/cp437.h"

namespace e2e {
namespace {

// The controls an ANSI-BBS terminal acts on; its font shows every other byte.
bool IsControl(uint8_t b) {
  return b == 0 || b == 0x07 || b == 0x08 || b == 0x09 || b == 0x0A || b == 0x0D || b == 0x1B;
}

// ANSI counts red, green, blue; the VGA blue, green, red.
int AnsiToVga(int ansi) { return (ansi & 2) | ((ansi & 1) << 2) | ((ansi & 4) >> 2); }

}  // namespace

BbsScreen::BbsScreen() {
  vt_ = vterm_new(25, 80);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  callbacks_.settermprop = &BbsScreen::OnTermProp;
  callbacks_.bell = &BbsScreen::OnBell;
  // libvterm keeps both pointers, not copies, so callbacks_ and this object must stay in place as
  // long as vt_ lives.
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  vterm_screen_reset(screen_, 1);
}

BbsScreen::~BbsScreen() { vterm_free(vt_); }

int BbsScreen::OnTermProp(VTermProp prop, VTermValue* val, void* user) {
  if (prop == VTERM_PROP_CURSORVISIBLE)
    static_cast<BbsScreen*>(user)->cursor_visible_ = val->boolean;
  return 1;
}

int BbsScreen::OnBell(void* user) {
  ++static_cast<BbsScreen*>(user)->bells_;
  return 1;
}

void BbsScreen::Feed(std::string_view bytes) {
  bytes_ += bytes;
  std::string utf8;
  for (char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    // 0xC4, for one, goes in as the three UTF-8 bytes of U+2500; alone it would be malformed
    // UTF-8.
    const bool shown = b >= 0x80 || b == 0x7F || (b < 0x20 && !IsControl(b));
    if (shown)
      pc::AppendUtf8(utf8, pc::Cp437ToUnicode(b));
    else
      utf8 += c;
  }
  vterm_input_write(vt_, utf8.data(), utf8.size());
}

std::string BbsScreen::RowText(int row) const {
  std::string s;
  for (int c = 1; c <= 80; ++c) {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, c - 1}, &cell);
    pc::AppendUtf8(s, cell.chars[0] ? cell.chars[0] : U' ');
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

uint8_t BbsScreen::Glyph(int row, int col) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
  if (cell.chars[0] == 0) return ' ';
  return pc::UnicodeToCp437(cell.chars[0]).value_or('?');
}

int BbsScreen::Fg(int row, int col) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
  // Bold yellow (SGR 1;33) has index 3, which becomes 6, and bold adds 8: 14. A colour that is not
  // indexed counts as 7.
  const int base = VTERM_COLOR_IS_INDEXED(&cell.fg) ? AnsiToVga(cell.fg.indexed.idx & 7) : 7;
  return base | (cell.attrs.bold ? 8 : 0);
}

int BbsScreen::Bg(int row, int col) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
  return VTERM_COLOR_IS_INDEXED(&cell.bg) ? AnsiToVga(cell.bg.indexed.idx & 7) : 0;
}

int BbsScreen::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int BbsScreen::CursorCol() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

}  // namespace e2e
