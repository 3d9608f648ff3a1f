/*
 * Reads a PNG into 8-bit RGB, brings it to the mode 13h screen and measures the result. ReadPng
 * fills an RgbImage, FitToScreen chooses the source rectangle and Resample does the scaling in two
 * passes, using weights from MakeTaps. Averaging and alpha work on linear light, through ToLinear
 * and ToSrgb, because sRGB bytes averaged directly come out too dark. Psnr and MeasureSeams only
 * read pictures and compare the sRGB bytes as they are.
 */
#include "tools/image.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace art {
namespace {

// sRGB to linear light and back, through tables.
const std::array<float, 256>& ToLinear() {
  // A local static, so the 256 powers are worked out once, on the first call, and the reference
  // stays valid for the whole run.
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const double c = i / 255.0;
      // The sRGB curve: a straight piece near black, a power above it. Byte 128 becomes about
      // 0.216, not 0.5.
      t[static_cast<size_t>(i)] =
          static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return t;
  }();
  return table;
}

uint8_t ToSrgb(float linear) {
  // Clamped first, so that rounding in the weighted sums cannot push the byte outside 0-255.
  const double c = std::clamp(static_cast<double>(linear), 0.0, 1.0);
  const double s = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
  return static_cast<uint8_t>(std::lround(s * 255));
}

// One axis of a resampling: for each output position, the source positions
// and their weights (a tent as wide as the scale when shrinking, linear
// between neighbours when growing).
struct Taps {
  std::vector<int> first, count;
  std::vector<float> weights;  // count[i] weights for output i, in order
};

// Example: 640 source pixels to 320 give scale 2 and support 2. Output 0 has its centre at 0.5, so
// sources 0, 1 and 2 weigh 0.75, 0.75 and 0.25, and source -1 is dropped. Divided by their sum of
// 1.75 they become 3/7, 3/7 and 1/7.
Taps MakeTaps(double src_from, double src_len, int src_size, int out_size) {
  Taps t;
  const double scale = src_len / out_size;  // source pixels per output pixel
  const double support = std::max(1.0, scale);
  for (int i = 0; i < out_size; ++i) {
    // Positions are pixel centres: the two halves keep the picture from shifting by part of a
    // pixel when the scale is not 1.
    const double centre = src_from + (i + 0.5) * scale - 0.5;
    const int lo = static_cast<int>(std::floor(centre - support));
    const int hi = static_cast<int>(std::ceil(centre + support));
    std::vector<float> w;
    int first = -1;
    double sum = 0;
    for (int s = lo; s <= hi; ++s) {
      const double weight = 1.0 - std::abs(s - centre) / support;
      if (weight <= 0 || s < 0 || s >= src_size) continue;
      if (first < 0) first = s;
      while (first + static_cast<int>(w.size()) < s) w.push_back(0);
      w.push_back(static_cast<float>(weight));
      sum += weight;
    }
    if (first < 0) {  // past the edge: the nearest pixel
      first = std::clamp(static_cast<int>(std::lround(centre)), 0, src_size - 1);
      w = {1.0f};
      sum = 1;
    }
    // Weights cut off at the picture's edge are made up for here: the rest add up to 1 again, so
    // borders do not darken.
    for (float& x : w) x = static_cast<float>(x / sum);
    t.first.push_back(first);
    t.count.push_back(static_cast<int>(w.size()));
    t.weights.insert(t.weights.end(), w.begin(), w.end());
  }
  return t;
}

