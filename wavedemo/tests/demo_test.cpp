#include "wavedemo/demo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "platform/heap.h"
#include "platform/vga.h"
#include "tests/support/scratch_dir.h"
#include "wavedemo/keyboard.h"
#include "wavedemo/pcx.h"
#include "wavedemo/registry.h"
#include "wavedemo/tests/support.h"
#include "wavedemo/video.h"

namespace wave {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint8_t kTick = 0xFA;  // a keyboard answer byte: no key, one frame passes

struct Shown {
  uint8_t mode;
  Bytes vram;
  pc::PaletteBlock dac;
};

// One run of the whole program on the headless front end.
struct DemoRun {
  std::vector<uint8_t> script;
  std::vector<Shown> shown;  // every present in mode 13h
  std::vector<std::string> keys_screen;
  int code = -1;
  std::string err;

  void Run() {
    testing::internal::CaptureStderr();
    code = test::RunHeadless(
        [&](pc::HeadlessFrontend& fe) {
          for (uint8_t b : script) fe.script.push_back(pc::RawScan{b});
          fe.on_present = [this] {
            pc::Machine& m = pc::M();
            if (m.vga.mode == pc::kModeGfx) {
              shown.push_back(
                  {m.vga.mode, Bytes(m.vga.vram.begin(), m.vga.vram.end()), m.vga.dac.rgb()});
            } else if (keys_screen.empty() && m.text.At(10, 1).ch == 'P') {
              for (int r = 1; r <= 10; ++r) keys_screen.push_back(m.text.RowText(r));
            }
          };
        },
        [] {
          StartUnits();
          DemoMain();
        });
    err = testing::internal::GetCapturedStderr();
  }
  // The presents that showed frames: after the mode switch, before the fade.
  std::vector<Shown> Frames() const {
    if (shown.size() < 42) return {};
    return std::vector<Shown>(shown.begin() + 1, shown.end() - 41);
  }
};

class DemoProgram : public testing::Test {
 protected:
  void SetUp() override {
    dir_.Enter();
    heap_at_start_ = pc::HeapFree();
  }
  void UsePicture() { test::WriteFile("quazmor.pcx", test::ReadFile(QUAZMOR_PCX)); }
  // The picture as the loader decodes it, and its palette.
  void ReadPicture(Bytes& pixels, pc::PaletteBlock& palette) {
    InitVideo();
    pixels.assign(pc::kPageBytes, 0);
    g_video.ActiveSegment = pixels.data();
    g_video.ActiveOffset = 0;
    ASSERT_EQ(LoadPcx("quazmor.pcx"), kPcxLoaded);
    palette = g_video.Palette;
  }
  void ExpectCleanEnd(const DemoRun& run) {
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(pc::CurrentVideoMode(), pc::kModeText);
    EXPECT_FALSE(pc::M().raw_keyboard) << "the keyboard was not given back";
    EXPECT_EQ(pc::ExitRoutine, nullptr);
    EXPECT_EQ(pc::HeapFree(), heap_at_start_);
    ASSERT_GE(run.shown.size(), 41u);
    EXPECT_EQ(run.shown.back().dac, (pc::PaletteBlock{})) << "the fade ends black";
  }
  pc::test::ScratchDir dir_{"wavedemo"};
  size_t heap_at_start_ = 0;
};

// Rotation of row r in the waved mode with the demo's period and an amplitude.
int WaveRotation(int amplitude, int r, int phase, int scroll_x) {
  int v = static_cast<int>(
              std::round(amplitude * std::cos(((r + phase) % 50) * (2 * std::numbers::pi / 50)))) +
          scroll_x;
  return (v % 320 + 320) % 320;
}

bool FrameShows(const Bytes& frame, const Bytes& picture, int scroll_y,
                const std::function<int(int)>& rotation) {
  for (int r = 0; r < 200; ++r) {
    int rot = rotation(r);
    int src = (r + scroll_y) % 200;
    for (int k = 0; k < 320; ++k)
      if (frame[r * 320 + k] != picture[src * 320 + (k + rot) % 320]) return false;
  }
  return true;
}

TEST_F(DemoProgram, KeysScreenThenWavingPictureThenFadeAndExit) {
  UsePicture();
  Bytes picture;
  pc::PaletteBlock palette;
  ReadPicture(picture, palette);
  pc::test::FreshPc();  // the program starts on a PC of its own

  DemoRun run;
  // Keys screen: A, Enter and ESC pressed and released change nothing; then SPACE.
  run.script = {0x1E, 0x9E, 0x1C, 0x9C, 0x01, 0x81, 0x39};
  // Frames 1-2 with SPACE still held, then released; Right held for 3 frames; ESC.
  run.script.insert(run.script.end(),
                    {kTick, 0xB9, kTick, kTick, 0xE0, 0x4D, kTick, 0xE0, 0xCD, 0x01});
  run.Run();
  ExpectCleanEnd(run);

  ASSERT_EQ(run.keys_screen.size(), 10u);
  const char* const rows[] = {nullptr,
                              nullptr,
                              "",
                              "Keys:",
                              " ESC          - quit da demo",
                              " Arrow keys   - scroll background",
                              " +/-          - change amplitude",
                              " SPACE        - Pause background",
                              "",
                              "Press SPACE to continue DumbAss."};
  for (int r = 2; r < 10; ++r) {
    std::string text = run.keys_screen[r];
    text.erase(text.find_last_not_of(' ') + 1);
    EXPECT_EQ(text, rows[r]) << "row " << r + 1;
  }
  EXPECT_NE(run.keys_screen[0].find("QUAZMOR"), std::string::npos);

  auto frames = run.Frames();
  // Frame n (from 1) is presented by the retrace that takes script event 7 + n.
  ASSERT_EQ(frames.size(), 10u);
  for (const auto& f : frames) EXPECT_EQ(f.dac, palette);
  // SPACE held: the picture unbent.
  EXPECT_EQ(frames[0].vram, picture);
  EXPECT_EQ(frames[1].vram, picture);
  // Then the wave: the phase stepped once per frame from the first one on.
  for (int n = 2; n < 5; ++n)
    EXPECT_TRUE(FrameShows(frames[n].vram, picture, 0, [&](int r) {
      return WaveRotation(30, r, n + 1, 0);
    })) << n;
  // Right is pressed at the retrace of frame 6 and released at that of frame 9;
  // the scroll moves at the end of frames 7, 8 and 9, so frames 8, 9, 10 show it.
  const int scroll_x[] = {0, 0, 0, 0, 0, 0, 0, 1, 2, 3};
  for (int n = 5; n < 10; ++n)
    EXPECT_TRUE(FrameShows(frames[n].vram, picture, 0, [&](int r) {
      return WaveRotation(30, r, n + 1, scroll_x[n]);
    })) << n;
  // The fade starts from the picture's palette and keeps the last frame.
  auto fade_start = run.shown.end() - 41;
  EXPECT_EQ(fade_start->dac, palette);
  EXPECT_EQ(fade_start->vram, frames.back().vram);
}

TEST_F(DemoProgram, EscHeldWhenTheLoopStartsDrawsOneFrame) {
  UsePicture();
  DemoRun run;
  run.script = {0x01, 0x39};
  run.Run();
  ExpectCleanEnd(run);
  EXPECT_EQ(run.Frames().size(), 1u);
}

TEST_F(DemoProgram, MissingPictureRunsBlackAndEscStillEnds) {
  DemoRun run;
  run.script = {0x39, 0xB9, kTick, kTick, 0x01};
  run.Run();
  ExpectCleanEnd(run);
  auto frames = run.Frames();
  ASSERT_EQ(frames.size(), 4u);
  for (const auto& f : frames) {
    EXPECT_EQ(f.dac, (pc::PaletteBlock{}));
    EXPECT_EQ(f.vram, Bytes(pc::kPageBytes, 0));
  }
}

TEST_F(DemoProgram, AmplitudeKeysStepOncePerFrameWithinBounds) {
  struct Case {
    const char* what;
    Bytes keys;  // pressed after SPACE is released
    int frames;
    int16_t amplitude;
  } cases[] = {
      // A single key acts on frames + 1 passes: from the frame after the one
      // whose retrace takes the press through the one that takes ESC.
      {"minus for 11 passes", {0x0C}, 10, 19},
      {"minus past zero", {0x4A}, 40, 0},
      {"plus to the top", {0x0D}, 80, 100},
      {"minus wins over plus", {0x0C, 0x4E}, 5, 23},
  };
  for (const Case& c : cases) {
    pc::test::FreshPc();
    DemoRun run;
    run.script = {0x39, 0xB9};
    run.script.insert(run.script.end(), c.keys.begin(), c.keys.end());
    run.script.insert(run.script.end(), c.frames, kTick);
    run.script.push_back(0x01);
    run.Run();
    EXPECT_EQ(run.code, 0) << c.what;
    EXPECT_EQ(g_demo.CurrentAmplitude, c.amplitude) << c.what;
  }
  // Both held at 0: 0, 1, 0, 1 ... from frame to frame.
  for (int extra : {0, 1, 2, 3}) {
    pc::test::FreshPc();
    DemoRun run;
    run.script = {0x39, 0xB9, 0x0C};
    run.script.insert(run.script.end(), 29, kTick);
    run.script.push_back(0x0D);
    run.script.insert(run.script.end(), extra, kTick);
    run.script.push_back(0x01);
    run.Run();
    // 30 minus steps reach 0 on the frame that takes the plus press; each later frame flips.
    EXPECT_EQ(g_demo.CurrentAmplitude, (extra + 1) % 2) << extra;
  }
}

TEST_F(DemoProgram, DirectionKeysScrollWithWrapAround) {
  struct Case {
    const char* what;
    std::vector<int> pad;  // keypad keys held (column 2)
    std::vector<int> letters;
    int dx, dy;
  } cases[] = {
      {"right", {6}, {}, 1, 0},
      {"left", {4}, {}, 319, 0},
      {"up", {8}, {}, 0, 1},
      {"down", {2}, {}, 0, 199},
      {"home", {7}, {}, 319, 1},
      {"pgup", {9}, {}, 1, 1},
      {"end", {1}, {}, 319, 199},
      {"pgdn", {3}, {}, 1, 199},
      {"right and left", {6, 4}, {}, 1, 0},
      {"up and down", {8, 2}, {}, 0, 1},
      {"centre", {5}, {}, 0, 0},
      {"letters", {}, {4, 6, 8, 2, 7}, 0, 0},
  };
  InitKeyboard();
  auto* b = WaveBackground::Init<DemoBackground>(50, 30);
  for (const Case& c : cases) {
    std::memset(&g_keys.KeyState, 0, sizeof g_keys.KeyState);
    for (int d : c.pad) g_keys.KeyState.PadKeys[d][2] = 1;
    for (int d : c.letters) g_keys.KeyState.PadKeys[d][1] = 1;
    b->ScrollX = 0;
    b->ScrollY = 0;
    b->AfterDraw();
    EXPECT_EQ(b->ScrollX, c.dx) << c.what;
    EXPECT_EQ(b->ScrollY, c.dy) << c.what;
  }
  std::memset(&g_keys.KeyState, 0, sizeof g_keys.KeyState);
  g_keys.KeyState.PadKeys[6][2] = 1;
  b->ScrollX = 17;
  for (int i = 0; i < 320; ++i) b->AfterDraw();
  EXPECT_EQ(b->ScrollX, 17);
  b->Done();
}

TEST_F(DemoProgram, NoHeapForTheBackgroundEndsWith203AndGivesTheKeyboardBack) {
  const size_t registry = sizeof(RegistryNode) + sizeof(ExitAction);
  pc::SetHeapBudget(registry + 64004 + sizeof(DemoBackground) - 1);
  DemoRun run;
  run.script = {0x39};
  run.Run();
  EXPECT_EQ(run.code, 203);
  EXPECT_EQ(run.err.substr(0, 21), "Runtime error 203 at ");
  EXPECT_FALSE(pc::M().raw_keyboard);
}

TEST_F(DemoProgram, PictureUnderTwoBytesEndsWithError100) {
  test::WriteFile("quazmor.pcx", {10});
  DemoRun run;
  run.script = {0x39};
  run.Run();
  EXPECT_EQ(run.code, 100);
  EXPECT_EQ(run.err.size(), 32u) << run.err;
  EXPECT_EQ(run.err.substr(0, 21), "Runtime error 100 at ");
  EXPECT_FALSE(pc::M().raw_keyboard);
  EXPECT_EQ(pc::CurrentVideoMode(), pc::kModeGfx);  // the report comes before any mode change
}

TEST_F(DemoProgram, PictureAsDirectoryOrReadOnlyRunsBlack) {
  for (bool directory : {true, false}) {
    pc::test::FreshPc();
    if (directory) {
      mkdir("quazmor.pcx", 0755);
    } else {
      rmdir("quazmor.pcx");
      UsePicture();
      chmod("quazmor.pcx", 0444);
    }
    DemoRun run;
    run.script = {0x39, 0xB9, kTick, 0x01};
    run.Run();
    ExpectCleanEnd(run);
    for (const auto& f : run.Frames()) EXPECT_EQ(f.dac, (pc::PaletteBlock{})) << directory;
  }
}

}  // namespace
}  // namespace wave
