/*
 * Draws canvas cells as pixels, one output row at a time, so a tall picture never has to be held
 * whole. Row works out which dot lines an output row needs and gets them from Line, which draws a
 * whole row of cells and keeps it in a small cache. The Raster holds a reference to the canvas,
 * which must outlive it, and the cache does not notice changed cells: call Forget after a change.
 * Span gives the output area to redraw for a block of cells.
 */
#include "tools/picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/vga_font.h"

namespace art {
namespace {

// A text colour as the renderer writes it (0x00RRGGBB).
uint32_t Xrgb(int colour) {
  const uint8_t* c = pc::kTextPaletteRgb[colour];
  return static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 | c[2];
}

constexpr int kTileCols = pc::kTextCols;

}  // namespace

std::vector<uint8_t> TextPalette() {
  std::vector<uint8_t> out;
  for (int i = 0; i < 16; ++i)
    out.insert(out.end(), pc::kTextPaletteRgb[i], pc::kTextPaletteRgb[i] + 3);
  return out;
}

Raster::Raster(const Canvas& canvas, int top, int rows, const Look& look)
    : canvas_(canvas), top_(top), rows_(rows), look_(look), cached_(4) {
  // Clamped before anything is derived from it: the sizes below and the divisions in Row rely on a
  // scale of at least 1.
  look_.scale = std::clamp(look_.scale, 1, kMaxScale);
  cell_width_ = static_cast<int>(look_.cell);
  dots_ = canvas.columns() * cell_width_;
  width_ = dots_ * look_.scale;
  // 25 rows at scale 1 are 400 lines; stretched at 9 dots, (400 * 27 + 10) / 20 = 540. The 10
  // rounds to the nearest row.
  const int scaled = rows_ * pc::kCellHeight * look_.scale;
  // The text mode's pixels are 3/4 of its width over its 400 lines tall:
  // 1.35 for 9-dot cells, 1.2 for 8-dot ones.
  height_ = look_.aspect ? (scaled * cell_width_ * 3 + 10) / 20 : scaled;
}

const uint8_t* Raster::Line(int line) {
  const int row = line / pc::kCellHeight;
  for (CachedRow& c : cached_)
    if (c.row == row) return c.lines.data() + static_cast<size_t>(line % pc::kCellHeight) * dots_;
  // Slots are refilled in turn, whichever was used last. The returned pointer leads into a slot,
  // so it holds only until that slot is drawn again.
  CachedRow& slot = cached_[static_cast<size_t>(next_slot_)];
  next_slot_ = (next_slot_ + 1) % static_cast<int>(cached_.size());
  slot.row = row;
  slot.lines.resize(static_cast<size_t>(dots_) * pc::kCellHeight);

  // One row of cells, drawn in tiles of the text screen's 80 columns.
  const auto blink = look_.ice_colours ? pc::BlinkBit::kBrightBackground : pc::BlinkBit::kIgnored;
  pc::TextScreen tile;
  std::vector<uint32_t> px(static_cast<size_t>(kTileCols) * cell_width_ * pc::kCellHeight);
  const int tile_pitch = kTileCols * cell_width_;
  for (int left = 1; left <= canvas_.columns(); left += kTileCols) {
    // The last tile may be narrower: 132 columns are drawn as 80 and 52.
    const int n = std::min(kTileCols, canvas_.columns() - left + 1);
    for (int i = 0; i < n; ++i) {
      pc::Cell c = canvas_.At(top_ + row, left + i);
      // The hidden phase paints the foreground in the background's colour: 0x9E becomes 0x11, blue
      // on blue. With ice colours bit 7 is brightness, so the cell is left alone.
      if (look_.blink_off && !look_.ice_colours && (c.attr & 0x80))
        c.attr = static_cast<uint8_t>((c.attr & 0x70) | ((c.attr >> 4) & 7));
      tile.At(1, 1 + i) = c;
    }
    pc::DrawTextCells(tile, look_.cell, false, {1, 1, 1, n}, px.data(), tile_pitch, blink);
    // Each cell shows two colours: its foreground's where the renderer put
    // that colour, its background's everywhere else.
    const int bg_mask = look_.ice_colours ? 15 : 7;
    for (int i = 0; i < n; ++i) {
      const uint8_t attr = tile.At(1, 1 + i).attr;
      const uint8_t fg = attr & 15, bg = static_cast<uint8_t>((attr >> 4) & bg_mask);
      const uint32_t fg_xrgb = Xrgb(fg);
      for (int y = 0; y < pc::kCellHeight; ++y) {
        const uint32_t* src = px.data() + static_cast<size_t>(y) * tile_pitch + i * cell_width_;
        uint8_t* dst = slot.lines.data() + static_cast<size_t>(y) * dots_ +
                       static_cast<size_t>(left - 1 + i) * cell_width_;
        for (int x = 0; x < cell_width_; ++x) dst[x] = src[x] == fg_xrgb ? fg : bg;
      }
    }
  }
  return slot.lines.data() + static_cast<size_t>(line % pc::kCellHeight) * dots_;
}

void Raster::Row(int y, int x0, int x1, uint8_t* out) {
  const int scale = look_.scale;
  if (!look_.aspect) {
    const uint8_t* src = Line(y / scale);
    if (scale == 1) {
      std::memcpy(out, src + x0, static_cast<size_t>(x1 - x0));
      return;
    }
    for (int x = x0; x < x1; ++x) *out++ = src[x / scale];
    return;
  }
  // A stretched row mixes the two scaled rows nearest to it.
  const int scaled = rows_ * pc::kCellHeight * scale;
  const double at = std::max(0.0, (y + 0.5) * scaled / height_ - 0.5);
  const int i0 = std::min(static_cast<int>(at), scaled - 1);
  const int i1 = std::min(i0 + 1, scaled - 1);
  const int t = static_cast<int>(std::lround((at - i0) * 256));
  const uint8_t* a = Line(i0 / scale);
  const uint8_t* b = Line(i1 / scale);
  for (int x = x0; x < x1; ++x) {
    const uint8_t* ca = pc::kTextPaletteRgb[a[x / scale]];
    const uint8_t* cb = pc::kTextPaletteRgb[b[x / scale]];
    for (int k = 0; k < 3; ++k)
      *out++ = static_cast<uint8_t>((ca[k] * (256 - t) + cb[k] * t + 128) >> 8);
  }
}

void Raster::Span(int r0, int c0, int r1, int c1, int* x0, int* y0, int* x1, int* y1) const {
  const int scale = look_.scale;
  *x0 = (c0 - 1) * cell_width_ * scale;
  *x1 = c1 * cell_width_ * scale;
  const int s0 = (r0 - 1) * pc::kCellHeight * scale, s1 = r1 * pc::kCellHeight * scale;
  if (!look_.aspect) {
    *y0 = s0;
    *y1 = s1;
    return;
  }
  const double k = static_cast<double>(rows_ * pc::kCellHeight * scale) / height_;
  *y0 = std::max(0, static_cast<int>(std::floor((s0 - 0.5) / k - 0.5)));
  *y1 = std::min(height_, static_cast<int>(std::ceil((s1 + 0.5) / k - 0.5)) + 1);
}

}  // namespace art
