#include "platform/vga.h"

#include <iterator>

#include "platform/machine.h"

namespace pc {

void Dac::WriteData(uint8_t value) {
  rgb_[write_index_ * 3 + write_part_] = value & 63;
  ++generation_;
  if (++write_part_ == 3) {
    write_part_ = 0;
    ++write_index_;
  }
}

uint8_t Dac::ReadData() {
  uint8_t v = rgb_[read_index_ * 3 + read_part_];
  if (++read_part_ == 3) {
    read_part_ = 0;
    ++read_index_;
  }
  return v;
}

void Dac::Load(const uint8_t* rgb) {
  for (int i = 0; i < kPaletteBytes; ++i) rgb_[i] = rgb[i] & 63;
  ++generation_;
}

void OutPort(uint16_t port, uint8_t value) {
  Dac& dac = M().vga.dac;
  switch (port) {
    case kDacReadIndex: dac.SetReadIndex(value); break;
    case kDacWriteIndex: dac.SetWriteIndex(value); break;
    case kDacData: dac.WriteData(value); break;
    default: break;
  }
}

uint8_t InPort(uint16_t port) {
  if (port == kDacData) return M().vga.dac.ReadData();
  return 0xFF;
}

namespace {

// The palette the BIOS loads for mode 13h, in 6-bit DAC values: after the
// 16 text colours and a grey ramp, nine hue circles (three brightnesses,
// each saturated, less saturated and pale). A circle has 24 hues that run
// blue, magenta, red, yellow, green, cyan and back, in steps of a quarter
// of (high - low) with the fractions dropped. This follows the layout of the
// VGA BIOS's default palette; the values are this layout's, not read from
// a BIOS. Entries 0-15 are the 16 text colours (kTextPaletteDac); these
// are 16-255.
// clang-format off
constexpr uint8_t kRamps[][3] = {
    // 16-31: grey, 0 to 63 in 16 steps (i * 63 / 15)
    {0, 0, 0}, {4, 4, 4}, {8, 8, 8}, {12, 12, 12}, {16, 16, 16}, {21, 21, 21},
    {25, 25, 25}, {29, 29, 29}, {33, 33, 33}, {37, 37, 37}, {42, 42, 42}, {46, 46, 46},
    {50, 50, 50}, {54, 54, 54}, {58, 58, 58}, {63, 63, 63},
    // 32-55: bright (high 63, low 0)
    {0, 0, 63}, {15, 0, 63}, {31, 0, 63}, {47, 0, 63}, {63, 0, 63}, {63, 0, 48},
    {63, 0, 32}, {63, 0, 16}, {63, 0, 0}, {63, 15, 0}, {63, 31, 0}, {63, 47, 0},
    {63, 63, 0}, {48, 63, 0}, {32, 63, 0}, {16, 63, 0}, {0, 63, 0}, {0, 63, 15},
    {0, 63, 31}, {0, 63, 47}, {0, 63, 63}, {0, 48, 63}, {0, 32, 63}, {0, 16, 63},
    // 56-79: bright, less saturated (high 63, low 31)
    {31, 31, 63}, {39, 31, 63}, {47, 31, 63}, {55, 31, 63}, {63, 31, 63}, {63, 31, 55},
    {63, 31, 47}, {63, 31, 39}, {63, 31, 31}, {63, 39, 31}, {63, 47, 31}, {63, 55, 31},
    {63, 63, 31}, {55, 63, 31}, {47, 63, 31}, {39, 63, 31}, {31, 63, 31}, {31, 63, 39},
    {31, 63, 47}, {31, 63, 55}, {31, 63, 63}, {31, 55, 63}, {31, 47, 63}, {31, 39, 63},
    // 80-103: bright, pale (high 63, low 45)
    {45, 45, 63}, {49, 45, 63}, {54, 45, 63}, {58, 45, 63}, {63, 45, 63}, {63, 45, 59},
    {63, 45, 54}, {63, 45, 50}, {63, 45, 45}, {63, 49, 45}, {63, 54, 45}, {63, 58, 45},
    {63, 63, 45}, {59, 63, 45}, {54, 63, 45}, {50, 63, 45}, {45, 63, 45}, {45, 63, 49},
    {45, 63, 54}, {45, 63, 58}, {45, 63, 63}, {45, 59, 63}, {45, 54, 63}, {45, 50, 63},
    // 104-127: dark (high 28, low 0)
    {0, 0, 28}, {7, 0, 28}, {14, 0, 28}, {21, 0, 28}, {28, 0, 28}, {28, 0, 21},
    {28, 0, 14}, {28, 0, 7}, {28, 0, 0}, {28, 7, 0}, {28, 14, 0}, {28, 21, 0},
    {28, 28, 0}, {21, 28, 0}, {14, 28, 0}, {7, 28, 0}, {0, 28, 0}, {0, 28, 7},
    {0, 28, 14}, {0, 28, 21}, {0, 28, 28}, {0, 21, 28}, {0, 14, 28}, {0, 7, 28},
    // 128-151: dark, less saturated (high 28, low 14)
    {14, 14, 28}, {17, 14, 28}, {21, 14, 28}, {24, 14, 28}, {28, 14, 28}, {28, 14, 25},
    {28, 14, 21}, {28, 14, 18}, {28, 14, 14}, {28, 17, 14}, {28, 21, 14}, {28, 24, 14},
    {28, 28, 14}, {25, 28, 14}, {21, 28, 14}, {18, 28, 14}, {14, 28, 14}, {14, 28, 17},
    {14, 28, 21}, {14, 28, 24}, {14, 28, 28}, {14, 25, 28}, {14, 21, 28}, {14, 18, 28},
    // 152-175: dark, pale (high 28, low 20)
    {20, 20, 28}, {22, 20, 28}, {24, 20, 28}, {26, 20, 28}, {28, 20, 28}, {28, 20, 26},
    {28, 20, 24}, {28, 20, 22}, {28, 20, 20}, {28, 22, 20}, {28, 24, 20}, {28, 26, 20},
    {28, 28, 20}, {26, 28, 20}, {24, 28, 20}, {22, 28, 20}, {20, 28, 20}, {20, 28, 22},
    {20, 28, 24}, {20, 28, 26}, {20, 28, 28}, {20, 26, 28}, {20, 24, 28}, {20, 22, 28},
    // 176-199: dim (high 16, low 0)
    {0, 0, 16}, {4, 0, 16}, {8, 0, 16}, {12, 0, 16}, {16, 0, 16}, {16, 0, 12},
    {16, 0, 8}, {16, 0, 4}, {16, 0, 0}, {16, 4, 0}, {16, 8, 0}, {16, 12, 0},
    {16, 16, 0}, {12, 16, 0}, {8, 16, 0}, {4, 16, 0}, {0, 16, 0}, {0, 16, 4},
    {0, 16, 8}, {0, 16, 12}, {0, 16, 16}, {0, 12, 16}, {0, 8, 16}, {0, 4, 16},
    // 200-223: dim, less saturated (high 16, low 8)
    {8, 8, 16}, {10, 8, 16}, {12, 8, 16}, {14, 8, 16}, {16, 8, 16}, {16, 8, 14},
    {16, 8, 12}, {16, 8, 10}, {16, 8, 8}, {16, 10, 8}, {16, 12, 8}, {16, 14, 8},
    {16, 16, 8}, {14, 16, 8}, {12, 16, 8}, {10, 16, 8}, {8, 16, 8}, {8, 16, 10},
    {8, 16, 12}, {8, 16, 14}, {8, 16, 16}, {8, 14, 16}, {8, 12, 16}, {8, 10, 16},
    // 224-247: dim, pale (high 16, low 11)
    {11, 11, 16}, {12, 11, 16}, {13, 11, 16}, {14, 11, 16}, {16, 11, 16}, {16, 11, 15},
    {16, 11, 14}, {16, 11, 13}, {16, 11, 11}, {16, 12, 11}, {16, 13, 11}, {16, 14, 11},
    {16, 16, 11}, {15, 16, 11}, {14, 16, 11}, {13, 16, 11}, {11, 16, 11}, {11, 16, 12},
    {11, 16, 13}, {11, 16, 14}, {11, 16, 16}, {11, 15, 16}, {11, 14, 16}, {11, 13, 16},
    // 248-255: black
    {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
    {0, 0, 0}, {0, 0, 0},
};
// clang-format on
static_assert(std::size(kRamps) == 256 - kTextColorCount);

constexpr PaletteBlock DefaultPalette() {
  PaletteBlock p{};
  for (int i = 0; i < kTextColorCount; ++i)
    for (int c = 0; c < 3; ++c) p[i * 3 + c] = kTextPaletteDac[i][c];
  for (size_t i = 0; i < std::size(kRamps); ++i)
    for (int c = 0; c < 3; ++c) p[(kTextColorCount + i) * 3 + c] = kRamps[i][c];
  return p;
}
constexpr PaletteBlock kDefaultPalette = DefaultPalette();

}  // namespace

void SetVideoMode(uint8_t mode) {
  Machine& m = M();
  m.vga.mode = mode;
  if (mode == kModeGfx) {
    m.vga.vram.fill(0);
    m.vga.dac.Load(kDefaultPalette.data());
    m.vga.gfx_row = m.vga.gfx_col = 1;
  } else {
    m.vga.mode = kModeText;
    m.text.Fill(1, kTextRows, kNormalAttr);
    m.text.cursor = Cursor{};
  }
  Present();
}

uint8_t CurrentVideoMode() { return M().vga.mode; }
uint8_t* VideoMemory() { return M().vga.vram.data(); }

}  // namespace pc
