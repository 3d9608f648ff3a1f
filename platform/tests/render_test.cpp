/*
 * Checks the text and graphics renderers by filling a screen or video memory, drawing it into a
 * buffer and comparing single pixels with colours worked out by hand. Text cells are addressed by
 * row and column from 1 but pixels from 0, so the tests turn one into the other with the cell
 * size. Packed RGB bytes are read back through one helper, while the lower level drawing calls
 * write whole pixels or colour numbers that are compared directly.
 */
#include "platform/render.h"

#include <gtest/gtest.h>

#include "platform/vga_font.h"

namespace pc {
namespace {

// Packs three bytes as 0xRRGGBB; with w = 720, pixel (7, 1) starts at byte (720 + 7) * 3 = 2181.
uint32_t Px(const std::vector<uint8_t>& rgb, int w, int x, int y) {
  const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
  return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
}

// The ninth dot column copies the eighth only for the line characters
// 0xC0-0xDF, so that horizontal lines join and letters keep their gap.
TEST(RenderTextScreen, NinthColumnRule) {
  TextScreen t;
  // 0xBF and 0xE0 lie just outside the two ends of the copying range, 0xDF just inside.
  const uint8_t chars[] = {0xC4, 0xDB, 0xBF, 0xE0, 0xDF};
  for (int i = 0; i < 5; ++i) t.Put(1, i + 1, chars[i], MakeAttr(14, 1));
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  RenderTextScreen(t, rgb, w, h);
  ASSERT_EQ(w, 720);
  ASSERT_EQ(h, 400);
  const uint32_t yellow = 0xFFFF55, blue = 0x0000AA;
  for (int i = 0; i < 5; ++i) {
    const uint8_t ch = chars[i];
    for (int y = 0; y < 16; ++y) {
      // Bit 0 of a font row is its rightmost dot, drawn at x = i * 9 + 7.
      const bool eighth = kFont8x16[ch][y] & 1;
      const bool copies = ch >= 0xC0 && ch <= 0xDF;
      EXPECT_EQ(Px(rgb, w, i * 9 + 7, y), eighth ? yellow : blue);
      EXPECT_EQ(Px(rgb, w, i * 9 + 8, y), (copies && eighth) ? yellow : blue)
          << std::hex << int(ch) << " line " << y;
    }
  }
  RenderTextScreen(t, rgb, w, h, CellWidth::kEight);
  EXPECT_EQ(w, 640);
}

TEST(DrawTextScreen, CursorShapesInTheCellsForeground) {
  TextScreen t;
  t.Put(2, 3, ' ', MakeAttr(12, 0));
  t.cursor = {2, 3, true, CursorShape::kUnderline};
  std::vector<uint32_t> px(720 * 400);
  struct Case {
    CursorShape shape;
    bool visible, draw;
    int first_line;  // first cursor scan line, 16 for none
  } cases[] = {{CursorShape::kUnderline, true, true, 14},
               {CursorShape::kHalfBlock, true, true, 8},
               {CursorShape::kUnderline, false, true, 16},
               {CursorShape::kUnderline, true, false, 16}};
  for (const Case& c : cases) {
    t.cursor.shape = c.shape;
    t.cursor.visible = c.visible;
    DrawTextScreen(t, CellWidth::kNine, c.draw, px.data(), 720);
    // Row 2, column 3 starts at y = 16 and x = 18. A first line of 16 is never reached, so the
    // whole cell must stay black.
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 9; ++x)
        ASSERT_EQ(px[(16 + y) * 720 + 18 + x], y >= c.first_line ? 0xFF5555u : 0u) << y << "," << x;
  }
}

// Colour numbers through the text palette are the xrgb picture, cell
// widths, blink rule, cursor and all, for the whole screen and a box.
TEST(DrawTextCells, ColourNumbersAreTheSamePicture) {
  TextScreen t;
  // Attributes run from 8 to 255, so bit 7 is set in some cells and the two blink settings give
  // different pictures.
  for (int r = 1; r <= kTextRows; ++r)
    for (int c = 1; c <= kTextCols; ++c)
      t.Put(r, c, static_cast<uint8_t>(r * 80 + c), static_cast<uint8_t>((r * 7 + c) & 0xFF));
  t.cursor = {5, 9, true, CursorShape::kHalfBlock};
  for (CellWidth cw : {CellWidth::kNine, CellWidth::kEight})
    for (BlinkBit blink : {BlinkBit::kIgnored, BlinkBit::kBrightBackground})
      for (CellRange box : {CellRange{}, CellRange{4, 7, 6, 12}}) {
        const int w = kTextCols * static_cast<int>(cw), h = kTextRows * kCellHeight;
        // Both buffers start with a filler value, so pixels outside the box can be told from drawn
        // ones.
        std::vector<uint32_t> xrgb(static_cast<size_t>(w) * h, 0xABCDEF);
        std::vector<uint8_t> numbers(xrgb.size(), 0xEE);
        DrawTextCells(t, cw, true, box, xrgb.data(), w, blink);
        DrawTextCells(t, cw, true, box, numbers.data(), w, blink);
        for (size_t i = 0; i < xrgb.size(); ++i) {
          // A pixel one call left alone must be untouched by the other too.
          const uint32_t want = numbers[i] == 0xEE ? 0xABCDEF : TextPaletteXrgb()[numbers[i]];
          ASSERT_EQ(xrgb[i], want) << "pixel " << i;
        }
      }
}

TEST(RenderGfxScreen, ThroughTheDacScaledToEightBits) {
  std::vector<uint8_t> vram(kPageBytes, 0);
  vram[0] = 1;
  vram[kPageBytes - 1] = 255;
  Dac dac;
  dac.SetWriteIndex(1);
  // Six bits become eight as v * 4 + v / 16: 21 gives 85 (0x55), 62 gives 251.
  for (uint8_t v : {63, 0, 21}) dac.WriteData(v);
  dac.SetWriteIndex(255);
  for (uint8_t v : {1, 62, 42}) dac.WriteData(v);
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  RenderGfxScreen(vram.data(), dac, rgb, w, h);
  ASSERT_EQ(w * h * 3, static_cast<int>(rgb.size()));
  EXPECT_EQ(Px(rgb, w, 0, 0), 0xFF0055u);
  EXPECT_EQ(Px(rgb, w, 1, 0), 0u);
  EXPECT_EQ(Px(rgb, w, 319, 199), (4u << 16) | (251u << 8) | 170u);
}

// Bit 7 of an attribute: ignored, or with iCE colours the bright half of
// the backgrounds.
TEST(RenderTextScreen, BlinkBitAsBrightBackground) {
  TextScreen t;
  // 0x97 is background 1 with bit 7 set: colour 1 when the bit is ignored, else 9.
  t.Put(1, 1, ' ', 0x97);
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  RenderTextScreen(t, rgb, w, h);
  EXPECT_EQ(Px(rgb, w, 4, 4), 0x0000AAu);
  RenderTextScreen(t, rgb, w, h, CellWidth::kNine, BlinkBit::kBrightBackground);
  EXPECT_EQ(Px(rgb, w, 4, 4), 0x5555FFu);
  EXPECT_EQ(Px(rgb, w, 13, 4), 0u);
}

}  // namespace
}  // namespace pc
