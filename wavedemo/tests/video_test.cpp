/*
 * Tests the pixel offsets, fades, palettes and page handling of the video unit on the emulated
 * VGA. InitVideo comes first where the row table is needed, and InitGraphics then fills the page
 * table: page 1 is video memory, the higher pages are heap blocks. Fades are checked by recording
 * the DAC at the retraces, and page handling by comparing the free heap around InitGraphics and
 * CloseGraphics.
 */
#include "wavedemo/video.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/heap.h"
#include "platform/vga.h"
#include "wavedemo/registry.h"
#include "wavedemo/tests/support.h"

namespace wave {
namespace {

// Each coordinate is clamped on its own before the row table is used. For example, (-5, 250)
// becomes (0, 199), which is 199 * 320 = 63680, and (400, 10) becomes (319, 10), which is 3519.
TEST(Video, PixelOffsetClipsIntoTheScreen) {
  InitVideo();
  struct Case {
    int16_t x, y;
    uint16_t offset;
  } cases[] = {
      {0, 0, 0},       {319, 199, 63999},     {-5, 250, 63680},      {400, 10, 3519},
      {-32768, -1, 0}, {32767, 32767, 63999}, {17, 3, 3 * 320 + 17}, {319, -7, 319},
  };
  for (const Case& c : cases) EXPECT_EQ(PixelOffset(c.x, c.y), c.offset) << c.x << "," << c.y;
}

// Records the DAC at every presented retrace while a fade runs.
std::vector<pc::PaletteBlock> RecordFade(uint16_t steps, const pc::PaletteBlock& p) {
  std::vector<pc::PaletteBlock> shown;
  pc::HeadlessFrontend fe;
  fe.on_present = [&] { shown.push_back(pc::M().vga.dac.rgb()); };
  pc::M().frontend = &fe;
  FadeOut(steps, p.data());
  // The front end is a local object, so the machine must let go of it before this function
  // returns.
  pc::M().frontend = nullptr;
  return shown;
}

TEST(Video, FadeOutShowsOnePalettePerRetraceDownToBlack) {
  InitVideo();
  pc::PaletteBlock p{};
  for (int j = 0; j < pc::kPaletteBytes; ++j) p[j] = static_cast<uint8_t>(j % 64);
  p[0] = 63;
  // FadeOut counts from 40 down to 0 with both ends shown, so 40 steps make 41 uploads.
  auto shown = RecordFade(40, p);
  ASSERT_EQ(shown.size(), 41u);
  for (int r = 0; r <= 40; ++r)
    for (int j = 0; j < pc::kPaletteBytes; ++j)
      ASSERT_EQ(shown[r][j], p[j] * (40 - r) / 40) << "upload " << r << " byte " << j;
  // The division truncates: 63 * 39 / 40 = 61.4 gives 61, and 63 * 37 / 40 = 58.3 gives 58. The
  // steps are therefore uneven.
  const int first_steps[] = {63, 61, 59, 58, 56, 55};
  for (int r = 0; r < 6; ++r) EXPECT_EQ(shown[r][0], first_steps[r]);
  EXPECT_EQ(shown.front(), p);
  EXPECT_EQ(shown.back(), (pc::PaletteBlock{}));
}

TEST(Video, FadeOutOfOneStepIsThePaletteThenBlack) {
  pc::PaletteBlock p;
  p.fill(50);
  auto shown = RecordFade(1, p);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], p);
  EXPECT_EQ(shown[1], (pc::PaletteBlock{}));
}

TEST(Video, SetPaletteWritesAllEntriesThroughThePorts) {
  pc::PaletteBlock p;
  // 7 and 64 share no factor, so neighbouring bytes differ and a palette shifted by one byte would
  // not match. Values stay within the DAC's 0 to 63.
  for (int j = 0; j < pc::kPaletteBytes; ++j) p[j] = static_cast<uint8_t>((j * 7) % 64);
  pc::OutPort(0x3C8, 200);  // a write index left elsewhere does not matter
  SetPalette(p.data());
  EXPECT_EQ(pc::M().vga.dac.rgb(), p);
}

