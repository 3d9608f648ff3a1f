// PNG files of the emulated screen's pictures (see render.h for drawing them).
// Failures are answered as host_result.h says: why not, in words.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host_result.h"

namespace pc {

// Writes an 8-bit RGB PNG (rgb holds width * height * 3 bytes, rows top to
// bottom). The file appears complete or not at all (written beside, then
// renamed). Refused when the picture is not of that size or the file cannot
// be written.
HostResult<void> WritePng(const std::string& path, int width, int height,
                          const std::vector<uint8_t>& rgb);

}  // namespace pc
