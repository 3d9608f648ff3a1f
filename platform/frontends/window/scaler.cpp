#include "platform/frontends/window/scaler.h"

#include <cstddef>
#include <cstring>

namespace pc {
namespace {

inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t w) {
  if (w == 0) return a;
  const uint32_t v = 256 - w;
  const uint32_t rb = (((a & 0xFF00FF) * v + (b & 0xFF00FF) * w) >> 8) & 0xFF00FF;
  const uint32_t g = (((a & 0x00FF00) * v + (b & 0x00FF00) * w) >> 8) & 0x00FF00;
  return rb | g;
}

}  // namespace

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

void SharpScaler::Configure(int src_w, int src_h, int dst_w, int dst_h) {
  if (src_w == src_w_ && src_h == src_h_ && dst_w == dst_w_ && dst_h == dst_h_) return;
  src_w_ = src_w, src_h_ = src_h, dst_w_ = dst_w, dst_h_ = dst_h;
  cols_ = Taps(src_w, dst_w);
  rows_ = Taps(src_h, dst_h);
  wide_.assign(static_cast<size_t>(src_h) * dst_w, 0);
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
  int x0, x1, y0, y1;
  Span(cols_, changed.x, changed.x + changed.w, x0, x1);
  Span(rows_, changed.y, changed.y + changed.h, y0, y1);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

SharpScaler::Rect SharpScaler::ScaleRect(const uint32_t* src, int src_pitch, Rect changed,
                                         uint32_t* dst, int dst_pitch) {
  const Rect out = OutputOf(changed);
  if (out.empty()) return out;
  // The source rows and columns those outputs read.
  const Tap& last_row = rows_[out.y + out.h - 1];
  const int read_top = rows_[out.y].index;
  const int read_bottom = last_row.index + (last_row.right ? 2 : 1);
  const int x0 = out.x, x1 = out.x + out.w;
  for (int y = read_top; y < read_bottom; ++y) {
    const uint32_t* in = src + static_cast<ptrdiff_t>(y) * src_pitch;
    uint32_t* wide = wide_.data() + static_cast<ptrdiff_t>(y) * dst_w_;
    for (int x = x0; x < x1; ++x) {
      const Tap& t = cols_[x];
      wide[x] = t.right == 0 ? in[t.index] : Mix(in[t.index], in[t.index + 1], t.right);
    }
  }
  const size_t bytes = static_cast<size_t>(out.w) * 4;
  for (int y = out.y; y < out.y + out.h; ++y) {
    const Tap& t = rows_[y];
    const uint32_t* a = wide_.data() + static_cast<ptrdiff_t>(t.index) * dst_w_ + x0;
    uint32_t* o = dst + static_cast<ptrdiff_t>(y) * dst_pitch + x0;
    if (t.right == 0) {
      std::memcpy(o, a, bytes);
    } else {
      const uint32_t* b = a + dst_w_;
      for (int x = 0; x < out.w; ++x) o[x] = Mix(a[x], b[x], t.right);
    }
  }
  return out;
}

}  // namespace pc
