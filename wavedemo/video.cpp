#include "wavedemo/video.h"

#include <cstring>

#include "platform/exit_chain.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "wavedemo/errors.h"
#include "wavedemo/registry.h"

namespace wave {

std::array<uint8_t*, kMaxPages + 1> PageTable{};
uint16_t PageCount = 0;
uint8_t* ActiveSegment = nullptr;
uint16_t ActiveOffset = 0;
uint8_t SavedVideoMode = 0;
uint8_t CpuClass = 0;
PaletteBlock Palette{};
PaletteBlock FadeBuffer{};
std::array<uint16_t, kPageHeight> RowOffset{};

namespace {

// The 16 text colours, then 15 groups of 16: a grey ramp and fourteen hue
// ramps from dark to light.
constexpr PaletteBlock MakeDefaultPalette() {
  PaletteBlock p{};
  constexpr uint8_t text[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                   {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                   {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                   {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) p[i * 3 + c] = text[i][c];
  // Hue of each group as full-strength (red, green, blue) in 0..4.
  constexpr uint8_t hues[15][3] = {{4, 4, 4}, {4, 0, 0}, {4, 2, 0}, {4, 4, 0}, {2, 4, 0},
                                   {0, 4, 0}, {0, 4, 2}, {0, 4, 4}, {0, 2, 4}, {0, 0, 4},
                                   {2, 0, 4}, {4, 0, 4}, {4, 0, 2}, {4, 3, 2}, {2, 3, 4}};
  for (int g = 0; g < 15; ++g)
    for (int i = 0; i < 16; ++i)
      for (int c = 0; c < 3; ++c) p[(16 + g * 16 + i) * 3 + c] = static_cast<uint8_t>(hues[g][c] * (i * 63 / 15) / 4);
  return p;
}

}  // namespace

const PaletteBlock DefaultPalette = MakeDefaultPalette();

void InitVideo() {
  PageTable.fill(nullptr);
  PageCount = 0;
  ActiveSegment = nullptr;
  ActiveOffset = 0;
  SavedVideoMode = 0;
  Palette.fill(0);
  FadeBuffer.fill(0);
  ClassifyCpu();
  BuildRowTable();
}

void InitGraphics(uint8_t pages) {
  PageTable.fill(nullptr);
  PageTable[1] = pc::VideoMemory();
  ActiveSegment = PageTable[1];
  ActiveOffset = 0;
  // More than eight pages do not fit the table; the rest are not made.
  uint8_t n = pages > kMaxPages ? kMaxPages : pages;
  for (int i = 2; i <= n; ++i) {
    PageTable[i] = static_cast<uint8_t*>(AllocBlock(kPageBytes));
    if (PageTable[i] == nullptr) pc::RunError(203, kSegVideo, 0x0010);
  }
  PageCount = n;
  EnterMode13();
  LoadDefaultPalette();
  for (int i = 2; i <= n; ++i) CopyPage(1, static_cast<uint8_t>(i));
}

void CloseGraphics() {
  uint8_t m = static_cast<uint8_t>(PageCount);
  for (int i = 2; i <= m && i <= kMaxPages; ++i)
    if (PageTable[i] != nullptr) FreeBlock(PageTable[i]);
  PageCount = 1;
  pc::SetVideoMode(SavedVideoMode);
}

void SetActivePage(uint8_t page) {
  if (page < 1 || page > kMaxPages) return;
  ActiveSegment = PageTable[page];
  ActiveOffset = 0;
}

void SetPalette(const uint8_t* palette) {
  pc::OutPort(pc::kDacWriteIndex, 0);
  for (int j = 0; j < 768; ++j) pc::OutPort(pc::kDacData, palette[j]);
}

void FadeOut(uint16_t steps, const uint8_t* palette) {
  // A step count of 0 would divide by zero: show black at once instead.
  if (steps == 0) {
    FadeBuffer.fill(0);
    SetPalette(FadeBuffer.data());
    pc::WaitRetrace();
    return;
  }
  for (int32_t k = steps; k >= 0; --k) {
    for (int j = 0; j < 768; ++j)
      FadeBuffer[j] = static_cast<uint8_t>(static_cast<uint32_t>(palette[j]) * static_cast<uint32_t>(k) / steps);
    // The DAC write takes no time here and the display latches it at the
    // retrace, so the upload comes first and the wait shows it.
    SetPalette(FadeBuffer.data());
    pc::WaitRetrace();
  }
}

void ClipPoint(int16_t& x, int16_t& y) {
  if (x < 0) x = 0;
  if (x > kPageWidth - 1) x = kPageWidth - 1;
  if (y < 0) y = 0;
  if (y > kPageHeight - 1) y = kPageHeight - 1;
}

uint16_t PixelOffset(int16_t x, int16_t y) {
  ClipPoint(x, y);
  return static_cast<uint16_t>(RowOffset[y] + x);
}

void BuildRowTable() {
  for (int y = 0; y < kPageHeight; ++y) RowOffset[y] = static_cast<uint16_t>(y * kPageWidth);
}

void EnterMode13() {
  SavedVideoMode = pc::CurrentVideoMode();
  pc::SetVideoMode(pc::kModeGfx);
}

void LoadDefaultPalette() { pc::M().vga.dac.Load(DefaultPalette.data()); }

void CopyPage(uint8_t from, uint8_t to) {
  if (from < 1 || from > kMaxPages || to < 1 || to > kMaxPages) return;
  if (PageTable[from] == nullptr || PageTable[to] == nullptr) return;
  CopyScreen(PageTable[from], PageTable[to]);
}

void CopyScreen(const uint8_t* from, uint8_t* to) {
  if (CpuClass >= 4) {
    MoveDwords(from, to, kPageBytes);
  } else {
    for (int i = 0; i < kPageBytes; i += 2) std::memcpy(to + i, from + i, 2);
  }
}

void MoveDwords(const uint8_t* from, uint8_t* to, uint16_t n) {
  std::memmove(to, from, n & ~3u);
}

// Linux runs every processor it supports in protected mode, and each of
// them has at least the 80486's alignment-check flag.
uint8_t DetectCpu() { return 6 + 1; }

void ClassifyCpu() {
  uint8_t code = DetectCpu();
  CpuClass = code == 0 ? 0 : static_cast<uint8_t>(code - 1);
}

}  // namespace wave
