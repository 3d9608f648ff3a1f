// The colour loop on the DAC: the port behaviour it relies on, the palettes
// it reaches after each pass, and where it stops.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "logoview/logo_viewer.h"
#include "platform/dos_keys.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace logo {
namespace {

using Rgb = std::array<uint8_t, 3>;

Rgb Entry(const pc::PaletteBlock& p, int n) { return {p[3 * n], p[3 * n + 1], p[3 * n + 2]}; }
Rgb DacEntry(int n) { return Entry(pc::M().vga.dac.rgb(), n); }

// 256 colours that all differ (red runs fastest, green and blue make the rest distinct).
pc::PaletteBlock AllDifferent() {
  pc::PaletteBlock p{};
  for (int n = 0; n < 256; ++n) {
    p[3 * n] = static_cast<uint8_t>(n & 63);
    p[3 * n + 1] = static_cast<uint8_t>((n >> 6) * 9 + 1);
    p[3 * n + 2] = static_cast<uint8_t>(63 - (n & 31));
  }
  return p;
}

// What the DAC holds after `passes` full passes, written from the closed form:
// entries 1..253 rotate the file's colours 2..254, 254 repeats entry 1,
// 255 takes colour 0, and 0 stays.
pc::PaletteBlock AfterPasses(const pc::PaletteBlock& a, int passes) {
  pc::PaletteBlock out = a;
  auto set = [&](int k, Rgb c) { std::copy(c.begin(), c.end(), out.begin() + 3 * k); };
  for (int k = 1; k <= 253; ++k) set(k, Entry(a, 2 + (k - 1 + passes - 1) % 253));
  set(254, Entry(out, 1));
  set(255, Entry(a, 0));
  return out;
}

// Runs the loop's steps as the loop does, without its pacing and key test.
void Steps(int count, uint16_t& i) {
  for (int s = 0; s < count; ++s) {
    RippleStep(i);
    ++i;
  }
}

class Ripple : public testing::Test {};

TEST(DacPorts, IndexesBehaveAsTheLoopNeeds) {
  // Write index set anew: the next three data bytes go to that entry.
  pc::OutPort(0x3C8, 10);
  for (uint8_t v : {1, 2, 3, 4, 5, 6}) pc::OutPort(0x3C9, v);
  EXPECT_EQ(DacEntry(10), (Rgb{1, 2, 3}));
  EXPECT_EQ(DacEntry(11), (Rgb{4, 5, 6}));  // moved on after the third byte
  // Setting the read index does not move the write index.
  pc::OutPort(0x3C8, 20);
  pc::OutPort(0x3C9, 7);
  pc::OutPort(0x3C7, 10);
  pc::OutPort(0x3C9, 8);
  pc::OutPort(0x3C9, 0xFF);  // only the low six bits are kept
  EXPECT_EQ(DacEntry(20), (Rgb{7, 8, 63}));
  // Reads run on from the read index, entry after entry, and wrap at 255.
  std::vector<uint8_t> got;
  for (int n = 0; n < 6; ++n) got.push_back(pc::InPort(0x3C9));
  EXPECT_EQ(got, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  pc::OutPort(0x3C8, 255);
  for (uint8_t v : {9, 9, 9, 40, 41, 42}) pc::OutPort(0x3C9, v);
  pc::OutPort(0x3C7, 255);
  for (int n = 0; n < 3; ++n) pc::InPort(0x3C9);
  EXPECT_EQ(pc::InPort(0x3C9), 40);  // entry 0
}

TEST_F(Ripple, SetLogoPaletteLoadsEveryEntryUnchanged) {
  pc::PaletteBlock a = AllDifferent();
  SetLogoPalette(a.data());
  EXPECT_EQ(pc::M().vga.dac.rgb(), a);
}

struct PassCase {
  const char* name;
  pc::PaletteBlock palette;
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class RipplePasses : public Ripple, public testing::WithParamInterface<PassCase> {};

TEST_P(RipplePasses, EachPassEndsAtTheClosedForm) {
  const pc::PaletteBlock& a = GetParam().palette;
  SetLogoPalette(a.data());
  uint16_t i = 1;
  for (int pass = 1; pass <= 3; ++pass) {
    Steps(255, i);
    EXPECT_EQ(i, 1) << "pass " << pass;
    EXPECT_EQ(pc::M().vga.dac.rgb(), AfterPasses(a, pass)) << "pass " << pass;
  }
}

pc::PaletteBlock Zeros() { return pc::PaletteBlock{}; }

INSTANTIATE_TEST_SUITE_P(Palettes, RipplePasses,
                         testing::Values(PassCase{"all_different", AllDifferent()},
                                         PassCase{"all_zero", Zeros()}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Ripple, PassesOneAndTwoAsListed) {
  pc::PaletteBlock a = AllDifferent();
  SetLogoPalette(a.data());
  uint16_t i = 1;
  Steps(255, i);
  for (int k = 1; k <= 253; ++k) EXPECT_EQ(DacEntry(k), Entry(a, k + 1)) << k;
  EXPECT_EQ(DacEntry(254), Entry(a, 2));
  EXPECT_EQ(DacEntry(255), Entry(a, 0));
  EXPECT_EQ(DacEntry(0), Entry(a, 0));
  Steps(255, i);
  for (int k = 1; k <= 252; ++k) EXPECT_EQ(DacEntry(k), Entry(a, k + 2)) << k;
  EXPECT_EQ(DacEntry(253), Entry(a, 2));
  EXPECT_EQ(DacEntry(254), Entry(a, 3));
  EXPECT_EQ(DacEntry(255), Entry(a, 0));
}

TEST_F(Ripple, ChangesSweepAcrossTheEntriesWithinAPass) {
  pc::PaletteBlock a = AllDifferent();
  SetLogoPalette(a.data());
  uint16_t i = 1;
  Steps(100, i);
  for (int k = 1; k <= 100; ++k) EXPECT_EQ(DacEntry(k), Entry(a, k + 1)) << k;
  for (int k = 101; k < 256; ++k) EXPECT_EQ(DacEntry(k), Entry(a, k)) << k;
}

TEST_F(Ripple, StopsAtAWaitingKeyWithoutReadingIt) {
  pc::PaletteBlock a = AllDifferent();
  SetLogoPalette(a.data());
  pc::PushKey({'x', 0x2D});
  PaletteRipple();
  // One step: entry 1 took entry 2's colour, nothing else moved.
  pc::PaletteBlock expected = a;
  std::copy(a.begin() + 6, a.begin() + 9, expected.begin() + 3);
  EXPECT_EQ(pc::M().vga.dac.rgb(), expected);
  ASSERT_EQ(pc::M().keys.size(), 1u);
  EXPECT_EQ(pc::M().keys.front(), (pc::BiosKey{'x', 0x2D}));
}

TEST_F(Ripple, SecondHalfOfAnExtendedKeyEndsTheLoopAfterOneStep) {
  pc::PaletteBlock a = AllDifferent();
  SetLogoPalette(a.data());
  pc::PushKey({0, 0x48});  // Up
  EXPECT_EQ(pc::dos::ReadKey(), 0);
  EXPECT_TRUE(pc::M().keys.empty());
  EXPECT_TRUE(pc::dos::KeyPressed());
  PaletteRipple();
  EXPECT_EQ(DacEntry(1), Entry(a, 2));
  EXPECT_EQ(DacEntry(2), Entry(a, 2));
  EXPECT_EQ(pc::dos::ReadKey(), 0x48);
  EXPECT_FALSE(pc::dos::KeyPressed());
}

}  // namespace
}  // namespace logo
