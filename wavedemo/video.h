// The demo's path to the 320 x 200 x 256 screen: up to eight pages (page 1
// is video memory, the others 64000-byte heap blocks), the active drawing
// target, the row table, palette uploads and the fade to black.
#pragma once
#include <array>
#include <cstdint>

namespace wave {

constexpr int kPageWidth = 320;
constexpr int kPageHeight = 200;
constexpr int kPageBytes = kPageWidth * kPageHeight;
constexpr int kMaxPages = 8;

using PaletteBlock = std::array<uint8_t, 768>;

// Page addresses indexed 1..8 (entry 0 is unused); null where no page is.
extern std::array<uint8_t*, kMaxPages + 1> PageTable;
extern uint16_t PageCount;
// The active page: the base of its memory and the offset of its first byte.
extern uint8_t* ActiveSegment;
extern uint16_t ActiveOffset;
extern uint8_t SavedVideoMode;
extern uint8_t CpuClass;  // 0..6
extern PaletteBlock Palette;
extern PaletteBlock FadeBuffer;
extern std::array<uint16_t, kPageHeight> RowOffset;
extern const PaletteBlock DefaultPalette;

// Unit start-up: processor class and row table, everything else cleared.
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
// Copies n div 4 doublewords upwards; the n mod 4 trailing bytes are left.
void MoveDwords(const uint8_t* from, uint8_t* to, uint16_t n);
void ClipPoint(int16_t& x, int16_t& y);
void BuildRowTable();
// 0 8086, 2 80286, 4 80386, 6 80486 or later; plus 1 in protected mode.
uint8_t DetectCpu();
void ClassifyCpu();

}  // namespace wave