// The source rectangle (x, y, w, h) resampled to out_w x out_h.
RgbImage Resample(const RgbImage& in, double x, double y, double w, double h, int out_w,
                  int out_h) {
  const auto& lin = ToLinear();
  const Taps tx = MakeTaps(x, w, in.width, out_w);
  const Taps ty = MakeTaps(y, h, in.height, out_h);
  // Columns first: every source row to out_w pixels, in linear light.
  std::vector<float> mid(static_cast<size_t>(in.height) * out_w * 3);
  for (int row = 0; row < in.height; ++row) {
    // The column weights are the same for every source row, so k starts again at each one and runs
    // through all of tx.weights.
    size_t k = 0;
    for (int i = 0; i < out_w; ++i) {
      float acc[3] = {0, 0, 0};
      for (int j = 0; j < tx.count[static_cast<size_t>(i)]; ++j, ++k) {
        const uint8_t* p = in.At(tx.first[static_cast<size_t>(i)] + j, row);
        for (int c = 0; c < 3; ++c) acc[c] += tx.weights[k] * lin[p[c]];
      }
      std::copy(acc, acc + 3, &mid[(static_cast<size_t>(row) * out_w + i) * 3]);
    }
  }
  RgbImage out;
  out.width = out_w;
  out.height = out_h;
  out.rgb.resize(static_cast<size_t>(out_w) * out_h * 3);
  size_t k = 0;
  for (int i = 0; i < out_h; ++i) {
    const int n = ty.count[static_cast<size_t>(i)];
    for (int xo = 0; xo < out_w; ++xo) {
      float acc[3] = {0, 0, 0};
      for (int j = 0; j < n; ++j) {
        const float* p =
            &mid[(static_cast<size_t>(ty.first[static_cast<size_t>(i)] + j) * out_w + xo) * 3];
        for (int c = 0; c < 3; ++c) acc[c] += ty.weights[k + j] * p[c];
      }
      uint8_t* o = &out.rgb[(static_cast<size_t>(i) * out_w + xo) * 3];
      // Rounded to bytes only here, after both passes, so that the rounding error enters once.
      for (int c = 0; c < 3; ++c) o[c] = ToSrgb(acc[c]);
    }
    // All pixels of an output row share its n weights, so k moves on only when the row is done.
    k += static_cast<size_t>(n);
  }
  return out;
}

}  // namespace

bool ReadPng(const std::string& path, RgbImage& out, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    *error = path + ": " + (image.message[0] ? image.message : "not a PNG file");
    png_image_free(&image);
    return false;
  }
  // The header has been read but no pixels yet, so an oversized picture is refused before memory
  // is taken for it. At the limit of 8192 x 8192 the RGBA buffer is 256 MiB.
  if (image.width < 1 || image.height < 1 || image.width > kMaxImageSide ||
      image.height > kMaxImageSide) {
    *error = path + ": " + std::to_string(image.width) + " x " + std::to_string(image.height) +
             " pixels; pictures of at most " + std::to_string(kMaxImageSide) + " x " +
             std::to_string(kMaxImageSide) + " are read";
    png_image_free(&image);
    return false;
  }
  // Asking for this format makes libpng convert every colour type and depth to 8-bit RGBA, with
  // alpha not yet multiplied in.
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    *error = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
  // Transparent parts over black, in linear light.
  const auto& lin = ToLinear();
  // Opaque pixels are copied untouched, so they lose nothing to rounding. White at alpha 128 is
  // 0.502 in linear light, which comes out as byte 188.
  for (size_t i = 0, n = static_cast<size_t>(out.width) * out.height; i < n; ++i) {
    const uint8_t* p = &rgba[i * 4];
    for (int c = 0; c < 3; ++c)
      out.rgb[i * 3 + c] = p[3] == 255 ? p[c] : ToSrgb(lin[p[c]] * p[3] / 255.0f);
  }
  return true;
}

// Names must match exactly, in lower case; on false *fit keeps its old value.
bool ParseFit(const std::string& name, Fit* fit) {
  if (name == "stretch")
    *fit = Fit::kStretch;
  else if (name == "cover")
    *fit = Fit::kCover;
  else if (name == "contain")
    *fit = Fit::kContain;
  else
    return false;
  return true;
}

