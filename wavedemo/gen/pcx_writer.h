// A writer of standard 320 x 200 x 256 PCX files (version 5, run-length
// coded per scan line, the 256-colour palette after marker 12), shared by
// the picture generator and the loader's tests.
#pragma once
#include <cstdint>
#include <vector>

namespace wave::gen {

// pixels: a screen page of colour numbers; rgb: a palette block of 8-bit components.
std::vector<uint8_t> EncodePcx(const uint8_t* pixels, const uint8_t* rgb, int width = 320,
                               int height = 200);

}  // namespace wave::gen
