// The demo's path to the 320 x 200 x 256 screen: up to eight pages (page 1
// is video memory, the others 64000-byte heap blocks), the active drawing
// target, the row table, palette uploads and the fade to black.
#pragma once
#include <array>
#include <cstdint>

#include "platform/vga.h"

namespace wave {

constexpr int kMaxPages = 8;

// The unit's state: all zero at program start, set up by InitVideo.
struct VideoState {
  // Page addresses indexed 1..8 (entry 0 is unused); null where no page is.
  std::array<uint8_t*, kMaxPages + 1> PageTable{};
  uint16_t PageCount = 0;
  // The active page: the base of its memory and the offset of its first byte.
  uint8_t* ActiveSegment = nullptr;
  uint16_t ActiveOffset = 0;
  uint8_t SavedVideoMode = 0;
  pc::PaletteBlock Palette{};
  pc::PaletteBlock FadeBuffer{};
  std::array<uint16_t, pc::kGfxHeight> RowOffset{};
};
extern VideoState g_video;

extern const pc::PaletteBlock DefaultPalette;

// Unit start-up: the state cleared, the row table built.
void InitVideo();

// Sets up pages 1..n (n at most 8), enters mode 13h with DefaultPalette and
// makes page 1 active. A page the heap cannot hold ends the program with
// run-time error 203 before the mode changes.
void InitGraphics(uint8_t pages);
void SetActivePage(uint8_t page);
// Writes all 256 entries to the DAC through its ports, no retrace wait.
void SetPalette(const uint8_t* palette);
// Fades the DAC from the palette to black in steps + 1 uploads, one per retrace.
void FadeOut(uint16_t steps, const uint8_t* palette);
// Byte position of (x, y) in a page, the point clipped into the screen first.
uint16_t PixelOffset(int16_t x, int16_t y);
// Releases pages 2..PageCount and restores the mode InitGraphics found.
void CloseGraphics();

void EnterMode13();
void LoadDefaultPalette();
void CopyPage(uint8_t from, uint8_t to);
void CopyScreen(const uint8_t* from, uint8_t* to);
void ClipPoint(int16_t& x, int16_t& y);
void BuildRowTable();

}  // namespace wave
