#include "wavedemo/video.h"

#include <cstring>

#include "platform/exit_chain.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "wavedemo/errors.h"
#include "wavedemo/registry.h"

namespace wave {

VideoState Video;

namespace {

// The 16 text colours, then 15 groups of 16: a grey ramp and fourteen hue
// ramps from dark to light.
constexpr PaletteBlock MakeDefaultPalette() {
  PaletteBlock p{};
  for (int i = 0; i < pc::kTextColorCount; ++i)
    for (int c = 0; c < 3; ++c) p[i * 3 + c] = pc::kTextPaletteDac[i][c];
  // Hue of each group as full-strength (red, green, blue) in 0..4.
  constexpr uint8_t hues[15][3] = {{4, 4, 4}, {4, 0, 0}, {4, 2, 0}, {4, 4, 0}, {2, 4, 0},
                                   {0, 4, 0}, {0, 4, 2}, {0, 4, 4}, {0, 2, 4}, {0, 0, 4},
                                   {2, 0, 4}, {4, 0, 4}, {4, 0, 2}, {4, 3, 2}, {2, 3, 4}};
  for (int g = 0; g < 15; ++g)
    for (int i = 0; i < 16; ++i)
      for (int c = 0; c < 3; ++c)
        p[(16 + g * 16 + i) * 3 + c] = static_cast<uint8_t>(hues[g][c] * (i * 63 / 15) / 4);
  return p;
}

}  // namespace

const PaletteBlock DefaultPalette = MakeDefaultPalette();

void InitVideo() {
  Video = VideoState{};
  BuildRowTable();
}

void InitGraphics(uint8_t pages) {
  auto& table = Video.PageTable;
  table.fill(nullptr);
  table[1] = pc::VideoMemory();
  Video.ActiveSegment = table[1];
  Video.ActiveOffset = 0;
  // More than eight pages do not fit the table; the rest are not made.
  uint8_t n = pages > kMaxPages ? kMaxPages : pages;
  for (int i = 2; i <= n; ++i) {
    table[i] = static_cast<uint8_t*>(AllocBlock(kPageBytes));
    if (table[i] == nullptr) pc::RunError(203, kSegVideo, 0x0010);
  }
  Video.PageCount = n;
  EnterMode13();
  LoadDefaultPalette();
  for (int i = 2; i <= n; ++i) CopyPage(1, static_cast<uint8_t>(i));
}

void CloseGraphics() {
  for (int i = 2; i <= Video.PageCount && i <= kMaxPages; ++i)
    if (Video.PageTable[i] != nullptr) FreeBlock(Video.PageTable[i]);
  Video.PageCount = 1;
  pc::SetVideoMode(Video.SavedVideoMode);
}

void SetActivePage(uint8_t page) {
  if (page < 1 || page > kMaxPages) return;
  Video.ActiveSegment = Video.PageTable[page];
  Video.ActiveOffset = 0;
}

void SetPalette(const uint8_t* palette) {
  pc::OutPort(pc::kDacWriteIndex, 0);
  for (int j = 0; j < 768; ++j) pc::OutPort(pc::kDacData, palette[j]);
}

void FadeOut(uint16_t steps, const uint8_t* palette) {
  PaletteBlock& fade = Video.FadeBuffer;
  // A step count of 0 would divide by zero: show black at once instead.
  if (steps == 0) {
    fade.fill(0);
    SetPalette(fade.data());
    pc::WaitRetrace();
    return;
  }
  for (int32_t k = steps; k >= 0; --k) {
    for (int j = 0; j < 768; ++j)
      fade[j] = static_cast<uint8_t>(static_cast<uint32_t>(palette[j]) * static_cast<uint32_t>(k) /
                                     steps);
    // The DAC write takes no time here and the display latches it at the
    // retrace, so the upload comes first and the wait shows it.
    SetPalette(fade.data());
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
  return static_cast<uint16_t>(Video.RowOffset[y] + x);
}

void BuildRowTable() {
  for (int y = 0; y < kPageHeight; ++y) Video.RowOffset[y] = static_cast<uint16_t>(y * kPageWidth);
}

void EnterMode13() {
  Video.SavedVideoMode = pc::CurrentVideoMode();
  pc::SetVideoMode(pc::kModeGfx);
}

void LoadDefaultPalette() { pc::M().vga.dac.Load(DefaultPalette.data()); }

void CopyPage(uint8_t from, uint8_t to) {
  if (from < 1 || from > kMaxPages || to < 1 || to > kMaxPages) return;
  const auto& table = Video.PageTable;
  if (table[from] == nullptr || table[to] == nullptr) return;
  CopyScreen(table[from], table[to]);
}

// One library move for the whole page: every processor this runs on moves
// wide words, so there is no processor class to choose a narrower copy by.
void CopyScreen(const uint8_t* from, uint8_t* to) { std::memmove(to, from, kPageBytes); }

}  // namespace wave
