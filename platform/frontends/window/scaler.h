// Scales a picture up to the window's size with square, sharp pixels: each
// output pixel is the source pixel under it, or, where a source pixel's
// edge crosses it, the two neighbours mixed by how much of each it covers.
// Every source pixel so keeps the same size on screen at any scale (plain
// nearest scaling makes some rows and columns one pixel wider than others).
#pragma once
#include <cstdint>
#include <vector>

namespace pc {

class SharpScaler {
 public:
  struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    bool operator==(const Rect&) const = default;
  };

  // Sets the sizes; cheap when they are the ones already set.
  void Configure(int src_w, int src_h, int dst_w, int dst_h);
  // src: src_w x src_h xrgb pixels, pitch in pixels; dst likewise, dst_w x dst_h.
  void Scale(const uint32_t* src, int src_pitch, uint32_t* dst, int dst_pitch) {
    ScaleRect(src, src_pitch, {0, 0, src_w_, src_h_}, dst, dst_pitch);
  }
  // Redoes only the output pixels that show source pixels of the rectangle
  // changed (an edge pixel mixes two neighbours, so the output may reach one
  // pixel beyond); returns the output rectangle redone, empty for none.
  Rect ScaleRect(const uint32_t* src, int src_pitch, Rect changed, uint32_t* dst, int dst_pitch);
  // The output rectangle ScaleRect would redo for the changed source rectangle.
  Rect OutputOf(Rect changed) const;

 private:
  struct Tap {
    int index;       // the source pixel (or row)
    uint32_t right;  // weight 0-256 of the next one
  };
  static std::vector<Tap> Taps(int src, int dst);
  // The first and one past the last output index whose taps read [first, end).
  static void Span(const std::vector<Tap>& taps, int first, int end, int& out_first, int& out_end);

  int src_w_ = 0, src_h_ = 0, dst_w_ = 0, dst_h_ = 0;
  std::vector<Tap> cols_, rows_;
  std::vector<uint32_t> wide_;  // src_h rows scaled to dst_w
};

}  // namespace pc
