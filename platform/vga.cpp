#include "platform/vga.h"

#include <cstring>

#include "platform/machine.h"

namespace pc {

const uint8_t kTextPaletteRgb[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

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

void Dac::Load(const uint8_t* rgb768) {
  for (int i = 0; i < 768; ++i) rgb_[i] = rgb768[i] & 63;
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

// The BIOS's mode 13h palette, in shape: the 16 text colours, a grey ramp,
// then hue circles of falling brightness and saturation.
void LoadBiosPalette(Dac& dac) {
  uint8_t rgb[768] = {};
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = kTextPaletteRgb[i][c] >> 2;
  for (int i = 0; i < 16; ++i) rgb[(16 + i) * 3] = rgb[(16 + i) * 3 + 1] = rgb[(16 + i) * 3 + 2] = static_cast<uint8_t>(i * 63 / 15);
  const int levels[9][2] = {{63, 0}, {63, 31}, {63, 45}, {28, 0}, {28, 14}, {28, 20}, {16, 0}, {16, 8}, {16, 11}};
  int n = 32;
  for (auto& lv : levels) {
    int hi = lv[0], lo = lv[1];
    for (int h = 0; h < 24 && n < 248; ++h, ++n) {
      int seg = h / 4, pos = h % 4;
      int up = lo + (hi - lo) * pos / 4, down = hi - (hi - lo) * pos / 4;
      int r = 0, g = 0, b = 0;
      switch (seg) {
        case 0: r = up, g = lo, b = hi; break;
        case 1: r = hi, g = lo, b = down; break;
        case 2: r = hi, g = up, b = lo; break;
        case 3: r = down, g = hi, b = lo; break;
        case 4: r = lo, g = hi, b = up; break;
        default: r = lo, g = down, b = hi; break;
      }
      rgb[n * 3] = static_cast<uint8_t>(r), rgb[n * 3 + 1] = static_cast<uint8_t>(g), rgb[n * 3 + 2] = static_cast<uint8_t>(b);
    }
  }
  dac.Load(rgb);
}

}  // namespace

void SetVideoMode(uint8_t mode) {
  Machine& m = M();
  m.vga.mode = mode;
  if (mode == kModeGfx) {
    m.vga.vram.fill(0);
    LoadBiosPalette(m.vga.dac);
    m.vga.gfx_row = m.vga.gfx_col = 1;
  } else {
    m.vga.mode = kModeText;
    m.text.Fill(1, kTextRows, kNormalAttr);
    m.text.cursor = Cursor{};
  }
  ++m.video_generation;
  Present();
}

uint8_t CurrentVideoMode() { return M().vga.mode; }
uint8_t* VideoMemory() { return M().vga.vram.data(); }

}  // namespace pc
