/*
 * Blanks and scrolls rows as one contiguous run of cells, bumping generation, and reads a row back
 * as UTF-8.
 */
#include "platform/text_screen.h"

#include <algorithm>

#include "platform/cp437.h"

namespace pc {

void TextScreen::Fill(int top, int bottom, uint8_t attr) {
  if (top > bottom) return;
  std::fill(&At(top, 1), &At(bottom, kTextCols) + 1, Cell{' ', attr});
  ++generation;
}

void TextScreen::ScrollUp(int top, int bottom, uint8_t attr) {
  // The ranges overlap, so the copy must run forward, from the top row down.
  if (top < bottom) std::copy(&At(top + 1, 1), &At(bottom, kTextCols) + 1, &At(top, 1));
  std::fill(&At(bottom, 1), &At(bottom, kTextCols) + 1, Cell{' ', attr});
  ++generation;
}

std::string TextScreen::RowText(int row) const {
  std::string out;
  for (int c = 1; c <= kTextCols; ++c) {
    // Byte 0 would otherwise put a NUL into the string.
    uint8_t ch = At(row, c).ch;
    AppendUtf8(out, ch == 0 ? U' ' : Cp437ToUnicode(ch));
  }
  return out;
}

}  // namespace pc
