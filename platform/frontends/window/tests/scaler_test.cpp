#include "platform/frontends/window/scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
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

namespace pc {
namespace {

// The scaler as it was first written (a picture-sized buffer of widened
// rows, a tap looked up per pixel), kept as the reference its faster
// successor must match pixel for pixel.
class ReferenceScaler {
 public:
  using Rect = SharpScaler::Rect;

  void Configure(int src_w, int src_h, int dst_w, int dst_h) {
    src_w_ = src_w, src_h_ = src_h, dst_w_ = dst_w, dst_h_ = dst_h;
    cols_ = Taps(src_w, dst_w);
    rows_ = Taps(src_h, dst_h);
    // Every pixel of it is written before it is read.
    wide_.resize(static_cast<size_t>(src_h) * dst_w);
  }

  Rect ScaleRect(const uint32_t* src, int src_pitch, Rect changed, uint32_t* dst, int dst_pitch) {
    int x0, x1, y0, y1;
    Span(cols_, changed.x, changed.x + changed.w, x0, x1);
    Span(rows_, changed.y, changed.y + changed.h, y0, y1);
    if (x1 <= x0 || y1 <= y0) return {};
    const Rect out{x0, y0, x1 - x0, y1 - y0};
    const Tap& last_row = rows_[y1 - 1];
    const int read_top = rows_[y0].index;
    const int read_bottom = last_row.index + (last_row.right ? 2 : 1);
    for (int y = read_top; y < read_bottom; ++y) {
      const uint32_t* in = src + static_cast<ptrdiff_t>(y) * src_pitch;
      uint32_t* wide = wide_.data() + static_cast<ptrdiff_t>(y) * dst_w_;
      for (int x = x0; x < x1; ++x) {
        const Tap& t = cols_[x];
        wide[x] = t.right == 0 ? in[t.index] : Mix(in[t.index], in[t.index + 1], t.right);
      }
    }
    for (int y = y0; y < y1; ++y) {
      const Tap& t = rows_[y];
      const uint32_t* a = wide_.data() + static_cast<ptrdiff_t>(t.index) * dst_w_ + x0;
      uint32_t* o = dst + static_cast<ptrdiff_t>(y) * dst_pitch + x0;
      if (t.right == 0) {
        std::memcpy(o, a, static_cast<size_t>(out.w) * 4);
      } else {
        const uint32_t* b = a + dst_w_;
        for (int x = 0; x < out.w; ++x) o[x] = Mix(a[x], b[x], t.right);
      }
    }
    return out;
  }

 private:
  struct Tap {
    int index;
    uint32_t right;
  };
  static uint32_t Mix(uint32_t a, uint32_t b, uint32_t w) {
    if (w == 0) return a;
    const uint32_t v = 256 - w;
    const uint32_t rb = (((a & 0xFF00FF) * v + (b & 0xFF00FF) * w) >> 8) & 0xFF00FF;
    const uint32_t g = (((a & 0x00FF00) * v + (b & 0x00FF00) * w) >> 8) & 0x00FF00;
    return rb | g;
  }
  static std::vector<Tap> Taps(int src, int dst) {
    std::vector<Tap> taps(static_cast<size_t>(dst));
    for (int o = 0; o < dst; ++o) {
      const int64_t start = static_cast<int64_t>(o) * src, end = start + src;
      Tap& t = taps[o];
      if (dst < src) {
        t = {static_cast<int>((start + end) / 2 / dst), 0};
        continue;
      }
      const int64_t first = start / dst, edge = (first + 1) * dst;
      if (end <= edge || first + 1 >= src) {
        t = {static_cast<int>(first), 0};
      } else {
        t = {static_cast<int>(first), static_cast<uint32_t>((end - edge) * 256 / src)};
      }
    }
    return taps;
  }
  static void Span(const std::vector<Tap>& taps, int first, int end, int& out_first, int& out_end) {
    out_first = out_end = 0;
    const int n = static_cast<int>(taps.size());
    int o = 0;
    while (o < n && taps[o].index + (taps[o].right ? 1 : 0) < first) ++o;
    int e = o;
    while (e < n && taps[e].index < end) ++e;
    if (e > o) out_first = o, out_end = e;
  }

