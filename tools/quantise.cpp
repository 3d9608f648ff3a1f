/*
 * A picture goes through libimagequant and comes back as colour numbers plus a palette of 6-bit
 * components. Quantise widens the pixels to RGBA, adds the fixed colours, finds a palette, remaps
 * the pixels and only then reads the palette out. The library's handles are held by unique_ptr, so
 * each early return frees what was made so far.
 */
#include "tools/quantise.h"

#include <libimagequant.h>

#include <memory>

namespace art {
namespace {

struct AttrDeleter {
  void operator()(liq_attr* a) const { liq_attr_destroy(a); }
};
struct ImageDeleter {
  void operator()(liq_image* i) const { liq_image_destroy(i); }
};
struct ResultDeleter {
  void operator()(liq_result* r) const { liq_result_destroy(r); }
};

// The DAC's 6 bits of an 8-bit component, rounded: libimagequant's
// posterised colours are 8-bit values whose top 6 bits are the level.
uint8_t To6(uint8_t v) { return static_cast<uint8_t>(v >> 2); }

}  // namespace

// On failure the text goes to *error, which must not be null, and out may already be partly
// changed.
bool Quantise(const RgbImage& picture, int max_colours, float dither,
              const std::vector<uint8_t>& fixed, Quantised& out, std::string* error) {
  std::unique_ptr<liq_attr, AttrDeleter> attr(liq_attr_create());
  // Speed 1 is the library's slowest and most careful setting.
  if (!attr || liq_set_max_colors(attr.get(), max_colours) != LIQ_OK ||
      liq_set_min_posterization(attr.get(), 2) != LIQ_OK ||  // 6 bits: the VGA DAC
      liq_set_speed(attr.get(), 1) != LIQ_OK) {
    *error = "the quantiser could not be set up";
    return false;
  }
  const size_t n = static_cast<size_t>(picture.width) * picture.height;
  // The library reads this buffer in place instead of copying it. It is declared before image and
  // therefore outlives it.
  std::vector<uint8_t> rgba(n * 4);
  for (size_t i = 0; i < n; ++i) {
    for (int c = 0; c < 3; ++c) rgba[i * 4 + c] = picture.rgb[i * 3 + c];
    rgba[i * 4 + 3] = 255;
  }
  std::unique_ptr<liq_image, ImageDeleter> image(
      liq_image_create_rgba(attr.get(), rgba.data(), picture.width, picture.height, 0));
  if (!image) {
    *error = "the quantiser could not take the picture";
    return false;
  }
  // Masking with ~3 clears the two bits the DAC drops, so 255 becomes 252. One or two bytes left
  // over at the end are ignored.
  for (size_t i = 0; i + 2 < fixed.size(); i += 3) {
    const liq_color c{static_cast<unsigned char>(fixed[i] & ~3),
                      static_cast<unsigned char>(fixed[i + 1] & ~3),
                      static_cast<unsigned char>(fixed[i + 2] & ~3), 255};
    liq_image_add_fixed_color(image.get(), c);
  }
  liq_result* raw = nullptr;
  if (liq_image_quantize(image.get(), attr.get(), &raw) != LIQ_OK || !raw) {
    *error = "the quantiser found no palette";
    return false;
  }
  std::unique_ptr<liq_result, ResultDeleter> result(raw);
  // The level has to be set before the remapping, which is where dithering happens.
  liq_set_dithering_level(result.get(), dither);
  out.pixels.assign(n, 0);
  if (liq_write_remapped_image(result.get(), image.get(), out.pixels.data(), n) != LIQ_OK) {
    *error = "the quantiser could not remap the picture";
    return false;
  }
  // Remapping can still refine the palette, so it is read afterwards. The pointer belongs to
  // result and is not freed here.
  const liq_palette* pal = liq_get_palette(result.get());
  out.colours = static_cast<int>(pal->count);
  out.dac.clear();
  for (unsigned i = 0; i < pal->count; ++i) {
    out.dac.push_back(To6(pal->entries[i].r));
    out.dac.push_back(To6(pal->entries[i].g));
    out.dac.push_back(To6(pal->entries[i].b));
  }
  return true;
}

std::string QuantiserVersion() {
  // The version is one number with two digits for each of the lower parts: 21800 gives 2.18.0.
  const int v = liq_version();
  return std::to_string(v / 10000) + "." + std::to_string(v / 100 % 100) + "." +
         std::to_string(v % 100);
}

}  // namespace art
