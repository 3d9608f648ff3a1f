/*
 * Builds a PCX image in one growing byte vector: a 128-byte header patched by offset, the rows
 * coded one by one, then the palette.
 */
#include "wavedemo/gen/pcx_writer.h"

#include <cstddef>

#include "platform/vga.h"

namespace wave::gen {
namespace {

void Put16(std::vector<uint8_t>& out, std::size_t at, int v) {
  out[at] = static_cast<uint8_t>(v & 0xFF);
  out[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

}  // namespace

std::vector<uint8_t> EncodePcx(const uint8_t* pixels, const uint8_t* rgb, int width, int height) {
  const int line_bytes = (width + 1) & ~1;  // lines are padded to an even length
  std::vector<uint8_t> out(128, 0);
  out[0] = 10;  // manufacturer
  out[1] = 5;   // version: 256-colour palette at the end
  out[2] = 1;   // run-length encoding
  out[3] = 8;   // bits per pixel
  // The header holds the last column, not the width: 320 gives 319, stored low byte first as 3F
  // 01.
  Put16(out, 8, width - 1);
  Put16(out, 10, height - 1);
  Put16(out, 12, 320);
  Put16(out, 14, 200);
  out[65] = 1;  // planes
  Put16(out, 66, line_bytes);
  Put16(out, 68, 1);  // colour palette
  Put16(out, 70, width);
  Put16(out, 72, height);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = pixels + static_cast<std::size_t>(y) * width;
    int x = 0;
    while (x < line_bytes) {
      uint8_t v = x < width ? row[x] : 0;
      int n = 1;
      while (x + n < line_bytes && n < 63 && (x + n < width ? row[x + n] : 0) == v) ++n;
      // A byte from 0xC0 up would read as a run count, so even a single one gets a prefix: 0xC5
      // becomes C1 C5.
      if (n > 1 || v >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | n));
      out.push_back(v);
      x += n;
    }
  }
  out.push_back(12);
  // rgb must hold at least kPaletteBytes bytes.
  out.insert(out.end(), rgb, rgb + pc::kPaletteBytes);
  return out;
}

}  // namespace wave::gen
