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
    const int64_t start = static_cast<int64_t>(o) * src, end = start + src;  // in units of 1/dst source pixels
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

SharpScaler::Band SharpScaler::ScaleRows(const uint32_t* src, int src_pitch, int src_top, int src_bottom,
                                         uint32_t* dst, int dst_pitch) {
  // The output rows that read any of the source rows, and the source rows they read.
  int first = -1, last = -1;
  for (int y = 0; y < dst_h_; ++y) {
    const Tap& t = rows_[y];
    const int reach = t.index + (t.right ? 1 : 0);
    if (reach >= src_top && t.index < src_bottom) {
      if (first < 0) first = y;
      last = y;
    }
  }
  if (first < 0) return {};
  const int read_top = rows_[first].index;
  const int read_bottom = rows_[last].index + (rows_[last].right ? 2 : 1);
  for (int y = read_top; y < read_bottom; ++y) {
    const uint32_t* in = src + static_cast<ptrdiff_t>(y) * src_pitch;
    uint32_t* out = wide_.data() + static_cast<ptrdiff_t>(y) * dst_w_;
    for (int x = 0; x < dst_w_; ++x) {
      const Tap& t = cols_[x];
      out[x] = t.right == 0 ? in[t.index] : Mix(in[t.index], in[t.index + 1], t.right);
    }
  }
  for (int y = first; y <= last; ++y) {
    const Tap& t = rows_[y];
    const uint32_t* a = wide_.data() + static_cast<ptrdiff_t>(t.index) * dst_w_;
    uint32_t* out = dst + static_cast<ptrdiff_t>(y) * dst_pitch;
    if (t.right == 0) {
      std::memcpy(out, a, static_cast<size_t>(dst_w_) * 4);
    } else {
      const uint32_t* b = a + dst_w_;
      for (int x = 0; x < dst_w_; ++x) out[x] = Mix(a[x], b[x], t.right);
    }
  }
  return {first, last - first + 1};
}

}  // namespace pc
