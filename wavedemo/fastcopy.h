// Exact-length fills for the runs of a picture (1 to 63 bytes): a few
// overlapping unaligned stores inline, where a library call per run would
// cost more than the bytes it writes.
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

}  // namespace wave
