#include "platform/frontends/window/scaler.h"

#include <gtest/gtest.h>

#include <vector>

namespace pc {
namespace {

std::vector<uint32_t> Scale(const std::vector<uint32_t>& src, int sw, int sh, int dw, int dh) {
  SharpScaler s;
  s.Configure(sw, sh, dw, dh);
  std::vector<uint32_t> out(static_cast<size_t>(dw) * dh, 0xDEADBEEF);
  s.Scale(src.data(), sw, out.data(), dw);
  return out;
}

TEST(SharpScaler, WholeFactorsAreNearestPixels) {
  const std::vector<uint32_t> src = {0x000000, 0xFFFFFF, 0x123456,
                                     0xABCDEF, 0x00FF00, 0xFF0000};  // 3 x 2
  const std::vector<uint32_t> out = Scale(src, 3, 2, 6, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(out[y * 6 + x], src[(y / 2) * 3 + x / 2]) << x << "," << y;
  EXPECT_EQ(Scale(src, 3, 2, 3, 2), src);
}

// Two pixels onto three: the middle output pixel is half of each.
TEST(SharpScaler, AnEdgeInsideAPixelMixesByCoverage) {
  const std::vector<uint32_t> out = Scale({0x000000, 0xFFFFFF}, 2, 1, 3, 1);
  EXPECT_EQ(out[0], 0x000000u);
  EXPECT_EQ(out[1], 0x7F7F7Fu);
  EXPECT_EQ(out[2], 0xFFFFFFu);
}

// Every source pixel gets the same share of the output however odd the
// factor: the sum over a row of alternating 0/255 columns shows it.
TEST(SharpScaler, EveryPixelKeepsTheSameSize) {
  struct Case {
    int src, dst;
  } cases[] = {{320, 960}, {720, 960}, {320, 1023}, {400, 720}, {200, 719}};
  for (const Case& c : cases) {
    std::vector<uint32_t> src(c.src);
    for (int i = 0; i < c.src; ++i) src[i] = (i % 2) ? 0x0000FF : 0;
    const std::vector<uint32_t> out = Scale(src, c.src, 1, c.dst, 1);
    // The blue covered in each output window of one source pixel's width.
    double total = 0;
    for (uint32_t p : out) total += (p & 0xFF) / 255.0;
    EXPECT_NEAR(total, c.dst / 2.0, c.dst * 0.01) << c.src << " -> " << c.dst;
    for (uint32_t p : out) EXPECT_EQ(p & 0xFFFF00, 0u);
  }
}

TEST(SharpScaler, ScalingDownTakesThePixelUnderTheCentre) {
  const std::vector<uint32_t> src = {1, 2, 3, 4};
  EXPECT_EQ(Scale(src, 4, 1, 2, 1), (std::vector<uint32_t>{2, 4}));
  EXPECT_EQ(Scale(src, 4, 1, 1, 1), (std::vector<uint32_t>{3}));
}

}  // namespace
}  // namespace pc

namespace pc {
namespace {

// Redoing a rectangle gives the same picture as scaling everything again,
// and touches no output pixel outside the rectangle it reports.
TEST(SharpScaler, ARectangleMatchesAFullScale) {
  const int sw = 72, sh = 40;
  uint32_t seed = 12345;
  std::vector<uint32_t> src(sw * sh);
  for (uint32_t& p : src) p = (seed = seed * 1103515245 + 12345) & 0xFFFFFF;
  const SharpScaler::Rect rects[] = {{0, 16, sw, 16}, {0, 0, sw, 1},   {0, 39, sw, 1}, {5, 5, 1, 1},
                                     {71, 0, 1, 40},  {30, 10, 9, 16}, {0, 0, 1, 1}};
  for (const auto& [dw, dh] : {std::pair{96, 72}, std::pair{233, 101}, std::pair{50, 30}}) {
    SharpScaler s;
    s.Configure(sw, sh, dw, dh);
    std::vector<uint32_t> partial(dw * dh), full(dw * dh);
    s.Scale(src.data(), sw, partial.data(), dw);
    for (const SharpScaler::Rect& r : rects) {
      for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) src[y * sw + x] ^= 0x808080;
      const std::vector<uint32_t> before = partial;
      const SharpScaler::Rect out = s.ScaleRect(src.data(), sw, r, partial.data(), dw);
      // Scaling down, a source pixel may be one that no output pixel shows.
      if (dw >= sw) {
        EXPECT_FALSE(out.empty());
      }
      s.Scale(src.data(), sw, full.data(), dw);
      EXPECT_EQ(partial, full) << dw << "x" << dh << " rect " << r.x << "," << r.y << " " << r.w
                               << "x" << r.h;
      for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x) {
          const bool inside = x >= out.x && x < out.x + out.w && y >= out.y && y < out.y + out.h;
          if (!inside) {
            ASSERT_EQ(partial[y * dw + x], before[y * dw + x])
                << "outside the rectangle at " << x << "," << y;
          }
        }
    }
  }
}

}  // namespace
}  // namespace pc
