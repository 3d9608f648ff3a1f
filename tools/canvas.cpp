/*
 * Stores the picture as one run of cells in which the screen is the last 25 rows. Each full scroll
 * adds a row at the end and moves top_ down, so what leaves the screen stays above it. The driver
 * writes through CanvasGrid; each change raises generation.
 */
#include "tools/canvas.h"

#include <algorithm>

namespace art {

Canvas::Canvas(int columns)
    : columns_(std::clamp(columns, 1, kMaxColumns)),
      max_rows_(kMaxCells / columns_ + kScreenRows),
      cells_(static_cast<size_t>(columns_) * kScreenRows, pc::Cell{}) {}

void Canvas::ScrollUp(int bottom, uint8_t attr) {
  const pc::Cell blank{' ', attr};
  ++generation;
  // Once the canvas is full, a full scroll goes on to the copy below and loses the screen's top
  // row.
  if (bottom >= kScreenRows && rows() < max_rows_) {
    // The top row stays in the picture; a new row comes in below.
    ++top_;
    cells_.resize(cells_.size() + columns_, blank);
    return;
  }
  if (bottom >= kScreenRows) overflowed_ = true;
  // Rows 1..bottom of the screen move up in place.
  auto first = cells_.begin() + static_cast<ptrdiff_t>(Index(top_ + 1, 1));
  auto last = cells_.begin() + static_cast<ptrdiff_t>(Index(top_ + bottom, 1));
  // Moves rows 2 to bottom up by one and blanks row bottom.
  std::copy(first + columns_, last + columns_, first);
  std::fill(last, last + columns_, blank);
}

void Canvas::ClearScreen(uint8_t attr) {
  std::fill(cells_.begin() + static_cast<ptrdiff_t>(Index(top_ + 1, 1)), cells_.end(),
            pc::Cell{' ', attr});
  ++generation;
}

// Trims blank rows from the end, but not below one screen.
int Canvas::PictureRows(bool ice_colours) const {
  int last = rows();
  while (last > kScreenRows) {
    bool blank = true;
    for (int c = 1; c <= columns_ && blank; ++c) blank = LooksBlank(At(last, c), ice_colours);
    if (!blank) break;
    --last;
  }
  return last;
}

void CanvasGrid::Put(int row, int col, const uint8_t* glyphs, int n, uint8_t attr) const {
  // Text past the right edge is dropped, not wrapped.
  if (col > canvas->columns()) return;
  n = std::min(n, canvas->columns() - col + 1);
  pc::Cell* cells = &canvas->OnScreen(row, col);
  for (int i = 0; i < n; ++i) cells[i] = pc::Cell{glyphs[i], attr};
  ++canvas->generation;
}

void CanvasGrid::ClearRight(int row, int col, uint8_t attr) const {
  if (col > canvas->columns()) return;
  pc::Cell* cells = &canvas->OnScreen(row, col);
  std::fill(cells, cells + (canvas->columns() - col + 1), pc::Cell{' ', attr});
  ++canvas->generation;
}

bool LooksBlank(const pc::Cell& cell, bool ice_colours) {
  // Without iCE colours bit 7 is blink, so 0x80 still counts as black.
  const int bg = (cell.attr >> 4) & (ice_colours ? 15 : 7);
  return (cell.ch == ' ' || cell.ch == 0 || cell.ch == 0xFF) && bg == 0;
}

}  // namespace art