RgbImage FitToScreen(const RgbImage& in, Fit fit) {
  if (in.width == kGfxWidth && in.height == kGfxHeight) return in;
  // The screen in square pixels: 320 x 240.
  constexpr double kScreenW = kGfxWidth, kScreenH = kGfxWidth * 3.0 / 4.0;
  // Scales from source pixels to square screen pixels. Resample then writes 200 rows for the 240,
  // which squeezes the height to suit the tall pixels.
  const double sx = kScreenW / in.width, sy = kScreenH / in.height;
  if (fit == Fit::kStretch) return Resample(in, 0, 0, in.width, in.height, kGfxWidth, kGfxHeight);
  if (fit == Fit::kCover) {
    // The larger scale leaves no bars. For 1600 x 900 it is 240 / 900, so the rectangle kept is
    // 1200 x 900, starting at x = 200.
    const double s = std::max(sx, sy);
    const double w = kScreenW / s, h = kScreenH / s;
    return Resample(in, (in.width - w) / 2, (in.height - h) / 2, w, h, kGfxWidth, kGfxHeight);
  }
  // Contain: the picture scaled inside, centred on black.
  const double s = std::min(sx, sy);
  // 1600 x 900 has scale 0.2 and becomes 320 x 150, with 25 black rows above and below. The lower
  // limit of 1 keeps a very thin picture visible: 1 x 8192 would round to no columns.
  const int w = std::max(1, static_cast<int>(std::lround(in.width * s)));
  const int h = std::max(1, static_cast<int>(std::lround(in.height * s * kGfxHeight / kScreenH)));
  const RgbImage inner =
      Resample(in, 0, 0, in.width, in.height, std::min(w, kGfxWidth), std::min(h, kGfxHeight));
  RgbImage out;
  out.width = kGfxWidth;
  out.height = kGfxHeight;
  out.rgb.assign(static_cast<size_t>(kGfxWidth) * kGfxHeight * 3, 0);
  const int x0 = (kGfxWidth - inner.width) / 2, y0 = (kGfxHeight - inner.height) / 2;
  for (int y = 0; y < inner.height; ++y)
    std::memcpy(&out.rgb[(static_cast<size_t>(y0 + y) * kGfxWidth + x0) * 3], inner.At(0, y),
                static_cast<size_t>(inner.width) * 3);
  return out;
}

double Psnr(const RgbImage& a, const RgbImage& b) {
  double sum = 0;
  for (size_t i = 0; i < a.rgb.size() && i < b.rgb.size(); ++i) {
    const double d = static_cast<double>(a.rgb[i]) - b.rgb[i];
    sum += d * d;
  }
  const double mse = sum / static_cast<double>(std::max<size_t>(1, a.rgb.size()));
  // Equal pictures have no error to divide by, hence the fixed 99. Every sample off by 1 gives
  // about 48.1 dB.
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Needs at least two columns and two rows, since the medians and maxima are taken over the steps
// between neighbours. Each step is a mean over its line, so pictures of different sizes compare.
Seams MeasureSeams(const RgbImage& img) {
  auto dist = [&](int x0, int y0, int x1, int y1) {
    const uint8_t* p = img.At(x0, y0);
    const uint8_t* q = img.At(x1, y1);
    double s = 0;
    for (int c = 0; c < 3; ++c) s += (static_cast<double>(p[c]) - q[c]) * (p[c] - q[c]);
    return std::sqrt(s);
  };
  auto col_step = [&](int x0, int x1) {
    double s = 0;
    for (int y = 0; y < img.height; ++y) s += dist(x0, y, x1, y);
    return s / img.height;
  };
  auto row_step = [&](int y0, int y1) {
    double s = 0;
    for (int x = 0; x < img.width; ++x) s += dist(x, y0, x, y1);
    return s / img.width;
  };
  // The median as Python's statistics.median takes it: the mean of the two
  // middle values of an even count.
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  };
  Seams s;
  std::vector<double> cols, rows;
  for (int x = 0; x + 1 < img.width; ++x) cols.push_back(col_step(x, x + 1));
  for (int y = 0; y + 1 < img.height; ++y) rows.push_back(row_step(y, y + 1));
  s.column_wrap = col_step(img.width - 1, 0);
  s.row_wrap = row_step(img.height - 1, 0);
  s.column_median = median(cols);
  s.row_median = median(rows);
  s.column_max = *std::max_element(cols.begin(), cols.end());
  s.row_max = *std::max_element(rows.begin(), rows.end());
  return s;
}

}  // namespace art
