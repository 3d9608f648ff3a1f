#include "platform/text_screen.h"

#include "platform/cp437.h"

namespace pc {

void TextScreen::Fill(int top, int bottom, uint8_t attr) {
  for (int r = top; r <= bottom; ++r)
    for (int c = 1; c <= kTextCols; ++c) At(r, c) = Cell{' ', attr};
  ++generation;
}

void TextScreen::ScrollUp(int top, int bottom, uint8_t attr) {
  for (int r = top; r < bottom; ++r)
    for (int c = 1; c <= kTextCols; ++c) At(r, c) = At(r + 1, c);
  for (int c = 1; c <= kTextCols; ++c) At(bottom, c) = Cell{' ', attr};
  ++generation;
}

std::string TextScreen::RowText(int row) const {
  std::string out;
  for (int c = 1; c <= kTextCols; ++c) {
    uint8_t ch = At(row, c).ch;
    AppendUtf8(out, ch == 0 ? U' ' : Cp437ToUnicode(ch));
  }
  return out;
}

}  // namespace pc
