// The 80 x 25 text screen of mode 3: per cell a CP437 byte and an attribute
// (foreground in bits 0-3, background in bits 4-6), and one cursor.
// Rows and columns count from 1, as the screen counts them.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace pc {

constexpr int kTextRows = 25;
constexpr int kTextCols = 80;
constexpr uint8_t kNormalAttr = 0x07;  // light grey on black
constexpr uint8_t kBlinkBit = 0x80;    // bit 7 of an attribute

constexpr uint8_t MakeAttr(int fg, int bg) {
  return static_cast<uint8_t>((fg & 15) | ((bg & 7) << 4));
}
constexpr int AttrFg(uint8_t attr) { return attr & 15; }
constexpr int AttrBg(uint8_t attr) { return (attr >> 4) & 7; }

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = kNormalAttr;
  bool operator==(const Cell&) const = default;
};

enum class CursorShape { kUnderline, kHalfBlock };

struct Cursor {
  int row = 1;
  int col = 1;
  bool visible = true;
  CursorShape shape = CursorShape::kUnderline;
  bool operator==(const Cursor&) const = default;
};

// The VGA's cursor blinks: lit for 8 retraces (70 a second), then dark for
// 8. Times are milliseconds on any clock that starts lit; phases are counted
// exactly, so that a whole millisecond falls on the side of a change that
// CursorLit says.
constexpr int kCursorBlinkRetraces = 8;
constexpr int kRetracesPerSecond = 70;
constexpr double kCursorBlinkMs = kCursorBlinkRetraces * 1000.0 / kRetracesPerSecond;
constexpr uint64_t CursorBlinkPhase(double ms) {
  return static_cast<uint64_t>(ms * kRetracesPerSecond / (kCursorBlinkRetraces * 1000));
}
constexpr bool CursorLit(double ms) { return CursorBlinkPhase(ms) % 2 == 0; }
// When the phase after ms begins: the cursor's next change.
constexpr double NextCursorBlink(double ms) {
  return static_cast<double>(CursorBlinkPhase(ms) + 1) * (kCursorBlinkRetraces * 1000) /
         kRetracesPerSecond;
}

class TextScreen {
 public:
  TextScreen() { Fill(1, kTextRows, kNormalAttr); }

  Cell& At(int row, int col) { return cells_[Index(row, col)]; }
  const Cell& At(int row, int col) const { return cells_[Index(row, col)]; }

  // Blanks rows top..bottom in the given attribute.
  void Fill(int top, int bottom, uint8_t attr);
  // Moves rows top+1..bottom up by one; the bottom row becomes blank in attr.
  void ScrollUp(int top, int bottom, uint8_t attr);
  // Writes a byte at (row, col) and marks the screen changed.
  void Put(int row, int col, uint8_t ch, uint8_t attr) {
    cells_[Index(row, col)] = Cell{ch, attr};
    ++generation;
  }

  // The row's glyphs as UTF-8 (80 characters).
  std::string RowText(int row) const;

  Cursor cursor;
  // Bumped by every change of cells; the cursor is compared by value.
  uint64_t generation = 0;

 private:
  static int Index(int row, int col) { return (row - 1) * kTextCols + (col - 1); }
  std::array<Cell, kTextRows * kTextCols> cells_{};
};

}  // namespace pc
