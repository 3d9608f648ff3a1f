// Exact-length fills and short copies (the runs of a picture, the short
// piece of a rotated row): a few overlapping unaligned moves inline, where
// a library call would cost more than the bytes it moves.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace wave {

inline void FillSpan(uint8_t* dest, uint8_t value, size_t n) {
  if (n >= 16) {
    uint8_t chunk[16];
    std::memset(chunk, value, 16);
    size_t i = 0;
    for (; i + 16 <= n; i += 16) std::memcpy(dest + i, chunk, 16);
    if (i < n) std::memcpy(dest + n - 16, chunk, 16);
  } else if (n >= 8) {
    uint64_t v = 0x0101010101010101ull * value;
    std::memcpy(dest, &v, 8);
    std::memcpy(dest + n - 8, &v, 8);
  } else if (n >= 4) {
    uint32_t v = 0x01010101u * value;
    std::memcpy(dest, &v, 4);
    std::memcpy(dest + n - 4, &v, 4);
  } else {
    for (size_t i = 0; i < n; ++i) dest[i] = value;
  }
}

// Copies n bytes, n below 32, with two overlapping moves of one size.
inline void CopyShort(uint8_t* dest, const uint8_t* source, size_t n) {
  if (n >= 16) {
    std::memcpy(dest, source, 16);
    std::memcpy(dest + n - 16, source + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(dest, source, 8);
    std::memcpy(dest + n - 8, source + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(dest, source, 4);
    std::memcpy(dest + n - 4, source + n - 4, 4);
  } else if (n > 0) {
    dest[0] = source[0];
    dest[n / 2] = source[n / 2];
    dest[n - 1] = source[n - 1];
  }
}

}  // namespace wave
