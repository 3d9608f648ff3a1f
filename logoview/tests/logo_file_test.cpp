// The zenth.v that the build draws: its layout and the properties the
// colour flow needs from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "logoview/logo_viewer.h"
#include "platform/vga.h"

namespace logo {
namespace {

std::vector<uint8_t> Load() {
  std::ifstream f(LOGO_FILE, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

TEST(LogoFile, HasTheLayoutAndSixBitColours) {
  auto b = Load();
  ASSERT_EQ(b.size(), size_t(pc::kPaletteBytes + pc::kPageBytes));
  for (int n = 0; n < pc::kPaletteBytes; ++n) EXPECT_LE(b[n], 63) << n;
}

TEST(LogoFile, EveryFlowingColourIsInThePicture) {
  auto b = Load();
  ASSERT_EQ(b.size(), size_t(pc::kPaletteBytes + pc::kPageBytes));
  std::array<int, 256> count{};
  for (int n = pc::kPaletteBytes; n < int(b.size()); ++n) ++count[b[n]];
  for (int c = 1; c <= 254; ++c) EXPECT_GT(count[c], 0) << "colour " << c;
}

TEST(LogoFile, FlowIsSeamlessFromTheFirstStep) {
  // Entry 1 stands where the last colour of the ring will be after every
  // pass, and entry 254 repeats entry 1; colour 0 and the colour that
  // entry 255 takes (colour 0) are black, the fixed outline colour.
  auto b = Load();
  ASSERT_EQ(b.size(), size_t(pc::kPaletteBytes + pc::kPageBytes));
  auto entry = [&](int n) { return std::array<uint8_t, 3>{b[3 * n], b[3 * n + 1], b[3 * n + 2]}; };
  EXPECT_EQ(entry(1), entry(254));
  EXPECT_EQ(entry(0), (std::array<uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(entry(255), entry(0));
}

TEST(LogoFile, RingOfFlowingColoursHasNoSeam) {
  // The flow moves file colours 2..254 round one ring (entry 1 stands for
  // the last of them): neighbours on the ring, the pair across the wrap
  // too, differ by a small step in every component, so no band jumps.
  auto b = Load();
  ASSERT_EQ(b.size(), size_t(pc::kPaletteBytes + pc::kPageBytes));
  std::vector<int> ring;
  for (int n = 2; n <= 253; ++n) ring.push_back(n);
  ring.push_back(1);
  int widest = 0;
  for (size_t k = 0; k < ring.size(); ++k) {
    const int a = ring[k], c = ring[(k + 1) % ring.size()];
    for (int i = 0; i < 3; ++i) widest = std::max(widest, std::abs(b[3 * a + i] - b[3 * c + i]));
  }
  EXPECT_LE(widest, 6);
}

}  // namespace
}  // namespace logo
