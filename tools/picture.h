// Pictures of a canvas's cells, drawn by the platform's text renderer (VGA
// font, 16 text colours) in tiles of the text screen: at 9 or 8 dots a
// cell, scaled by a whole number, and stretched to the 4:3 look of the
// text mode on request (720 x 400 shown at 720 x 540; 640 x 400 at 640 x 480).
#pragma once
#include <cstdint>
#include <vector>

#include "platform/render.h"
#include "tools/canvas.h"

namespace art {

struct Look {
  pc::CellWidth cell = pc::CellWidth::kNine;
  bool ice_colours = false;  // attribute bit 7: bright background, not blink
  bool blink_off = false;    // blinking cells in the phase that hides them
  int scale = 1;             // 1 to kMaxScale
  bool aspect = false;       // stretched to 4:3
};

constexpr int kMaxScale = 8;

// The 16 text colours as a PNG palette (16 entries of r, g, b).
std::vector<uint8_t> TextPalette();

// Rows top..top+rows-1 of a canvas (all its columns) as a picture, one
// output row at a time: colour numbers 0-15 a pixel, or, when the picture
// is stretched (its rows then mix two of the cells' rows), r, g, b.
class Raster {
 public:
  Raster(const Canvas& canvas, int top, int rows, const Look& look);

  int width() const { return width_; }
  int height() const { return height_; }
  bool rgb() const { return look_.aspect; }
  int bytes_per_pixel() const { return rgb() ? 3 : 1; }

  // Output row y (from 0), pixels x0 .. x1-1, into out.
  void Row(int y, int x0, int x1, uint8_t* out);
  // The cells changed (a new frame): forget what was drawn of them.
  void Forget() {
    for (CachedRow& c : cached_) c.row = -1;
  }
  // The output rows and columns that show cells rows r0..r1 and columns
  // c0..c1 (from 1, inclusive, relative to top): [y0, y1) and [x0, x1).
  void Span(int r0, int c0, int r1, int c1, int* x0, int* y0, int* x1, int* y1) const;

 private:
  // The colour numbers of pixel row `line` (0 .. rows*16-1) at one dot a pixel.
  const uint8_t* Line(int line);

  const Canvas& canvas_;
  int top_, rows_;
  Look look_;
  int cell_width_;
  int dots_;  // pixels a line of cells has at one dot a pixel
  int width_, height_;
  // Drawn rows of cells: cell row (from 0) -> 16 lines of colour numbers.
  struct CachedRow {
    int row = -1;
    std::vector<uint8_t> lines;
  };
  std::vector<CachedRow> cached_;
  int next_slot_ = 0;
};

}  // namespace art
