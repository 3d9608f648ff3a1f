// PNG files of the emulated screen's pictures (see render.h for drawing them).
// Failures are answered as host_result.h says: why not, in words.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host_result.h"

namespace pc {

// Writes an 8-bit RGB PNG (rgb holds width * height * 3 bytes, rows top to
// bottom). The file appears complete or not at all: written to a new file
// of its own beside it (never through a link or over anything there), then
// renamed over path. Refused when the picture is not of that size or the
// file cannot be written.
HostResult<void> WritePng(const std::string& path, int width, int height,
                          const std::vector<uint8_t>& rgb);

// Writes the picture as WritePng does, under the first name of stem, four
// digits from 0001 to 9999 and ".png" that nothing in folder has: it never
// replaces a file, a folder or a link (even one that leads nowhere), also
// when one appears while it is written. Answers the name taken (without
// the folder).
HostResult<std::string> WriteNewPng(const std::string& folder, const std::string& stem, int width,
                                    int height, const std::vector<uint8_t>& rgb);

}  // namespace pc
