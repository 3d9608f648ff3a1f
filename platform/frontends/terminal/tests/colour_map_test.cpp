#include "platform/frontends/terminal/colour_map.h"

#include <gtest/gtest.h>

#include "platform/text_screen.h"

namespace pc::term {
namespace {

// Worked out by hand from the xterm table: cube levels 0, 95, 135, 175, 215,
// 255 and the grey ramp 8, 18, ... 238. The VGA's 0x55 lands on 95, 0xAA on
// 175; the greys are nearer to the ramp than to the cube.
TEST(ColourMap, VgaColoursGoToTheNearestCubeEntries) {
  constexpr int kExpected[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                                 240, 63, 83, 87, 203, 207, 227, 231};
  for (int v = 0; v < 16; ++v) {
    SCOPED_TRACE(v);
    EXPECT_EQ(VgaToXterm256(v), kExpected[v]);
    EXPECT_GE(VgaToXterm256(v), 16) << "0-15 follow the terminal's theme";
  }
}

TEST(ColourMap, NearestEntryIsExactWhereTheTableHasTheColour) {
  for (int i = 16; i < 256; ++i) {
    uint8_t rgb[3];
    Xterm256Rgb(i, rgb);
    uint8_t back[3];
    Xterm256Rgb(NearestXterm256(rgb), back);
    EXPECT_EQ(std::vector<int>(rgb, rgb + 3), std::vector<int>(back, back + 3)) << i;
  }
}

TEST(ColourMap, ModeFollowsWhatTheTerminalCanDo) {
  struct Case {
    bool has_colors;
    int colors;
    bool rgb, can_change;
    ColourMode want;
  } cases[] = {
      {true, 1 << 24, true, false, ColourMode::kDirect},
      {true, 256, true, false, ColourMode::kDirect},
      {true, 256, false, true, ColourMode::kPalette},
      {true, 256, false, false, ColourMode::kCube},
      {true, 88, false, false, ColourMode::kAnsi16},
      {true, 16, false, true, ColourMode::kAnsi16},
      {true, 8, false, false, ColourMode::kAnsi8},  // the Linux console
      {false, 0, false, false, ColourMode::kMono},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseColourMode(c.has_colors, c.colors, c.rgb, c.can_change), c.want)
        << c.colors << " " << c.rgb << " " << c.can_change;
}

TEST(ColourMap, SgrNamesBothColoursOutright) {
  uint8_t attr = MakeAttr(13, 0);
  EXPECT_EQ(Sgr(ColourMode::kDirect, attr), "\x1b[0;38;2;255;85;255;48;2;0;0;0m");
  EXPECT_EQ(Sgr(ColourMode::kCube, attr), "\x1b[0;38;5;207;48;5;16m");
  // VGA brown (6) is ANSI yellow (3); VGA blue (1) is ANSI blue (4).
  EXPECT_EQ(Sgr(ColourMode::kAnsi16, MakeAttr(6, 1)), "\x1b[0;33;44m");
  EXPECT_EQ(Sgr(ColourMode::kAnsi16, MakeAttr(12, 0)), "\x1b[0;91;40m");   // bright red
  EXPECT_EQ(Sgr(ColourMode::kAnsi8, MakeAttr(12, 0)), "\x1b[0;1;31;40m");  // bold instead
  EXPECT_EQ(Sgr(ColourMode::kAnsi16, MakeAttr(8, 0)), "\x1b[0;90;40m");
  EXPECT_EQ(Sgr(ColourMode::kAnsi8, MakeAttr(8, 0)), "\x1b[0;1;30;40m");
}

}  // namespace
}  // namespace pc::term