  int src_w_ = 0, src_h_ = 0, dst_w_ = 0, dst_h_ = 0;
  std::vector<Tap> cols_, rows_;
  std::vector<uint32_t> wide_;
};

// A source of random pixels, the unused top byte random too.
std::vector<uint32_t> Noise(int w, int h, uint32_t seed) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  for (uint32_t& p : px) p = (seed = seed * 1664525 + 1013904223);
  return px;
}

// Two outputs, each as wide as the widest window plus a margin, as in a
// window surface whose rows are longer than the picture; both start alike
// (not blank).
class Outputs {
 public:
  static constexpr int kPitch = 2560 + 5;
  static constexpr uint32_t kUntouched = 0x5A5A5A5A;
  Outputs() : fast(static_cast<size_t>(kPitch) * 1920, kUntouched), ref(fast) {}
  std::vector<uint32_t> fast, ref;
};

// Scales rect of src with both scalers and expects the same rectangle back
// and the same pixels in it and in a frame of 2 pixels around it (which
// neither may touch); then puts the outputs back as they were.
// The fast scaler reads the colour numbers through the palette where given,
// the reference the picture they make.
struct Indexed {
  const std::vector<uint8_t>* px = nullptr;
  const std::vector<uint32_t>* palette = nullptr;
};

void ExpectLikeReference(const std::vector<uint32_t>& src, int sw, int sh, int dw, int dh,
                         SharpScaler& fast, ReferenceScaler& ref, SharpScaler::Rect rect,
                         Outputs& out, Indexed indexed = {}) {
  const int pitch = Outputs::kPitch;
  fast.Configure(sw, sh, dw, dh);
  ref.Configure(sw, sh, dw, dh);
  const SharpScaler::Rect ra = indexed.px
                                   ? fast.ScaleRect(indexed.px->data(), indexed.palette->data(), sw,
                                                    rect, out.fast.data(), pitch)
                                   : fast.ScaleRect(src.data(), sw, rect, out.fast.data(), pitch);
  const SharpScaler::Rect rb = ref.ScaleRect(src.data(), sw, rect, out.ref.data(), pitch);
  ASSERT_EQ(ra, rb) << sw << "x" << sh << " -> " << dw << "x" << dh;
  const int x0 = std::max(ra.x - 2, 0), x1 = std::min(ra.x + ra.w + 2, pitch);
  const int y0 = std::max(ra.y - 2, 0), y1 = std::min(ra.y + ra.h + 2, dh);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const size_t i = static_cast<size_t>(y) * pitch + x;
      ASSERT_EQ(out.fast[i], out.ref[i])
          << sw << "x" << sh << " -> " << dw << "x" << dh << " rect " << rect.x << "," << rect.y
          << " " << rect.w << "x" << rect.h << " at " << x << "," << y;
      const bool inside = x >= ra.x && x < ra.x + ra.w && y >= ra.y && y < ra.y + ra.h;
      if (!inside) {
        ASSERT_EQ(out.fast[i], Outputs::kUntouched) << "outside at " << x << "," << y;
      }
      out.fast[i] = out.ref[i] = Outputs::kUntouched;
    }
}

// The two native sizes (mode 13h, the 9-dot text screen) at every 4:3
// window size from 320 x 240 to 2560 x 1920, as bands across and down the
// picture (every column's and every row's mix), and whole at the sizes the
// benchmark measures and at odd, shapeless and smaller ones. Mode 13h also
// as colour numbers through a palette.
// Each case with the AVX2 mixes where the processor has them and without.
class SharpScalerMoves : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (SharpScaler::UseAvx2(GetParam()) != GetParam())
      GTEST_SKIP() << "this processor has no AVX2 moves";
  }
  void TearDown() override { SharpScaler::UseAvx2(true); }
};

TEST_P(SharpScalerMoves, MatchesTheReferenceAtEverySize) {
  struct Native {
    int w, h;
    bool indexed;
  } natives[] = {{320, 200, false}, {720, 400, false}, {320, 200, true}};
  SharpScaler fast;
  ReferenceScaler ref;
  Outputs out;
  for (const Native& n : natives) {
    std::vector<uint32_t> src = Noise(n.w, n.h, static_cast<uint32_t>(n.w));
    std::vector<uint8_t> numbers;
    const std::vector<uint32_t> palette = Noise(256, 1, 7);
    Indexed indexed;
    if (n.indexed) {
      for (uint32_t& p : src) numbers.push_back(static_cast<uint8_t>(p >> 13));
      for (size_t i = 0; i < src.size(); ++i) src[i] = palette[numbers[i]];
      indexed = {&numbers, &palette};
    }
    for (int dw = 320; dw <= 2560; ++dw) {
      const int dh = dw * 3 / 4;
      ExpectLikeReference(src, n.w, n.h, dw, dh, fast, ref, {0, n.h / 2 - 1, n.w, 3}, out, indexed);
      ExpectLikeReference(src, n.w, n.h, dw, dh, fast, ref, {n.w / 3, 0, 2, n.h}, out, indexed);
      if (HasFailure()) return;
    }
    const std::pair<int, int> whole[] = {{320, 240},   {640, 480},  {960, 720},   {1280, 960},
                                         {2560, 1920}, {321, 241},  {1001, 751},  {2559, 1919},
                                         {333, 999},   {1999, 201}, {720, 400},   {320, 200},
                                         {300, 180},   {17, 11},    {1440, 1080}, {1920, 1440}};
    for (const auto& [dw, dh] : whole) {
      ExpectLikeReference(src, n.w, n.h, dw, dh, fast, ref, {0, 0, n.w, n.h}, out, indexed);
      if (HasFailure()) return;
    }
  }
}

// Rectangles anywhere (a cell, a cursor, the box of a few pixels) redo the
// same pixels as the reference does, at whole, odd and shrinking scales.
TEST_P(SharpScalerMoves, RectanglesMatchTheReference) {
  const int sw = 720, sh = 400;
  const std::vector<uint32_t> src = Noise(sw, sh, 99);
  const SharpScaler::Rect rects[] = {{0, 0, 9, 16},         {711, 384, 9, 16}, {99, 48, 18, 32},
                                     {0, 0, 1, 1},          {719, 399, 1, 1},  {360, 0, 1, sh},
                                     {0, 200, sw, 1},       {5, 7, 300, 101},  {450, 390, 270, 10},
                                     {1, 1, sw - 2, sh - 2}};
  SharpScaler fast;
  ReferenceScaler ref;
  Outputs out;
  for (const auto& [dw, dh] : {std::pair{1280, 960}, std::pair{720, 400}, std::pair{1440, 800},
                               std::pair{1001, 751}, std::pair{320, 240}, std::pair{533, 400}}) {
    for (const SharpScaler::Rect& r : rects) {
      ExpectLikeReference(src, sw, sh, dw, dh, fast, ref, r, out);
      if (HasFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Mixes, SharpScalerMoves, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) {
                           return i.param ? "Avx2" : "Sse2";
                         });

}  // namespace
}  // namespace pc
