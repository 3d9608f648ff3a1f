// What LoadPcx should make of a file, read the simple way, byte by byte:
// the oracle of the decoder's tests and of the pcx fuzz target.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "wavedemo/pcx.h"
#include "wavedemo/video.h"

namespace wave::test {

struct PcxExpected {
  int exit_code = 0;  // 100 when the version byte cannot be read
  uint16_t result = kPcxLoaded;
  std::vector<uint8_t> page;  // the page afterwards, from one filled with page_fill
};

// The run-length codes from offset 128 to the palette marker, pixels past
// the page dropped.
inline PcxExpected PlainPcx(const uint8_t* data, size_t size, uint8_t page_fill) {
  constexpr size_t kHeader = 128;
  constexpr size_t kTail = 1 + pc::kPaletteBytes;  // the marker, then the palette
  PcxExpected e;
  e.page.assign(pc::kPageBytes, page_fill);
  if (size < 2) {
    e.exit_code = 100;
    return e;
  }
  if (data[1] < 5 || size < kHeader + kTail) {
    e.result = kPcxNotUsable;
    return e;
  }
  const size_t end = size - kTail;
  size_t out = 0;
  for (size_t i = kHeader; i < end;) {
    uint8_t b = data[i++];
    if (b < 0xC0) {
      if (out < e.page.size()) e.page[out++] = b;
      continue;
    }
    size_t count = b & 63u;
    if (count == 0) continue;
    if (i == end) break;  // a count with no data byte left writes nothing
    uint8_t v = data[i++];
    for (; count > 0 && out < e.page.size(); --count) e.page[out++] = v;
  }
  e.result = data[end] == PaletteMarker ? kPcxLoaded : kPcxNotUsable;
  return e;
}

}  // namespace wave::test
