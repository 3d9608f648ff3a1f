#include "wavedemo/video.h"

#include <cstring>

#include "platform/exit_chain.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "wavedemo/errors.h"
#include "wavedemo/registry.h"

namespace wave {

VideoState g_video;

namespace {

// The 16 text colours, then 15 groups of 16: a grey ramp and fourteen hue
// ramps from dark to light.
constexpr pc::PaletteBlock MakeDefaultPalette() {
  pc::PaletteBlock p{};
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

const pc::PaletteBlock DefaultPalette = MakeDefaultPalette();

void InitVideo() {
  g_video = VideoState{};
  BuildRowTable();
}

void InitGraphics(uint8_t pages) {
  auto& table = g_video.PageTable;
  table.fill(nullptr);
  table[1] = pc::VideoMemory();
  g_video.ActiveSegment = table[1];
  g_video.ActiveOffset = 0;
  // More than eight pages do not fit the table; the rest are not made.
  uint8_t n = pages > kMaxPages ? kMaxPages : pages;
  for (int i = 2; i <= n; ++i) {
    table[i] = static_cast<uint8_t*>(AllocBlock(pc::kPageBytes));
    if (table[i] == nullptr) pc::RunError(pc::kHeapOverflow, kSegVideo, 0x0010);
  }
  g_video.PageCount = n;
  EnterMode13();
  LoadDefaultPalette();
  for (int i = 2; i <= n; ++i) CopyPage(1, static_cast<uint8_t>(i));
}

void CloseGraphics() {
  for (int i = 2; i <= g_video.PageCount && i <= kMaxPages; ++i)
    if (g_video.PageTable[i] != nullptr) FreeBlock(g_video.PageTable[i]);
  g_video.PageCount = 1;
  pc::SetVideoMode(g_video.SavedVideoMode);
}

void SetActivePage(uint8_t page) {
  if (page < 1 || page > kMaxPages) return;
  g_video.ActiveSegment = g_video.PageTable[page];
  g_video.ActiveOffset = 0;
}

void SetPalette(const uint8_t* palette) {
  pc::OutPort(pc::kDacWriteIndex, 0);
  for (int j = 0; j < pc::kPaletteBytes; ++j) pc::OutPort(pc::kDacData, palette[j]);
}

void FadeOut(uint16_t steps, const uint8_t* palette) {
  pc::PaletteBlock& fade = g_video.FadeBuffer;
  // A step count of 0 would divide by zero: show black at once instead.
  if (steps == 0) {
    fade.fill(0);
    SetPalette(fade.data());
    pc::WaitRetrace();
    return;
  }
  for (int32_t k = steps; k >= 0; --k) {
    for (int j = 0; j < pc::kPaletteBytes; ++j)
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
  if (x > pc::kGfxWidth - 1) x = pc::kGfxWidth - 1;
  if (y < 0) y = 0;
  if (y > pc::kGfxHeight - 1) y = pc::kGfxHeight - 1;
}

uint16_t PixelOffset(int16_t x, int16_t y) {
  ClipPoint(x, y);
  return static_cast<uint16_t>(g_video.RowOffset[y] + x);
}

void BuildRowTable() {
  for (int y = 0; y < pc::kGfxHeight; ++y)
    g_video.RowOffset[y] = static_cast<uint16_t>(y * pc::kGfxWidth);
}

void EnterMode13() {
  g_video.SavedVideoMode = pc::CurrentVideoMode();
  pc::SetVideoMode(pc::kModeGfx);
}

void LoadDefaultPalette() { pc::M().vga.dac.Load(DefaultPalette.data()); }

void CopyPage(uint8_t from, uint8_t to) {
  if (from < 1 || from > kMaxPages || to < 1 || to > kMaxPages) return;
  const auto& table = g_video.PageTable;
  if (table[from] == nullptr || table[to] == nullptr) return;
  CopyScreen(table[from], table[to]);
}

// One library move for the whole page: every processor this runs on moves
// wide words, so there is no processor class to choose a narrower copy by.
void CopyScreen(const uint8_t* from, uint8_t* to) { std::memmove(to, from, pc::kPageBytes); }

}  // namespace wave
