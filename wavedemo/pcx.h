// The demo's PCX reader: the version byte, the run-length data from offset
// 128 up to the palette marker, and the 256-colour palette at the end. The
// pixels go into the active page, the palette (6-bit) into Palette.
#pragma once
#include <cstdint>
#include <string>

namespace wave {

// LoadPcx's result, the demo's one error code: every other failure ends the
// program with a run-time error.
enum PcxResult : uint16_t { kPcxLoaded = 0, kPcxNotUsable = 2, kPcxOpenFailed = 3 };
constexpr uint8_t PaletteMarker = 12;
constexpr uint16_t kPcxBlockBytes = 32767;

// The loader's state; one load at a time.
struct PcxState {
  uint8_t* PcxReadBuffer = nullptr;  // exists only during LoadPcx
  uint8_t PcxRunCount = 0;           // count of a run whose data byte is still to come
  uint16_t PcxOutOffset = 0;         // next pixel, relative to ActiveSegment
};
extern PcxState g_pcx;

// Loads the picture: kPcxNotUsable for a version below 5 or a missing
// palette marker, kPcxOpenFailed when the file cannot be opened for reading
// and writing. A short read, a failed file step or no heap ends the program
// with a run-time error.
PcxResult LoadPcx(const std::string& name);

// Decodes length bytes of run-length data into the active page from
// PcxOutOffset on, with PcxRunCount pending; leaves both updated. Pixels
// past the end of the page are dropped.
void DecodePcxBlock(const uint8_t* block, uint16_t length);

// Turns a file's 8-bit palette into Palette's 6-bit one.
void StorePcxPalette(const uint8_t* rgb);

}  // namespace wave
