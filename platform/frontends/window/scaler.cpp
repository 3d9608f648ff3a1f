#include "platform/frontends/window/scaler.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define SCALER_AVX2 1
#include <immintrin.h>
#else
#define SCALER_AVX2 0
#endif

namespace pc {
namespace {

// a and b mixed, w/256 of b; per channel (a * (256 - w) + b * w) >> 8.
inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t v = 256 - w;
  const uint32_t rb = (((a & 0xFF00FF) * v + (b & 0xFF00FF) * w) >> 8) & 0xFF00FF;
  const uint32_t g = (((a & 0x00FF00) * v + (b & 0x00FF00) * w) >> 8) & 0x00FF00;
  return rb | g;
}

// A whole row of Mix, w 1-255: four pixels at a time as 16-bit lanes,
// where a * (256 - w) + b * w of one channel never passes 65280.
void MixRow(uint32_t* out, const uint32_t* a, const uint32_t* b, int n, uint32_t w) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i wb = _mm_set1_epi16(static_cast<short>(w));
  const __m128i wa = _mm_set1_epi16(static_cast<short>(256 - w));
  const __m128i zero = _mm_setzero_si128();
  const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
  for (; x + 4 <= n; x += 4) {
    const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
    const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
    __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pa, zero), wa),
                               _mm_mullo_epi16(_mm_unpacklo_epi8(pb, zero), wb));
    __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pa, zero), wa),
                               _mm_mullo_epi16(_mm_unpackhi_epi8(pb, zero), wb));
    lo = _mm_srli_epi16(lo, 8);
    hi = _mm_srli_epi16(hi, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                     _mm_and_si128(_mm_packus_epi16(lo, hi), rgb));
  }
#endif
  for (; x < n; ++x) out[x] = Mix(a[x], b[x], w);
}

#if SCALER_AVX2
// The same eight pixels at a time, where the processor has AVX2.
__attribute__((target("avx2"))) void MixRowAvx2(uint32_t* out, const uint32_t* a, const uint32_t* b,
                                                int n, uint32_t w) {
  const __m256i wb = _mm256_set1_epi16(static_cast<short>(w));
  const __m256i wa = _mm256_set1_epi16(static_cast<short>(256 - w));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i rgb = _mm256_set1_epi32(0x00FFFFFF);
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    const __m256i pa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x));
    const __m256i pb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x));
    // Unpacking and packing stay within each 128-bit half: the order holds.
    __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(pa, zero), wa),
                                  _mm256_mullo_epi16(_mm256_unpacklo_epi8(pb, zero), wb));
    __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(pa, zero), wa),
                                  _mm256_mullo_epi16(_mm256_unpackhi_epi8(pb, zero), wb));
    lo = _mm256_srli_epi16(lo, 8);
    hi = _mm256_srli_epi16(hi, 8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                        _mm256_and_si256(_mm256_packus_epi16(lo, hi), rgb));
  }
  MixRow(out + x, a + x, b + x, n - x, w);
}

bool HasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
bool g_avx2 = HasAvx2();
#else
bool g_avx2 = false;
#endif

// MixRow with the widest moves allowed.
inline void MixRows(uint32_t* out, const uint32_t* a, const uint32_t* b, int n, uint32_t w) {
#if SCALER_AVX2
  if (g_avx2) return MixRowAvx2(out, a, b, n, w);
#endif
  MixRow(out, a, b, n, w);
}

}  // namespace

bool SharpScaler::UseAvx2(bool on) {
#if SCALER_AVX2
  g_avx2 = on && HasAvx2();
#else
  (void)on;
#endif
  return g_avx2;
}

