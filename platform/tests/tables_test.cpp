// The platform's tables over all their entries: the DAC's 6-to-8-bit
// conversion, the default mode 13h palette, and code page 437.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "platform/cp437.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace pc {
namespace {

// Every 6-bit value: 0 and 63 give 0 and 255, each within one step of the
// exact v * 255 / 63, the value's own bits on top (v comes back by >> 2),
// and the bits above the sixth ignored as the DAC ignores them.
TEST(Tables, Dac6To8AllValues) {
  int previous = -1;
  for (int v = 0; v < 64; ++v) {
    const int got = Dac6To8(static_cast<uint8_t>(v));
    EXPECT_LT(std::abs(got - v * 255.0 / 63), 1.0) << v;
    EXPECT_EQ(got >> 2, v);
    EXPECT_GT(got, previous) << v;
    EXPECT_EQ(Dac6To8(static_cast<uint8_t>(v | 0xC0)), got) << v;
    previous = got;
  }
  EXPECT_EQ(Dac6To8(0), 0);
  EXPECT_EQ(Dac6To8(63), 255);
}

// What mode 13h loads: 6-bit values; the first 16 are the text colours, 16-31
// a rising grey ramp from black to white, 248-255 black.
TEST(Tables, DefaultPalette) {
  SetVideoMode(kModeGfx);
  const auto& rgb = M().vga.dac.rgb();
  for (int i = 0; i < kPaletteBytes; ++i) EXPECT_LE(rgb[i], 63) << i;
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(rgb[i * 3 + c], kTextPaletteRgb[i][c] >> 2) << i;
  for (int i = 16; i < 32; ++i) {
    EXPECT_EQ(rgb[i * 3], rgb[i * 3 + 1]);
    EXPECT_EQ(rgb[i * 3], rgb[i * 3 + 2]);
    if (i > 16) {
      EXPECT_GT(rgb[i * 3], rgb[(i - 1) * 3]) << i;
    }
  }
  EXPECT_EQ(rgb[16 * 3], 0);
  EXPECT_EQ(rgb[31 * 3], 63);
  for (int i = 248 * 3; i < kPaletteBytes; ++i) EXPECT_EQ(rgb[i], 0) << i / 3;
}

// All 256 bytes: ASCII as itself, each byte its own character (so the way
// back gives the byte), and the pictures the VGA shows for the control
// bytes and 7Fh; the other 128 bytes are checked against Python's codec by
// tools/tests/cp437_test.py.
TEST(Tables, Cp437AllBytes) {
  const char32_t low[32] = {0,      0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                            0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                            0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                            0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    const char32_t u = Cp437ToUnicode(static_cast<uint8_t>(b));
    if (b < 0x20) {
      EXPECT_EQ(u, low[b]) << b;
    } else if (b < 0x7F) {
      EXPECT_EQ(u, static_cast<char32_t>(b));
    }
    EXPECT_TRUE(seen.insert(u).second) << "byte " << b << " repeats a character";
    EXPECT_EQ(UnicodeToCp437(u), static_cast<uint8_t>(b)) << b;
  }
  EXPECT_EQ(Cp437ToUnicode(0x7F), U'\u2302');
  // Look-alikes some terminals send for the same glyphs.
  EXPECT_EQ(UnicodeToCp437(U'\u03B2'), 0xE1);
  EXPECT_EQ(UnicodeToCp437(U'\u2126'), 0xEA);
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), std::nullopt);
}

// UTF-8 in one to four bytes; NUL prints as a space.
TEST(Tables, Utf8Forms) {
  struct Case {
    std::string bytes, utf8;
  } cases[] = {{std::string(1, '\0'), " "}, {"A~", "A~"},
               {"\x82", "\xC3\xA9"},        {"\xFF", "\xC2\xA0"},
               {"\xC9", "\xE2\x95\x94"},    {"\x01\x7F", "\xE2\x98\xBA\xE2\x8C\x82"}};
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUtf8(c.bytes), c.utf8);
  std::string four;
  AppendUtf8(four, U'\U0001F600');
  EXPECT_EQ(four, "\xF0\x9F\x98\x80");
}

// Well-formed UTF-8 in one to four bytes; everything else is refused.
TEST(Tables, DecodeUtf8) {
  using namespace std::string_literals;
  struct Case {
    std::string bytes;
    int length;
    char32_t ch;
  } cases[] = {
      {"A", 1, U'A'},
      {"\0"s, 1, 0},
      {"\xC3\xA9!", 2, U'\u00E9'},
      {"\xE2\x95\x94", 3, U'\u2554'},
      {"\xF0\x9F\x98\x80", 4, U'\U0001F600'},
      {"", 0, 0},
      {"\x80", 0, 0},  // a continuation byte first
      {"\xC3", 0, 0},  // cut off
      {"\xC3"
       "A",
       0, 0},                      // no continuation
      {"\xC0\xAF", 0, 0},          // over-long '/'
      {"\xE0\x80\xAF", 0, 0},      // over-long '/'
      {"\xED\xA0\x80", 0, 0},      // a surrogate
      {"\xF4\x90\x80\x80", 0, 0},  // beyond U+10FFFF
      {"\xFF", 0, 0},
  };
  for (const Case& c : cases) {
    char32_t ch = 0;
    EXPECT_EQ(DecodeUtf8(c.bytes, &ch), c.length) << c.bytes;
    if (c.length > 0) {
      EXPECT_EQ(ch, c.ch) << c.bytes;
    }
  }
}

}  // namespace
}  // namespace pc
