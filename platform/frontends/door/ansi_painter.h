// The text screen as a caller's ANSI-BBS terminal shows it: 80 x 25 cells
// of code page 437 bytes in the sixteen colours (bold for the light ones),
// drawn with no terminal description, only what changed since the last
// paint (platform/screen_damage.h).
//
// The terminals callers use wrap as soon as a character lands in the last
// column, and one in the bottom right corner scrolls the whole screen, so
// the painter keeps the wrap off (ESC [ ? 7 l) while the door runs and
// places every cell after the last column anew.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/screen_damage.h"
#include "platform/text_screen.h"

namespace pc::door {

// The byte sent for a cell's glyph. The bytes an ANSI-BBS terminal takes
// as controls (NUL, BEL, BS, TAB, LF, CR, ESC) become the nearest glyph it
// can show, 255 a blank; every other byte is its own glyph.
uint8_t GlyphByte(uint8_t ch);

class AnsiPainter {
 public:
  // The bytes that bring the caller's screen to the text screen as it is
  // now; empty when nothing changed. The first paint (and the first after
  // Forget) clears the caller's screen and draws it whole.
  std::string Paint(const TextScreen& text);
  // What the caller's screen shows is unknown.
  void Forget() { shown_.Forget(); }

  // A line over one row of the caller's screen, outside the text screen:
  // while it shows, the cells under it are not drawn, and the program's
  // screen is not touched. text is CP437, cut or padded to the row.
  std::string ShowNotice(const TextScreen& text, int row, std::string_view line, uint8_t attr);
  // Takes the line away: the row as the text screen has it now.
  std::string HideNotice(const TextScreen& text);
  std::optional<int> notice_row() const { return notice_row_; }

  // Gives the caller's terminal back at the end: the colours reset, the
  // wrap on, the cursor shown where the text screen has it.
  static std::string Leave(const TextScreen& text);

 private:
  // One cell onto out, positioned unless the terminal's cursor is there.
  void Cell(const TextScreen& text, int row, int col, std::string& out);
  static std::string MoveTo(int row, int col);
  void PlaceCursor(const Cursor& cursor, std::string& out);

  DamageTracker shown_;
  std::optional<int> notice_row_;
  // The terminal's cursor and colours while a paint is written; 0 / -1 unknown.
  int at_row_ = 0, at_col_ = 0;
  int attr_ = -1;
  bool cursor_hidden_ = false;
};

}  // namespace pc::door
