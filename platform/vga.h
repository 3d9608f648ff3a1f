// The VGA as the programs see it: the video mode, the 64000-byte frame
// buffer of mode 13h and the DAC (256 entries of 6-bit red, green, blue)
// with its port behaviour.
#pragma once
#include <array>
#include <cstdint>

#include "platform/text_colors.h"

namespace pc {

constexpr int kGfxWidth = 320;
constexpr int kGfxHeight = 200;
// A screen page: mode 13h's frame, rows of kGfxWidth bytes from the top,
// one colour number a pixel. Video memory is one; the programs' off-screen
// pages and pictures have the same layout.
constexpr int kPageBytes = kGfxWidth * kGfxHeight;
// A palette block: 256 entries of (red, green, blue), entry n for colour n.
constexpr int kPaletteBytes = 256 * 3;
using PaletteBlock = std::array<uint8_t, kPaletteBytes>;
constexpr uint8_t kModeText = 0x03;
constexpr uint8_t kModeGfx = 0x13;

// 6-bit DAC component to 8-bit: (v << 2) | (v >> 4), exact at 0 and 63.
constexpr uint8_t Dac6To8(uint8_t v) {
  return static_cast<uint8_t>(((v & 63) << 2) | ((v & 63) >> 4));
}

namespace detail {
struct TextRgb {
  uint8_t rgb[kTextColorCount][3];
};
constexpr TextRgb TextPaletteIn8Bits() {
  TextRgb t{};
  for (int i = 0; i < kTextColorCount; ++i)
    for (int c = 0; c < 3; ++c) t.rgb[i][c] = Dac6To8(kTextPaletteDac[i][c]);
  return t;
}
inline constexpr TextRgb kTextRgb = TextPaletteIn8Bits();
}  // namespace detail

// The 16 text colours as 8-bit red, green, blue: 0, 0x55, 0xAA, 0xFF.
inline constexpr auto& kTextPaletteRgb = detail::kTextRgb.rgb;
static_assert(kTextPaletteRgb[static_cast<int>(TextColor::kBrown)][1] == 0x55);
static_assert(kTextPaletteRgb[static_cast<int>(TextColor::kLightMagenta)][1] == 0x55 &&
              kTextPaletteRgb[static_cast<int>(TextColor::kLightMagenta)][2] == 0xFF);

// The colour table: a write index (port 3C8h) and a read index (3C7h), each
// moving on to the next entry after every third data byte on port 3C9h.
class Dac {
 public:
  void SetWriteIndex(uint8_t index) { write_index_ = index, write_part_ = 0; }
  void SetReadIndex(uint8_t index) { read_index_ = index, read_part_ = 0; }
  void WriteData(uint8_t value);
  uint8_t ReadData();

  const PaletteBlock& rgb() const { return rgb_; }
  void Load(const uint8_t* rgb);  // all 256 entries at once (BIOS 1012h)
  uint64_t generation() const { return generation_; }

 private:
  PaletteBlock rgb_{};
  uint8_t write_index_ = 0, write_part_ = 0;
  uint8_t read_index_ = 0, read_part_ = 0;
  uint64_t generation_ = 0;
};

struct Vga {
  uint8_t mode = kModeText;
  // On a cache line, so each 320-byte row starts on one: whole-row copies
  // into the screen then need no unaligned head.
  alignas(64) std::array<uint8_t, kPageBytes> vram{};
  Dac dac;
  // Text cursor of the BIOS teletype in mode 13h (40 x 25 cells of 8 x 8).
  int gfx_row = 1, gfx_col = 1;
};

// The DAC's ports.
constexpr uint16_t kDacReadIndex = 0x3C7;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;

// I/O ports the programs use: the DAC's three. Others read as 0xFF.
void OutPort(uint16_t port, uint8_t value);
uint8_t InPort(uint16_t port);

// BIOS set mode (int 10h, AH=0): clears the screen; mode 13h loads the
// default palette, mode 3 homes and shows the cursor.
void SetVideoMode(uint8_t mode);
// The BIOS data area byte 0040h:0049h.
uint8_t CurrentVideoMode();
uint8_t* VideoMemory();

}  // namespace pc