TEST(Video, InitAndCloseGraphicsRestoreModeAndHeap) {
  // Page 1 needs no block, so n pages take n - 1 of them. A request for 12 is cut to the table's
  // eight pages and takes 7.
  struct Case {
    uint8_t pages;
    int blocks;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {4, 3}, {8, 7}, {12, 7}};
  for (const Case& c : cases) {
    pc::test::FreshPc();
    InitVideo();
    const size_t free_before = pc::HeapFree();
    // Setting the graphics mode clears the screen, and the new pages are copied from it
    // afterwards. Copying too early would put 9s in them.
    pc::M().vga.vram.fill(9);
    InitGraphics(c.pages);
    EXPECT_EQ(pc::CurrentVideoMode(), pc::kModeGfx);
    EXPECT_EQ(pc::HeapFree(), free_before - c.blocks * 64004u) << int(c.pages);
    EXPECT_EQ(g_video.PageTable[1], pc::VideoMemory());
    EXPECT_EQ(g_video.ActiveSegment, pc::VideoMemory());
    EXPECT_EQ(pc::M().vga.dac.rgb(), DefaultPalette);
    for (int i = 2; i <= c.blocks + 1; ++i) {
      ASSERT_NE(g_video.PageTable[i], nullptr);
      EXPECT_EQ(g_video.PageTable[i][0], 0);
      EXPECT_EQ(g_video.PageTable[i][63999], 0);  // a copy of the cleared screen
    }
    for (int i = c.blocks + 2; i <= kMaxPages; ++i) EXPECT_EQ(g_video.PageTable[i], nullptr);
    CloseGraphics();
    EXPECT_EQ(pc::CurrentVideoMode(), pc::kModeText);
    EXPECT_EQ(g_video.PageCount, 1);
    EXPECT_EQ(pc::HeapFree(), free_before);
    for (int i = 2; i <= kMaxPages; ++i) EXPECT_EQ(g_video.PageTable[i], nullptr);
  }
}

TEST(Video, ActivePageFollowsThePageTable) {
  InitVideo();
  InitGraphics(2);
  SetActivePage(2);
  EXPECT_EQ(g_video.ActiveSegment, g_video.PageTable[2]);
  EXPECT_EQ(g_video.ActiveOffset, 0);
  // Kept because CloseGraphics frees the block and clears its table entry. Afterwards just the
  // address is compared; the memory behind it is gone.
  uint8_t* page2 = g_video.PageTable[2];
  CloseGraphics();
  EXPECT_EQ(g_video.ActiveSegment, page2);  // left as it was, like the table entry it came from
}

TEST(Video, NoHeapForAPageEndsWithError203InTextMode) {
  // One byte less than a page block needs, 64000 + 4. InitGraphics allocates its pages before it
  // changes the mode, so the error arrives while the screen is still in text mode.
  pc::SetHeapBudget(64003);
  testing::internal::CaptureStderr();
  int code = test::RunHeadless([](pc::HeadlessFrontend&) {},
                               [] {
                                 InitVideo();
                                 InitGraphics(2);
                               });
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 203);
  // The address is the segment and offset that InitGraphics hands to RunError, so changing them
  // there changes this text.
  EXPECT_EQ(err, "Runtime error 203 at 0002:0010.\n");
  EXPECT_EQ(pc::CurrentVideoMode(), pc::kModeText);
}

TEST(Video, CopyPageCopiesTheWholePage) {
  InitVideo();
  InitGraphics(3);
  for (int i = 0; i < pc::kPageBytes; ++i)
    g_video.PageTable[1][i] = static_cast<uint8_t>(i * 31 + i / 320);
  CopyPage(1, 3);
  EXPECT_EQ(std::memcmp(g_video.PageTable[3], g_video.PageTable[1], pc::kPageBytes), 0);
  EXPECT_EQ(g_video.PageTable[2][pc::kPageBytes - 1], 0);  // only the page asked for
  CopyPage(3, 9);                                          // no such page: nothing happens
  CloseGraphics();
}

TEST(Video, PagesStartOnACacheLine) {
  InitVideo();
  InitGraphics(4);
  // It is the pixels that are aligned, not the four-byte header in front of them.
  for (int i = 1; i <= 4; ++i)
    EXPECT_EQ(reinterpret_cast<uintptr_t>(g_video.PageTable[i]) % 64, 0u) << i;
  CloseGraphics();
}

TEST(Video, DefaultPaletteStartsWithTheTextColours) {
  // Channels are DAC values: 21 is a third of full strength, 42 two thirds and 63 full. Entry 6
  // has its green halved to 21, which makes brown instead of dark yellow.
  const uint8_t want[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                               {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                               {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                               {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(DefaultPalette[i * 3 + c], want[i][c]) << i;
  for (uint8_t v : DefaultPalette) EXPECT_LE(v, 63);
}

}  // namespace
}  // namespace wave
