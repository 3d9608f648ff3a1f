// Code page 437 VGA fonts, one byte per scan line, bit 7 the leftmost pixel.
#pragma once
#include <cstdint>

namespace pc {
extern const uint8_t kFont8x16[256][16];  // text mode 3 (with the 9th column rule)
extern const uint8_t kFont8x8[256][8];    // BIOS text in mode 13h
}  // namespace pc
