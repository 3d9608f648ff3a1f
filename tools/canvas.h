// The picture an art file draws through the console driver: a screen of 25
// rows as wide as the art's lines, that keeps every row scrolled off its
// top, so the picture grows as the art scrolls (as editors save tall art).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ansi_driver.h"
#include "platform/text_screen.h"

namespace art {

constexpr int kScreenRows = pc::kTextRows;
constexpr int kMaxColumns = 999;  // the driver's widest line
// The most cells a picture holds (25000 rows at 80 columns); a taller
// picture keeps only its first rows (the canvas holds the screen's 25 rows
// beyond them).
constexpr int kMaxCells = 2'000'000;

class Canvas {
 public:
  explicit Canvas(int columns);

  int columns() const { return columns_; }
  // Rows held: the rows scrolled off, then the screen's 25.
  int rows() const { return static_cast<int>(cells_.size() / columns_); }
  // The most rows this canvas keeps; a picture that grew past it lost rows
  // from max_rows() - 25 on.
  int max_rows() const { return max_rows_; }
  bool overflowed() const { return overflowed_; }
  // Canvas row of the screen's row 1 (rows count from 1).
  int screen_top() const { return top_ + 1; }

  const pc::Cell& At(int row, int col) const { return cells_[Index(row, col)]; }
  pc::Cell& At(int row, int col) { return cells_[Index(row, col)]; }
  // Screen row (1-25) to canvas row.
  pc::Cell& OnScreen(int row, int col) { return At(top_ + row, col); }
  // The rows a picture of it shows: up to the last one that is not blank
  // on black, and at least the screen's 25.
  int PictureRows(bool ice_colours) const;

  // The cursor on the screen (row 1-25, column 1-columns).
  int cursor_row = 1, cursor_col = 1;
  // Bumped by every change of cells.
  uint64_t generation = 0;

  void ScrollUp(int bottom, uint8_t attr);
  void ClearScreen(uint8_t attr);

 private:
  size_t Index(int row, int col) const {
    return static_cast<size_t>(row - 1) * columns_ + static_cast<size_t>(col - 1);
  }

  int columns_;
  int max_rows_;
  int top_ = 0;  // rows scrolled off
  bool overflowed_ = false;
  std::vector<pc::Cell> cells_;
};

// The canvas as the screen writer's grid.
struct CanvasGrid {
  static constexpr int kRows = kScreenRows;
  static constexpr int kCols = kMaxColumns;
  Canvas* canvas;

  int& Row() const { return canvas->cursor_row; }
  int& Col() const { return canvas->cursor_col; }
  void Put(int row, int col, const uint8_t* glyphs, int n, uint8_t attr) const;
  void ScrollUp(int bottom, uint8_t attr) const { canvas->ScrollUp(bottom, attr); }
  void Clear(uint8_t attr) const { canvas->ClearScreen(attr); }
  void ClearRight(int row, int col, uint8_t attr) const;
};

using CanvasDriver = pc::BasicAnsiDriver<CanvasGrid>;

// A blank on black: what nothing was drawn on looks like.
bool LooksBlank(const pc::Cell& cell, bool ice_colours);

}  // namespace art
