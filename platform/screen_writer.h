// The editing layer between the byte parsers (the ANSI driver, the BIOS
// teletype) and a grid of character cells: a glyph at the cursor with the
// wrap at the right edge, line feed with a scroll bottom, CR, BS, clearing
// and the cursor moves, which always keep the cursor within the rows and
// the line width.
//
// A Grid names its size (kRows, kCols), gives its cursor (Row(), Col())
// and draws: Put(row, col, glyphs, n, attr) for n glyphs in the row (cut
// at the grid's edge), ScrollUp(bottom, attr) for rows 1..bottom,
// Clear(attr), and, where the parser erases lines, ClearRight(row, col,
// attr).
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/text_screen.h"

namespace pc {

template <class Grid>
class ScreenWriter {
 public:
  static constexpr int kRows = Grid::kRows;
  static constexpr int kCols = Grid::kCols;

  explicit ScreenWriter(Grid grid, uint8_t glyph_attr = kNormalAttr, int bottom = kRows)
      : attr(glyph_attr), scroll_bottom(bottom), grid_(grid) {}

  // The attribute of glyphs, and of the blank cells a scroll or a clear makes.
  uint8_t attr;
  // A line feed on this row or below scrolls rows 1..scroll_bottom.
  int scroll_bottom;
  // The line width: glyphs wrap after this column and the cursor stays
  // within it. Wider than the grid, the columns past the grid's are cut.
  int columns = kCols;

  int row() const { return grid_.Row(); }
  int col() const { return grid_.Col(); }

  void Glyph(uint8_t ch) { Glyphs(&ch, 1); }
  // n glyphs in a row, wrapping to the next line after the last column.
  void Glyphs(const uint8_t* glyphs, size_t n) {
    while (n > 0) {
      int& col = grid_.Col();
      const size_t fit = std::min(n, static_cast<size_t>(columns - col + 1));
      grid_.Put(grid_.Row(), col, glyphs, static_cast<int>(fit), attr);
      glyphs += fit;
      n -= fit;
      col += static_cast<int>(fit);
      if (col > columns) {
        col = 1;
        LineFeed();
      }
    }
  }
  void LineFeed() {
    int& row = grid_.Row();
    if (row >= scroll_bottom)
      grid_.ScrollUp(scroll_bottom, attr);
    else
      ++row;
  }
  void CarriageReturn() { grid_.Col() = 1; }
  void Backspace() { grid_.Col() = std::max(1, grid_.Col() - 1); }
  // The whole grid blank, the cursor home.
  void Clear() {
    grid_.Clear(attr);
    MoveTo(1, 1);
  }
  // From the cursor to the end of its row.
  void ClearToLineEnd() { grid_.ClearRight(grid_.Row(), grid_.Col(), attr); }
  void MoveTo(int row, int col) {
    grid_.Row() = std::clamp(row, 1, kRows);
    grid_.Col() = std::clamp(col, 1, columns);
  }
  void MoveBy(int rows, int cols) { MoveTo(grid_.Row() + rows, grid_.Col() + cols); }

 private:
  Grid grid_;
};

// The 80 x 25 text screen as a grid.
struct TextGrid {
  static constexpr int kRows = kTextRows;
  static constexpr int kCols = kTextCols;
  TextScreen* screen;

  int& Row() const { return screen->cursor.row; }
  int& Col() const { return screen->cursor.col; }
  void Put(int row, int col, const uint8_t* glyphs, int n, uint8_t attr) const {
    if (col > kCols) return;
    n = std::min(n, kCols - col + 1);
    Cell* cells = &screen->At(row, col);
    for (int i = 0; i < n; ++i) cells[i] = Cell{glyphs[i], attr};
    ++screen->generation;
  }
  void ScrollUp(int bottom, uint8_t attr) const { screen->ScrollUp(1, bottom, attr); }
  void Clear(uint8_t attr) const { screen->Fill(1, kTextRows, attr); }
  void ClearRight(int row, int col, uint8_t attr) const {
    if (col > kCols) return;
    std::fill(&screen->At(row, col), &screen->At(row, kTextCols) + 1, Cell{' ', attr});
    ++screen->generation;
  }
};

using TextWriter = ScreenWriter<TextGrid>;

}  // namespace pc
