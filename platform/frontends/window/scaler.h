// Scales a picture up to the window's size with square, sharp pixels: each
// output pixel is the source pixel under it, or, where a source pixel's
// edge crosses it, the two neighbours mixed by how much of each it covers.
// Every source pixel so keeps the same size on screen at any scale (plain
// nearest scaling makes some rows and columns one pixel wider than others).
//
// Each source row is widened once, straight into the first output row that
// shows it alone, and copied to the others; a row an edge crosses mixes its
// two neighbours. No picture-sized buffer of its own.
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
  // A mixed pixel's unused top byte is 0, any other pixel's is the source's.
  void Scale(const uint32_t* src, int src_pitch, uint32_t* dst, int dst_pitch) {
    ScaleRect(src, src_pitch, {0, 0, src_w_, src_h_}, dst, dst_pitch);
  }
  // Redoes only the output pixels that show source pixels of the rectangle
  // changed (an edge pixel mixes two neighbours, so the output may reach one
  // pixel beyond); returns the output rectangle redone, empty for none.
  Rect ScaleRect(const uint32_t* src, int src_pitch, Rect changed, uint32_t* dst, int dst_pitch);
  // The same from colour numbers through a palette of 256 xrgb colours:
  // each output pixel as ScaleRect gives it for the converted picture.
  Rect ScaleRect(const uint8_t* src, const uint32_t* palette, int src_pitch, Rect changed,
                 uint32_t* dst, int dst_pitch);
  // The output rectangle ScaleRect would redo for the changed source rectangle.
  Rect OutputOf(Rect changed) const;

  // Rows an edge crosses are mixed with AVX2 moves where the processor has
  // them (the default), else with SSE2. Tests turn them off to check the
  // other way; answers whether they are on.
  static bool UseAvx2(bool on);

 private:
  struct Tap {
    int index;       // the source pixel (or row)
    int next;        // the one after it, or index itself at the last
    uint32_t right;  // weight 0-256 of the next one
  };
  static std::vector<Tap> Taps(int src, int dst);
  // The first and one past the last output index whose taps read [first, end).
  static void Span(const std::vector<Tap>& taps, int first, int end, int& out_first, int& out_end);
  // Both ScaleRects, on a source (scaler.cpp) that gives a row's pixels.
  template <typename Source>
  Rect ScaleFrom(const Source& src, Rect changed, uint32_t* dst, int dst_pitch);
  // Source row y, scaled across columns x0..x1-1 of out.
  template <typename Source>
  void Widen(const Source& src, int y, int x0, int x1, uint32_t* out) const;

  int src_w_ = 0, src_h_ = 0, dst_w_ = 0, dst_h_ = 0;
  int whole_ = 0;  // dst_w / src_w when that is a whole number, else 0
  std::vector<Tap> cols_, rows_;
  // Per source row, the output rows that show it alone: [pure_first_, pure_end_).
  std::vector<int> pure_first_, pure_end_;
  // Two rows for source rows that no output row in reach shows alone.
  std::vector<uint32_t> spare_;
};

}  // namespace pc
