// PNG files of the emulated screen's pictures (see render.h for drawing them).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

// Writes an 8-bit RGB PNG (rgb holds width * height * 3 bytes, rows top to
// bottom). The file appears complete or not at all (written beside, then
// renamed). False when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);

}  // namespace pc
