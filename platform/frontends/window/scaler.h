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
  // Sets the sizes; cheap when they are the ones already set.
  void Configure(int src_w, int src_h, int dst_w, int dst_h);
  // src: src_w x src_h xrgb pixels, pitch in pixels; dst likewise, dst_w x dst_h.
  void Scale(const uint32_t* src, int src_pitch, uint32_t* dst, int dst_pitch) {
    ScaleRows(src, src_pitch, 0, src_h_, dst, dst_pitch);
  }
  // Redoes only the output rows that show source rows [src_top, src_bottom);
  // returns the first of them and how many, {0, 0} for none.
  struct Band {
    int top = 0, count = 0;
  };
  Band ScaleRows(const uint32_t* src, int src_pitch, int src_top, int src_bottom, uint32_t* dst, int dst_pitch);

 private:
  struct Tap {
    int index;       // the source pixel (or row)
    uint32_t right;  // weight 0-256 of the next one
  };
  static std::vector<Tap> Taps(int src, int dst);

  int src_w_ = 0, src_h_ = 0, dst_w_ = 0, dst_h_ = 0;
  std::vector<Tap> cols_, rows_;
  std::vector<uint32_t> wide_;  // src_h rows scaled to dst_w
};

}  // namespace pc
