#include "platform/ansi_driver.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/machine.h"
#include "platform/tty.h"
#include "platform/vga_font.h"

namespace pc {
namespace {

struct DriverCase {
  const char* name;
  std::string bytes;
  int row, col;  // cursor afterwards
  int check_row, check_col;
  uint8_t ch, attr;  // the checked cell
};

class DriverTable : public ::testing::TestWithParam<DriverCase> {};

TEST_P(DriverTable, CursorAndCell) {
  const DriverCase& c = GetParam();
  TextScreen screen;
  AnsiDriver drv(screen);
  drv.Write(c.bytes);
  EXPECT_EQ(screen.cursor.row, c.row);
  EXPECT_EQ(screen.cursor.col, c.col);
  if (c.check_row) {
    EXPECT_EQ(screen.At(c.check_row, c.check_col).ch, c.ch);
    EXPECT_EQ(screen.At(c.check_row, c.check_col).attr, c.attr);
  }
}

const DriverCase kCases[] = {
    {"save_restore_across_crlf", "\x1B[3;1Habc\x1B[s\r\n\x1B[ud", 3, 5, 3, 4, 'd', 0x07},
    {"back_255_lands_on_col1", "\x1B[5;1H\x1B[40C\x1B[255D", 5, 1, 0, 0, 0, 0},
    {"down_0_moves_one", "\x1B[7;1H\x1B[0B", 8, 1, 0, 0, 0, 0},
    {"forward_stops_at_80", "\x1B[2;1H\x1B[49C\x1B[49C", 2, 80, 0, 0, 0, 0},
    {"clear_homes_in_attr", "\x1B[10;10H\x1B[44m\x1B[2J", 1, 1, 25, 80, ' ', 0x17},
    {"bold_persists_through_colour", "\x1B[1;35m\x1B[32mx", 1, 2, 1, 1, 'x', 0x0A},
    {"reset_drops_bold", "\x1B[1;35m\x1B[0;32mx", 1, 2, 1, 1, 'x', 0x02},
    {"brown_background", "\x1B[43;37mx", 1, 2, 1, 1, 'x', 0x67},
    {"up_on_row1_stays", "\x1B[A\x1B[A", 1, 1, 0, 0, 0, 0},
    {"down_on_row25_stays", "\x1B[25;1H\x1B[B", 25, 1, 0, 0, 0, 0},
    {"position_clamped", "\x1B[99;99H", 25, 80, 0, 0, 0, 0},
    {"restore_without_save", "\x1B[9;9H\x1B[u", 1, 1, 0, 0, 0, 0},
    {"unknown_final_dropped", "\x1B[5;5Zq", 1, 2, 1, 1, 'q', 0x07},
    {"overlong_params_dropped", "\x1B[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;31mq", 1, 2, 1, 1, 'q',
     0x07},
    {"wrap_at_col80", "\x1B[4;80Hab", 5, 2, 5, 1, 'b', 0x07},
    {"cp437_bytes_stored", "\xDB\xDC", 1, 3, 1, 2, 0xDC, 0x07},
    {"trailing_semicolon_adds_no_reset", "\x1B[1;32;mx", 1, 2, 1, 1, 'x', 0x0A},
};

INSTANTIATE_TEST_SUITE_P(Console, DriverTable, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(AnsiDriver, LineFeedOnRow25ScrollsWholeScreen) {
  TextScreen screen;
  AnsiDriver drv(screen);
  drv.Write("\x1B[1;1Htop\x1B[25;1Hbottom\r\n");
  EXPECT_EQ(screen.At(1, 1).ch, ' ');  // "top" scrolled away
  EXPECT_EQ(screen.At(24, 1).ch, 'b');
  EXPECT_EQ(screen.cursor.row, 25);
}

TEST(AnsiDriver, RedundantSavesAreDelayUnits) {
  TextScreen screen;
  AnsiDriver drv(screen);
  int units = 0;
  drv.on_delay_unit = [&] { ++units; };
  drv.Write("\x1B[s\x1B[s\x1B[s");  // the first saves, two repeat it
  drv.Write("x\x1B[s");             // moved: a real save
  EXPECT_EQ(units, 2);
}

// The settings ansirender takes from a SAUCE record, and glyphs named by
// UTF-8 text.
TEST(AnsiDriver, ArtSettings) {
  TextScreen screen;
  AnsiDriver drv(screen);
  drv.Write("\x1B[5;44mb");  // without iCE colours blink is not kept
  EXPECT_EQ(screen.At(1, 1).attr, 0x17);
  drv.SetIceColours(true);
  drv.Write("\x1B[5;44mi\x1B[0mn");
  EXPECT_EQ(screen.At(1, 2).attr, 0x97);
  EXPECT_EQ(screen.At(1, 3).attr, 0x07);

  drv.SetColumns(40);
  drv.Write("\x1B[2;99H");
  EXPECT_EQ(screen.cursor.col, 40);
  drv.Write("xy");  // y wraps after column 40
  EXPECT_EQ(screen.At(2, 40).ch, 'x');
  EXPECT_EQ(screen.At(3, 1).ch, 'y');
  drv.SetColumns(100);
  drv.Write("\x1B[4;79Habcd\x1B[K");  // c and d are past the screen's edge
  EXPECT_EQ(screen.At(4, 80).ch, 'b');
  EXPECT_EQ(screen.At(5, 1).ch, ' ');
  EXPECT_EQ(screen.cursor.col, 83);

  drv.Write("\x1B[6;1H");
  drv.PutGlyph(0x1B);  // the arrow glyph, not an escape
  drv.Put('[');
  drv.Write("\x1B[");
  drv.PutGlyph(0x07);  // inside a sequence: ends it, dropped
  drv.Put('m');
  EXPECT_EQ(screen.At(6, 1).ch, 0x1B);
  EXPECT_EQ(screen.At(6, 2).ch, '[');
  EXPECT_EQ(screen.At(6, 3).ch, 'm');
}

TEST(OwnOutput, ScrollsRows1To24AndKeepsRow25) {
  TextScreen& t = M().text;
  t.Put(25, 1, 'Z', 0x07);
  t.Put(1, 1, 'A', 0x07);
  t.cursor = {24, 1, true, CursorShape::kUnderline};
  TtyWrite("line\r\n", 0x0D, 24);
  EXPECT_EQ(t.At(25, 1).ch, 'Z');
  EXPECT_EQ(t.At(23, 1).ch, 'l');
  EXPECT_EQ(t.At(23, 1).attr, 0x0D);
  EXPECT_EQ(t.cursor.row, 24);
}

// Whether the 8 x 8 cell at (row, col) of mode 13h shows glyph ch in colour.
bool GfxCellShows(int row, int col, uint8_t ch, uint8_t colour) {
  const uint8_t* vram = VideoMemory();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint8_t want = (kFont8x8[ch][y] & (0x80 >> x)) ? colour : 0;
      if (vram[((row - 1) * 8 + y) * kGfxWidth + (col - 1) * 8 + x] != want) return false;
    }
  return true;
}

// The teletype of mode 13h: 40 x 25 cells of the 8 x 8 font in the
// attribute's foreground, wrap after column 40, a line feed on row 25
// scrolls the whole picture up one cell row, BS stops at column 1.
TEST(OwnOutput, GraphicsModeTeletype) {
  SetVideoMode(kModeGfx);
  M().gfx_transcript.clear();
  TtyWrite("\b\bA", MakeAttr(14, 1));
  EXPECT_TRUE(GfxCellShows(1, 1, 'A', 14));
  EXPECT_EQ(M().vga.gfx_col, 2);
  TtyWrite(std::string(39, 'x') + "y", kNormalAttr);  // x to column 40, y wraps
  EXPECT_TRUE(GfxCellShows(1, 40, 'x', 7));
  EXPECT_TRUE(GfxCellShows(2, 1, 'y', 7));
  EXPECT_EQ(M().vga.gfx_row, 2);
  EXPECT_EQ(M().vga.gfx_col, 2);
  TtyWrite(std::string(23, '\n') + "\rlast\n", MakeAttr(12, 0),
           10);  // no scroll bottom in mode 13h
  EXPECT_EQ(M().vga.gfx_row, 25);
  EXPECT_TRUE(GfxCellShows(24, 1, 'l', 12));
  EXPECT_TRUE(GfxCellShows(1, 1, 'y', 7)) << "row 2 scrolled up to row 1";
  EXPECT_TRUE(GfxCellShows(25, 1, ' ', 0));
  EXPECT_EQ(M().gfx_transcript,
            "\b\bA" + std::string(39, 'x') + "y" + std::string(23, '\n') + "\rlast\n");
}

}  // namespace
}  // namespace pc
