/*
 * Turns text cells or a mode 13h frame buffer into pixels. Both DrawTextCells versions go through
 * one template, DrawCells, which takes its pixels from a 16-entry table, so they differ only in
 * that table and the pixel type. The Render functions draw into a temporary xrgb picture whose
 * pitch is its width, then repack it as three bytes a pixel. The Draw functions write straight
 * into the caller's buffer, which must cover the whole screen at the given pitch.
 */
#include "platform/render.h"

#include <array>
#include <cstddef>

#include "platform/vga_font.h"

namespace pc {
namespace {

constexpr uint32_t Xrgb(const uint8_t* rgb) {
  return static_cast<uint32_t>(rgb[0]) << 16 | static_cast<uint32_t>(rgb[1]) << 8 | rgb[2];
}

// Each cast keeps the low 8 bits, so 0x00AABBCC becomes the bytes AA, BB, CC and the top byte is
// dropped.
void XrgbToRgb(const std::vector<uint32_t>& px, std::vector<uint8_t>& rgb) {
  rgb.resize(px.size() * 3);
  for (size_t i = 0; i < px.size(); ++i) {
    rgb[i * 3] = static_cast<uint8_t>(px[i] >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(px[i] >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(px[i]);
  }
}

}  // namespace

void DrawTextScreen(const TextScreen& text, CellWidth cell, bool draw_cursor, uint32_t* xrgb,
                    int pitch, BlinkBit blink) {
  DrawTextCells(text, cell, draw_cursor, {1, 1, kTextRows, kTextCols}, xrgb, pitch, blink);
}

namespace {

// The cells into pixels of colours[0..15]: xrgb, or the colour numbers.
template <typename Pixel>
void DrawCells(const TextScreen& text, CellWidth cell, bool draw_cursor, CellRange cells,
               const Pixel colours[16], Pixel* px, int pitch, BlinkBit blink) {
  const int cw = static_cast<int>(cell);
  // Attribute 0x9F has 9 in its high half: mask 7 drops the blink bit and gives background 1, mask
  // 15 gives background 9.
  const int bg_mask = blink == BlinkBit::kBrightBackground ? 15 : 7;
  for (int row = cells.top; row <= cells.bottom; ++row) {
    for (int col = cells.left; col <= cells.right; ++col) {
      const Cell& c = text.At(row, col);
      const Pixel fg = colours[AttrFg(c.attr)], bg = colours[(c.attr >> 4) & bg_mask];
      const bool line_char = c.ch >= 0xC0 && c.ch <= 0xDF;
      // px is the top left of the whole screen, not of the range, so a partial draw lands in
      // place. With 9-dot cells, row 2, column 3 starts at 16 * pitch + 18.
      Pixel* cell_px =
          px + static_cast<ptrdiff_t>((row - 1) * kCellHeight) * pitch + (col - 1) * cw;
      for (int y = 0; y < kCellHeight; ++y) {
        const uint8_t bits = kFont8x16[c.ch][y];
        Pixel* p = cell_px + static_cast<ptrdiff_t>(y) * pitch;
        // The highest bit is the leftmost dot: 0x81 lights x = 0 and x = 7.
        for (int x = 0; x < 8; ++x) p[x] = (bits & (0x80 >> x)) ? fg : bg;
        if (cw == 9) p[8] = (line_char && (bits & 1)) ? fg : bg;
      }
    }
  }
  const Cursor& cur = text.cursor;
  // A cursor outside the range is skipped, so a partial redraw shows it only when its cell is
  // included.
  if (!draw_cursor || !cur.visible || cur.row < cells.top || cur.row > cells.bottom ||
      cur.col < cells.left || cur.col > cells.right)
    return;
  // The cursor takes the colour of the character under it: scan lines 14-15
  // for the underline, 8-15 for the half block.
  const Pixel fg = colours[AttrFg(text.At(cur.row, cur.col).attr)];
  const int first = cur.shape == CursorShape::kHalfBlock ? 8 : 14;
  for (int y = first; y < kCellHeight; ++y) {
    Pixel* p =
        px + static_cast<ptrdiff_t>((cur.row - 1) * kCellHeight + y) * pitch + (cur.col - 1) * cw;
    // The bar covers the ninth dot too, whatever the character.
    for (int x = 0; x < cw; ++x) p[x] = fg;
  }
}

// Each entry is its own index, so DrawCells stores the colour number itself.
constexpr uint8_t kColourNumbers[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

}  // namespace

const uint32_t* TextPaletteXrgb() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // pointer.
  static const auto colours = [] {
    std::array<uint32_t, 16> c{};
    for (int i = 0; i < 16; ++i) c[i] = Xrgb(kTextPaletteRgb[i]);
    return c;
  }();
  return colours.data();
}

void DrawTextCells(const TextScreen& text, CellWidth cell, bool draw_cursor, CellRange cells,
                   uint32_t* xrgb, int pitch, BlinkBit blink) {
  DrawCells(text, cell, draw_cursor, cells, TextPaletteXrgb(), xrgb, pitch, blink);
}

void DrawTextCells(const TextScreen& text, CellWidth cell, bool draw_cursor, CellRange cells,
                   uint8_t* colours, int pitch, BlinkBit blink) {
  DrawCells(text, cell, draw_cursor, cells, kColourNumbers, colours, pitch, blink);
}

void RenderTextScreen(const TextScreen& text, std::vector<uint8_t>& rgb, int& width, int& height,
                      CellWidth cell, BlinkBit blink) {
  width = kTextCols * static_cast<int>(cell);
  height = kTextRows * kCellHeight;
  std::vector<uint32_t> px(static_cast<size_t>(width) * height);
  DrawTextScreen(text, cell, false, px.data(), width, blink);
  XrgbToRgb(px, rgb);
}

void DacToXrgb(const Dac& dac, uint32_t out[256]) {
  const auto& d = dac.rgb();
  for (int i = 0; i < 256; ++i) {
    const uint8_t c[3] = {Dac6To8(d[i * 3]), Dac6To8(d[i * 3 + 1]), Dac6To8(d[i * 3 + 2])};
    out[i] = Xrgb(c);
  }
}

void DrawGfxScreen(const uint8_t* vram, const Dac& dac, uint32_t* xrgb, int pitch) {
  // 256 entries cover every value of a frame buffer byte, so the lookup needs no range check, and
  // the DAC is converted once per picture instead of once per pixel.
  uint32_t lut[256];
  DacToXrgb(dac, lut);
  for (int y = 0; y < kGfxHeight; ++y) {
    const uint8_t* src = vram + y * kGfxWidth;
    uint32_t* dst = xrgb + static_cast<ptrdiff_t>(y) * pitch;
    for (int x = 0; x < kGfxWidth; ++x) dst[x] = lut[src[x]];
  }
}

void RenderGfxScreen(const uint8_t* vram, const Dac& dac, std::vector<uint8_t>& rgb, int& width,
                     int& height) {
  width = kGfxWidth;
  height = kGfxHeight;
  std::vector<uint32_t> px(kGfxWidth * kGfxHeight);
  DrawGfxScreen(vram, dac, px.data(), kGfxWidth);
  XrgbToRgb(px, rgb);
}

}  // namespace pc
