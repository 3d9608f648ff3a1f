// A caller's screen on a bulletin board, for the tests of the door front
// end: an 80 x 25 ANSI-BBS terminal that takes code page 437 bytes, read
// back cell by cell. libvterm does the terminal's work; the bytes are
// turned into the characters they show first, as such a terminal's font
// shows them (its controls NUL, BEL, BS, TAB, LF, CR and ESC kept).
#pragma once
#include <vterm.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace e2e {

class BbsScreen {
 public:
  BbsScreen();
  ~BbsScreen();
  BbsScreen(const BbsScreen&) = delete;
  BbsScreen& operator=(const BbsScreen&) = delete;

  void Feed(std::string_view bytes);

  // Rows and columns count from 1.
  std::string RowText(int row) const;  // UTF-8, trailing blanks removed
  // The cell's glyph as its code page 437 byte (a blank for none).
  uint8_t Glyph(int row, int col) const;
  // The cell's colours as VGA text colours: foreground 0-15 (bold makes
  // the light half), background 0-7; the terminal's own colours are light
  // grey on black.
  int Fg(int row, int col) const;
  int Bg(int row, int col) const;
  int CursorRow() const;
  int CursorCol() const;
  bool CursorVisible() const { return cursor_visible_; }
  int bells() const { return bells_; }
  // Every byte fed so far.
  const std::string& bytes() const { return bytes_; }

 private:
  static int OnTermProp(VTermProp prop, VTermValue* val, void* user);
  static int OnBell(void* user);

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  bool cursor_visible_ = true;
  int bells_ = 0;
  std::string bytes_;
};

}  // namespace e2e
