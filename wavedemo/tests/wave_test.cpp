/*
 * Tests the scrolling and waving background, from its cosine table and phase to whole pages drawn
 * from one buffer to another. Init takes the object from the PC heap and builds the table through
 * SetWave; Done gives the object back, so a test pairs the two. Draw steps the phase, copies rows
 * in the Scrolled and Waved modes with their rotation, and then calls AfterDraw. The drawing tests
 * put their own buffers in g_video's page table instead of entering graphics mode.
 */
#include "wavedemo/wave.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "platform/heap.h"
#include "wavedemo/tests/support.h"
#include "wavedemo/video.h"

namespace wave {
namespace {

// Entry i is the amplitude times the cosine of i / period of a full turn, rounded to nearest. For
// i = 5 that is 30 * cos(36 degrees) = 24.3, so 24.
TEST(Wave, SetWaveBuildsTheCosineTable) {
  WaveBackground* w = WaveBackground::Init(50, 30);
  const int16_t want[50] = {30,  30,  29,  28,  26,  24,  22,  19,  16,  13,  9,   6,   2,
                            -2,  -6,  -9,  -13, -16, -19, -22, -24, -26, -28, -29, -30, -30,
                            -30, -29, -28, -26, -24, -22, -19, -16, -13, -9,  -6,  -2,  2,
                            6,   9,   13,  16,  19,  22,  24,  26,  28,  29,  30};
  EXPECT_EQ(w->Period, 50);
  EXPECT_EQ(w->Amplitude, 30);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(w->Offsets[i], want[i]) << i;
  w->Done();
}

TEST(Wave, PeriodIsCappedAndEntriesBeyondItAreKept) {
  WaveBackground* w = WaveBackground::Init(150, 40);
  EXPECT_EQ(w->Period, 100);
  EXPECT_EQ(w->Offsets[0], 40);
  // Entry 50 is half of the capped period of 100, where the cosine is -1; entry 75 is three
  // quarters, where it is 0.
  EXPECT_EQ(w->Offsets[50], -40);
  EXPECT_EQ(w->Offsets[75], 0);
  auto before = w->Offsets;
  w->SetWave(50, 10);
  EXPECT_EQ(w->Period, 50);
  EXPECT_EQ(w->Offsets[0], 10);
  // SetWave fills just the first Period entries, so the upper half still holds the earlier wave.
  for (int i = 50; i < 100; ++i) EXPECT_EQ(w->Offsets[i], before[i]) << i;
  // A period below 1 would divide by zero in the phase step; it becomes 1.
  for (int16_t p : {0, -5, -32768}) {
    w->SetWave(p, 10);
    EXPECT_EQ(w->Period, 1) << p;
    w->StepPhase();
    EXPECT_EQ(w->Phase, 0);
  }
  w->Done();
}

TEST(Wave, StepPhaseCyclesThroughThePeriod) {
  WaveBackground* w = WaveBackground::Init(50, 0);
  for (int i = 1; i <= 120; ++i) {
    w->StepPhase();
    ASSERT_EQ(w->Phase, i % 50);
  }
  // SetWave leaves Phase alone, so it can lie beyond the new period until the next step: (49 + 1)
  // % 20 = 10.
  w->Phase = 49;
  w->SetWave(20, 0);  // a shrunken period reduces the phase on the next step
  w->StepPhase();
  EXPECT_EQ(w->Phase, 10);
  w->Done();
}

TEST(Wave, RotateRowMovesContentLeft) {
  std::vector<uint8_t> src(320);
  std::iota(src.begin(), src.end(), 0);  // byte k holds k mod 256
  // 0 and 319 are the extremes, where one of the two pieces of the row is empty or a single byte
  // long.
  for (uint16_t offset : {0, 1, 3, 160, 315, 319}) {
    std::vector<uint8_t> dst(320, 0xAA);
    RotateRow(src.data(), dst.data(), offset, 320);
    for (int k = 0; k < 320; ++k) ASSERT_EQ(dst[k], src[(k + offset) % 320]) << offset << " " << k;
  }
}

// The width is added or subtracted once, not taken as a remainder, so the result is a valid column
// for inputs from -320 to 639. The cases include both ends.
TEST(Wave, WrapColumnCorrectsOnce) {
  WaveBackground* w = WaveBackground::Init(50, 0);
  struct Case {
    int16_t in, out;
  } cases[] = {{-5, 315}, {323, 3}, {0, 0}, {319, 319}, {320, 0}, {-320, 0}, {639, 319}, {-1, 319}};
  for (const Case& c : cases) EXPECT_EQ(w->WrapColumn(c.in), c.out) << c.in;
  w->Done();
}

// Pages 1 and 2 as memory the test owns: page 2 has row number r in every byte
// of row r, plus the column in a second pattern so rotations show.
class WaveDraw : public testing::Test {
 protected:
  void SetUp() override {
    InitVideo();
    src_.resize(pc::kPageBytes);
    dst_.assign(pc::kPageBytes, 0xEE);
    // Columns 0 to 199 hold their own number and reveal the rotation; columns 200 to 319 hold the
    // row number and reveal which source row was copied.
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) src_[y * 320 + x] = static_cast<uint8_t>(x < 200 ? x : y);
    // Set after InitVideo, which would otherwise wipe these entries along with the rest of
    // g_video.
    g_video.PageTable[1] = dst_.data();
    g_video.PageTable[2] = src_.data();
    w_ = WaveBackground::Init(50, 30);
  }
  void TearDown() override {
    if (w_) w_->Done();
  }
  // The source row that destination row r shows, and its rotation.
  void ExpectRow(int r, int source_row, int rotation) {
    for (int k = 0; k < 320; ++k)
      ASSERT_EQ(dst_[r * 320 + k], src_[source_row * 320 + (k + rotation) % 320])
          << "row " << r << " col " << k;
  }
  std::vector<uint8_t> src_, dst_;
  WaveBackground* w_ = nullptr;
};

TEST_F(WaveDraw, ScrollYWrapsAtTheHeight) {
  // 401 has to come out as row 1, so the scroll needs a true remainder; taking 200 away once would
  // leave 201.
  struct Case {
    uint16_t scroll_y;
    int first_row;
  } cases[] = {{0, 0}, {1, 1}, {199, 199}, {200, 0}, {401, 1}};
  for (const Case& c : cases) {
    w_->ScrollY = c.scroll_y;
    w_->Draw(2, 1, DrawMode::Scrolled);
    for (int r = 0; r < 200; ++r) ExpectRow(r, (r + c.first_row) % 200, 0);
  }
}

TEST_F(WaveDraw, ScrolledRotatesEveryRowByScrollX) {
  w_->ScrollX = 1;
  w_->ScrollY = 5;
  w_->Draw(2, 1, DrawMode::Scrolled);
  for (int r = 0; r < 200; ++r) ExpectRow(r, (r + 5) % 200, 1);
}

TEST_F(WaveDraw, WavedRotatesByTableEntryPlusScrollX) {
  w_->ScrollX = 300;
  w_->Phase = 7;
  w_->Draw(2, 1, DrawMode::Waved);
  EXPECT_EQ(w_->Phase, 8);  // stepped before the rows
  for (int r = 0; r < 200; ++r) {
    // Row 42 uses entry (42 + 8) % 50 = 0, so its rotation is 30 + 300 = 330, which wraps to 10.
    int v = w_->Offsets[(r + 8) % 50] + 300;
    ExpectRow(r, r, v > 319 ? v - 320 : v);
  }
  // Without scroll the negative entries come through. Row 16 uses entry 25, which is -30 and wraps
  // to 290.
  w_->ScrollX = 0;
  w_->Draw(2, 1, DrawMode::Waved);
  for (int r = 0; r < 200; ++r) {
    int v = w_->Offsets[(r + 9) % 50];
    ExpectRow(r, r, v < 0 ? v + 320 : v);
  }
}

// Every rotation of a row, short pieces at either end included, and a
// destination that starts off any alignment.
TEST_F(WaveDraw, EveryRotationMovesTheRowLeft) {
  for (int scroll_x = 0; scroll_x < 320; ++scroll_x) {
    w_->ScrollX = static_cast<uint16_t>(scroll_x);
    w_->Draw(2, 1, DrawMode::Scrolled);
    for (int r = 0; r < 200; r += 37) ExpectRow(r, r, scroll_x);
  }
  std::vector<uint8_t> shifted(pc::kPageBytes + 64, 0xEE);
  // The page starts 13 bytes into a larger buffer, and the bytes just before and after it are
  // checked at the end.
  g_video.PageTable[1] = shifted.data() + 13;
  w_->ScrollX = 45;
  w_->Draw(2, 1, DrawMode::Scrolled);
  for (int r = 0; r < 200; ++r)
    for (int k = 0; k < 320; ++k)
      ASSERT_EQ(shifted[13 + r * 320 + k], src_[r * 320 + (k + 45) % 320]) << r << " " << k;
  EXPECT_EQ(shifted[12], 0xEE);
  EXPECT_EQ(shifted[13 + pc::kPageBytes], 0xEE);
}

TEST_F(WaveDraw, ZeroAmplitudeWavedEqualsScrolled) {
  w_->SetWave(50, 0);
  w_->ScrollX = 17;
  // The scroll is set in both directions, so this also shows that Waved applies ScrollY. The phase
  // moves on between the two draws, but with a table of zeros that changes nothing.
  w_->ScrollY = 33;
  w_->Draw(2, 1, DrawMode::Waved);
  auto waved = dst_;
  w_->Draw(2, 1, DrawMode::Scrolled);
  EXPECT_EQ(waved, dst_);
}

// Counts AfterDraw and SetWave calls.
struct CountingBackground : WaveBackground {
  void AfterDraw() override { ++after_draws; }
  void SetWave(int16_t period, uint16_t amplitude) override {
    ++set_waves;
    // The call to the base is needed: it sets the period and fills the table that drawing uses.
    WaveBackground::SetWave(period, amplitude);
  }
  int after_draws = 0;
  int set_waves = 0;
};

TEST_F(WaveDraw, OtherModesLeaveTheDestination) {
  auto* c = WaveBackground::Init<CountingBackground>(50, 30);
  EXPECT_EQ(c->set_waves, 1);  // Init builds the wave through the descendant's SetWave
  for (uint8_t mode : {0, 3, 4, 200}) {
    c->Draw(2, 1, static_cast<DrawMode>(mode));
    EXPECT_EQ(dst_, std::vector<uint8_t>(pc::kPageBytes, 0xEE)) << int(mode);
  }
  // Modes that copy nothing still step the phase and call AfterDraw, once for each of the four
  // draws.
  EXPECT_EQ(c->Phase, 4);
  EXPECT_EQ(c->after_draws, 4);
  c->Done();
}

TEST(WaveHeap, NoHeapForTheObjectEndsWithError203) {
  // One byte short of the object itself, as Init takes exactly its size from the heap with no
  // header.
  pc::SetHeapBudget(sizeof(WaveBackground) - 1);
  testing::internal::CaptureStderr();
  int code = test::RunHeadless([](pc::HeadlessFrontend&) {}, [] { WaveBackground::Init(50, 30); });
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 203);
}

TEST(WaveHeap, DoneGivesTheMemoryBack) {
  const size_t before = pc::HeapFree();
  auto* w = WaveBackground::Init<CountingBackground>(50, 30);
  // The size taken is that of the descendant, and Done has to return the same amount although it
  // is called in the same way for both types.
  EXPECT_EQ(pc::HeapFree(), before - sizeof(CountingBackground));
  w->Done();
  EXPECT_EQ(pc::HeapFree(), before);
}

}  // namespace
}  // namespace wave
