// A palette for a picture, made by libimagequant (Debian's libimagequant,
// GPL-3.0-or-later): up to 256 colours of 6 bits a component, as the VGA's
// DAC holds them, chosen for how the picture looks; the pixels remapped to
// them, with dithering if asked.
//
// Only the picture converters link this (png2pcx, png2logo): built with it,
// they are GPL-3 programs. The pack's programs never link it and stay MIT.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/image.h"

namespace art {

struct Quantised {
  int colours = 0;
  std::vector<uint8_t> dac;     // colours * 3 components, 0-63
  std::vector<uint8_t> pixels;  // width * height colour numbers
};

// max_colours 2-256; dither 0 (none) to 1 (full); fixed: colours (8-bit
// r, g, b) that must be in the palette as they are, as near as 6 bits go.
bool Quantise(const RgbImage& picture, int max_colours, float dither,
              const std::vector<uint8_t>& fixed, Quantised& out, std::string* error);

// The libimagequant version, for --version.
std::string QuantiserVersion();

}  // namespace art