// Output pixel o covers source span [o * src / dst, (o + 1) * src / dst). When
// scaling up that span is at most one source pixel wide and crosses at most
// one edge; when scaling down the pixel under its centre is taken.
std::vector<SharpScaler::Tap> SharpScaler::Taps(int src, int dst) {
  std::vector<Tap> taps(static_cast<size_t>(dst));
  for (int o = 0; o < dst; ++o) {
    const int64_t start = static_cast<int64_t>(o) * src,
                  end = start + src;  // in units of 1/dst source pixels
    Tap& t = taps[o];
    if (dst < src) {
      const int at = static_cast<int>((start + end) / 2 / dst);
      t = {at, at, 0};
      continue;
    }
    const int64_t first = start / dst, edge = (first + 1) * dst;
    const int at = static_cast<int>(first);
    if (end <= edge || first + 1 >= src) {
      t = {at, at, 0};
    } else {
      t = {at, at + 1, static_cast<uint32_t>((end - edge) * 256 / src)};
    }
  }
  return taps;
}

void SharpScaler::Configure(int src_w, int src_h, int dst_w, int dst_h) {
  if (src_w == src_w_ && src_h == src_h_ && dst_w == dst_w_ && dst_h == dst_h_) return;
  src_w_ = src_w, src_h_ = src_h, dst_w_ = dst_w, dst_h_ = dst_h;
  cols_ = Taps(src_w, dst_w);
  rows_ = Taps(src_h, dst_h);
  whole_ = src_w > 0 && dst_w % src_w == 0 ? dst_w / src_w : 0;
  pure_first_.assign(static_cast<size_t>(src_h), 0);
  pure_end_.assign(static_cast<size_t>(src_h), 0);
  for (int o = dst_h - 1; o >= 0; --o) {
    const Tap& t = rows_[o];
    if (t.right != 0) continue;
    if (pure_end_[t.index] == 0) pure_end_[t.index] = o + 1;
    pure_first_[t.index] = o;
  }
  spare_.assign(static_cast<size_t>(dst_w) * 2, 0);
}

void SharpScaler::Span(const std::vector<Tap>& taps, int first, int end, int& out_first,
                       int& out_end) {
  // Taps only move forward, so the outputs that read the span are one run.
  out_first = out_end = 0;
  const int n = static_cast<int>(taps.size());
  int o = 0;
  while (o < n && taps[o].index + (taps[o].right ? 1 : 0) < first) ++o;
  int e = o;
  while (e < n && taps[e].index < end) ++e;
  if (e > o) out_first = o, out_end = e;
}

