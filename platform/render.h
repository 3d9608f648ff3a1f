// Pictures of the emulated screen: the one rasteriser of the text screen
// (8 x 16 VGA font, 16 text colours) and of the mode 13h frame buffer
// (through the DAC), shared by the window, its F12 screenshots and the
// ansirender tool.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/text_screen.h"
#include "platform/vga.h"

namespace pc {

// Text mode cells: 9 dots wide (the VGA's 720 x 400 text mode), or 8 dots
// wide (640 x 400).
constexpr int kCellHeight = 16;
enum class CellWidth { kNine = 9, kEight = 8 };
// Attribute bit 7: blink, which the pictures do not show, or (iCE colours)
// the bright half of 16 backgrounds.
enum class BlinkBit { kIgnored, kBrightBackground };

// Draws the 80 x 25 cells with the 8 x 16 VGA font and the 16 text colours
// into xrgb pixels (0x00RRGGBB), pitch in pixels. In 9-dot cells the ninth
// column repeats the eighth for the line-drawing characters 0xC0-0xDF and is
// background otherwise, as the VGA does. The cursor is drawn when
// draw_cursor is set and it is visible.
void DrawTextScreen(const TextScreen& text, CellWidth cell, bool draw_cursor, uint32_t* xrgb,
                    int pitch, BlinkBit blink = BlinkBit::kIgnored);
// The cells of rows top..bottom, columns left..right (from 1, inclusive)
// alone, drawn as DrawTextScreen draws them; the cursor only if inside.
struct CellRange {
  int top = 1, left = 1, bottom = kTextRows, right = kTextCols;
};
void DrawTextCells(const TextScreen& text, CellWidth cell, bool draw_cursor, CellRange cells,
                   uint32_t* xrgb, int pitch, BlinkBit blink = BlinkBit::kIgnored);
// The same as colour numbers 0-15 (the text colours, TextPaletteXrgb), a
// byte a pixel: a quarter of the memory, for a front end that keeps the
// picture.
void DrawTextCells(const TextScreen& text, CellWidth cell, bool draw_cursor, CellRange cells,
                   uint8_t* colours, int pitch, BlinkBit blink = BlinkBit::kIgnored);
// The 16 text colours as xrgb.
const uint32_t* TextPaletteXrgb();
// The same as packed RGB, without the cursor (a picture of the cells).
void RenderTextScreen(const TextScreen& text, std::vector<uint8_t>& rgb, int& width, int& height,
                      CellWidth cell = CellWidth::kNine, BlinkBit blink = BlinkBit::kIgnored);

// The 6-bit DAC as 256 xrgb colours.
void DacToXrgb(const Dac& dac, uint32_t out[256]);
// The 320 x 200 frame buffer through the DAC into xrgb pixels.
void DrawGfxScreen(const uint8_t* vram, const Dac& dac, uint32_t* xrgb, int pitch);
// The same as packed RGB, 320 x 200.
void RenderGfxScreen(const uint8_t* vram, const Dac& dac, std::vector<uint8_t>& rgb, int& width,
                     int& height);

}  // namespace pc
