#include "platform/exit_text.h"

#include <gtest/gtest.h>

#include "platform/tty.h"

namespace pc {
namespace {

class ExitTextTest : public testing::Test {
 protected:
  static ExitTextStyle Coloured() {
    ExitTextStyle s;
    s.newline = "\r\n";
    s.colour = [](uint8_t attr) { return "<" + std::to_string(attr) + ">"; };
    s.colour_end = "</>";
    return s;
  }
};

TEST_F(ExitTextTest, EmptyScreenLeavesNothing) {
  EXPECT_EQ(ExitText(M()), "");
  EXPECT_EQ(ExitText(M(), Coloured()), "");
}

// Rows up to the last used one; trailing blanks go, blanks between glyphs
// (NUL and 0xFF among them) stay as spaces; a blank on a coloured
// background counts only where the colours are kept.
TEST_F(ExitTextTest, TextModeRowsPlainAndColoured) {
  TextScreen& t = M().text;
  TtyWrite("first\r\n\r\n  third   \r\n", kNormalAttr);
  t.Put(3, 4, 0x00, kNormalAttr);
  t.Put(3, 5, 0xFF, kNormalAttr);
  t.Put(4, 1, 0xC9, kNormalAttr);  // a double box corner
  t.Put(4, 2, ' ', MakeAttr(15, 1));
  t.Put(6, 1, ' ', MakeAttr(7, 4));  // only a coloured blank on row 6
  EXPECT_EQ(ExitText(M()), "first\n\n  t  rd\n\xE2\x95\x94\n\n\n");
  EXPECT_EQ(
      ExitText(M(), Coloured()),
      "<7>first</>\r\n</>\r\n<7>  t  rd</>\r\n<7>\xE2\x95\x94<31> </>\r\n</>\r\n<71> </>\r\n");
}

// The teletype's transcript: line feeds end lines, the controls that never
// showed a glyph (CR, BS, BEL) are left out, NUL shows as a space, and an
// open last line is ended.
TEST_F(ExitTextTest, GraphicsModeTranscript) {
  using namespace std::string_literals;
  struct Case {
    std::string transcript, plain, crlf;
  } cases[] = {
      {"Picture by \x82mile\r\nno line end", "Picture by \xC3\xA9mile\nno line end\n",
       "Picture by \xC3\xA9mile\r\nno line end\r\n"},
      {"^C\r\n", "^C\n", "^C\r\n"},
      {"a\a\bb\0c\r"s, "ab c\n", "ab c\r\n"},
      {"\a\r", "", ""},
      {"\n\n", "\n\n", "\r\n\r\n"},
  };
  SetVideoMode(kModeGfx);
  for (const Case& c : cases) {
    M().gfx_transcript = c.transcript;
    EXPECT_EQ(ExitText(M()), c.plain) << c.transcript;
    EXPECT_EQ(ExitText(M(), Coloured()), c.crlf) << c.transcript;
  }
}

}  // namespace
}  // namespace pc