SharpScaler::Rect SharpScaler::OutputOf(Rect changed) const {
  // The whole picture (a new frame, a new palette) is every output pixel.
  if (changed == Rect{0, 0, src_w_, src_h_} && dst_w_ > 0 && dst_h_ > 0)
    return {0, 0, dst_w_, dst_h_};
  int x0, x1, y0, y1;
  Span(cols_, changed.x, changed.x + changed.w, x0, x1);
  Span(rows_, changed.y, changed.y + changed.h, y0, y1);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

namespace {

// The pictures the scaler reads: rows of xrgb pixels, or of colour numbers
// through a palette.
struct XrgbSource {
  const uint32_t* px;
  int pitch;
  const uint32_t* Row(int y) const { return px + static_cast<ptrdiff_t>(y) * pitch; }
  uint32_t At(const uint32_t* row, int x) const { return row[x]; }
};
struct IndexedSource {
  const uint8_t* px;
  const uint32_t* palette;
  int pitch;
  const uint8_t* Row(int y) const { return px + static_cast<ptrdiff_t>(y) * pitch; }
  uint32_t At(const uint8_t* row, int x) const { return palette[row[x]]; }
};

// Columns x0..x1-1 of a row scaled by a whole k: each source pixel k times.
template <int K, typename Source, typename Row>
void WidenWhole(const Source& src, const Row* in, int x0, int x1, uint32_t* out, int k = K) {
  int x = x0;
  for (; x < x1 && x % k != 0; ++x) out[x] = src.At(in, x / k);
  const int first = x / k, end = first + (x1 - x) / k;
  uint32_t* o = out + x;
  for (int s = first; s < end; ++s, o += k) {
    const uint32_t p = src.At(in, s);
    for (int i = 0; i < k; ++i) o[i] = p;
  }
  for (x += (end - first) * k; x < x1; ++x) out[x] = src.At(in, x / k);
}

}  // namespace

template <typename Source>
void SharpScaler::Widen(const Source& src, int y, int x0, int x1, uint32_t* out) const {
  const auto* in = src.Row(y);
  // The usual factors with the count known to the compiler, which then
  // writes each pixel's copies as one store.
  switch (whole_) {
    case 0: break;
    case 1: WidenWhole<1>(src, in, x0, x1, out); return;
    case 2: WidenWhole<2>(src, in, x0, x1, out); return;
    case 3: WidenWhole<3>(src, in, x0, x1, out); return;
    case 4: WidenWhole<4>(src, in, x0, x1, out); return;
    case 5: WidenWhole<5>(src, in, x0, x1, out); return;
    case 6: WidenWhole<6>(src, in, x0, x1, out); return;
    case 8: WidenWhole<8>(src, in, x0, x1, out); return;
    default: WidenWhole<0>(src, in, x0, x1, out, whole_); return;
  }
  for (int x = x0; x < x1; ++x) {
    const Tap& t = cols_[x];
    const uint32_t a = src.At(in, t.index);
    out[x] = t.right == 0 ? a : Mix(a, src.At(in, t.next), t.right);
  }
}

SharpScaler::Rect SharpScaler::ScaleRect(const uint32_t* src, int src_pitch, Rect changed,
                                         uint32_t* dst, int dst_pitch) {
  return ScaleFrom(XrgbSource{src, src_pitch}, changed, dst, dst_pitch);
}

SharpScaler::Rect SharpScaler::ScaleRect(const uint8_t* src, const uint32_t* palette, int src_pitch,
                                         Rect changed, uint32_t* dst, int dst_pitch) {
  return ScaleFrom(IndexedSource{src, palette, src_pitch}, changed, dst, dst_pitch);
}

template <typename Source>
SharpScaler::Rect SharpScaler::ScaleFrom(const Source& src, Rect changed, uint32_t* dst,
                                         int dst_pitch) {
  const Rect out = OutputOf(changed);
  if (out.empty()) return out;
  const int x0 = out.x, x1 = out.x + out.w, y0 = out.y, y1 = out.y + out.h;
  const size_t bytes = static_cast<size_t>(out.w) * 4;
  auto row_of = [&](int y) { return dst + static_cast<ptrdiff_t>(y) * dst_pitch; };
  // The widened source rows at hand: the last two, with where they are.
  int held[2] = {-1, -1};
  const uint32_t* at[2] = {nullptr, nullptr};
  int next_spare = 0;
  auto widened = [&](int index) -> const uint32_t* {
    for (int i = 0; i < 2; ++i)
      if (held[i] == index) return at[i];
    // Into the first output row in reach that shows this row alone, else a spare row.
    const int pure = std::max(pure_first_[index], y0);
    uint32_t* into;
    if (pure < std::min(pure_end_[index], y1)) {
      into = row_of(pure);
    } else {
      into = spare_.data() + static_cast<ptrdiff_t>(next_spare) * dst_w_;
      next_spare ^= 1;
    }
    Widen(src, index, x0, x1, into);
    const int slot = held[0] < held[1] ? 0 : 1;  // the older of the two (rows only go down)
    held[slot] = index, at[slot] = into;
    return into;
  };
  for (int y = y0; y < y1; ++y) {
    const Tap& t = rows_[y];
    uint32_t* o = row_of(y);
    const uint32_t* a = widened(t.index);
    if (t.right == 0) {
      if (a != o) std::memcpy(o + x0, a + x0, bytes);
    } else {
      const uint32_t* b = widened(t.next);
      MixRows(o + x0, a + x0, b + x0, out.w, t.right);
    }
  }
  return out;
}

}  // namespace pc
