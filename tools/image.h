// Pictures for mode 13h from any PNG: read (libpng, any colour type and
// depth, alpha laid over black), fitted to the 320 x 200 screen whose
// pixels are 1.2 times taller than wide (the 4:3 monitor), resampled in
// linear light; and the measures the converters report: PSNR against the
// fitted picture, and the tiling seams wavedemo's scrolling shows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace art {

constexpr int kGfxWidth = 320, kGfxHeight = 200;
// The largest PNG read: 8192 x 8192 pixels.
constexpr int kMaxImageSide = 8192;

struct RgbImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3, rows top to bottom
  const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// Reads a PNG; false with a one-line reason in *error.
bool ReadPng(const std::string& path, RgbImage& out, std::string* error);

// How a picture of another shape fills the screen: all of it scaled to the
// screen (stretch), scaled to cover the screen and cut to it (cover), or
// scaled to fit inside it, with black bars (contain).
enum class Fit { kStretch, kCover, kContain };
bool ParseFit(const std::string& name, Fit* fit);

// The picture on the 320 x 200 screen: a picture of exactly 320 x 200 is
// taken pixel for pixel (it is made for the mode); any other is taken as
// having square pixels and fitted to the 4:3 screen.
RgbImage FitToScreen(const RgbImage& in, Fit fit);

// Peak signal-to-noise ratio of b against a (same size), in dB; 99 when equal.
double Psnr(const RgbImage& a, const RgbImage& b);

// How the picture tiles, by the pack's seam measure: the mean colour
// distance across the wrap edge (right column to left; bottom row to top)
// against the median of the same step between neighbouring columns (rows)
// inside the picture. A wrap step above that median shows as a seam.
struct Seams {
  double column_wrap = 0, column_median = 0, column_max = 0;
  double row_wrap = 0, row_median = 0, row_max = 0;
  bool columns_seam() const { return column_wrap > column_median; }
  bool rows_seam() const { return row_wrap > row_median; }
};
Seams MeasureSeams(const RgbImage& shown);

}  // namespace art
