/*
 * Turns text attributes into colour sequences a terminal understands. ChooseColourMode picks the
 * richest mode the terminal offers, and Sgr writes an attribute in that mode; the indexed modes
 * look colours up in a table of nearest matches.
 */
#include "platform/frontends/terminal/colour_map.h"

#include <array>

#include "platform/text_screen.h"
#include "platform/vga.h"

namespace pc::term {
namespace {

constexpr uint8_t kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

int Dist2(const uint8_t a[3], const uint8_t b[3]) {
  int d = 0;
  for (int i = 0; i < 3; ++i) d += (a[i] - b[i]) * (a[i] - b[i]);
  return d;
}

// Filled on first use, since each entry takes a search through 240 colours.
const std::array<int, 16>& XtermTable() {
  static const std::array<int, 16> table = [] {
    std::array<int, 16> t{};
    for (int v = 0; v < 16; ++v) t[v] = NearestXterm256(kTextPaletteRgb[v]);
    return t;
  }();
  return table;
}

}  // namespace

ColourMode ChooseColourMode(bool has_colors, int colors, bool rgb_flag, bool can_change) {
  if (!has_colors || colors < 8) return ColourMode::kMono;
  if (rgb_flag || colors >= (1 << 24)) return ColourMode::kDirect;
  if (colors >= 256) return can_change ? ColourMode::kPalette : ColourMode::kCube;
  if (colors >= 16) return ColourMode::kAnsi16;
  return ColourMode::kAnsi8;
}

void Xterm256Rgb(int index, uint8_t rgb[3]) {
  if (index >= 232) {
    rgb[0] = rgb[1] = rgb[2] = static_cast<uint8_t>(8 + 10 * (index - 232));
    return;
  }
  int i = index - 16;
  // Index 196 gives i = 180, so levels 5, 0, 0: pure red.
  rgb[0] = kCubeLevels[i / 36];
  rgb[1] = kCubeLevels[(i / 6) % 6];
  rgb[2] = kCubeLevels[i % 6];
}

int NearestXterm256(const uint8_t rgb[3]) {
  // Starts at 16 because terminals let users redefine the first sixteen colours. On a tie the
  // lower index stays.
  int best = 16, best_d = 1 << 30;
  for (int i = 16; i < 256; ++i) {
    uint8_t c[3];
    Xterm256Rgb(i, c);
    int d = Dist2(rgb, c);
    if (d < best_d) best = i, best_d = d;
  }
  return best;
}

int VgaToXterm256(int vga) { return XtermTable()[vga & 15]; }

int VgaToAnsi(int vga) {
  // VGA has blue in bit 0 and red in bit 2, ANSI the reverse: 1 becomes 4, 3 becomes 6.
  static constexpr int kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kMap[vga & 7];
}

std::string Sgr(ColourMode mode, uint8_t attr) {
  int fg = AttrFg(attr), bg = AttrBg(attr);
  // The leading 0 resets everything, so bold or reverse from the previous attribute cannot linger.
  std::string s = "\x1b[0";
  auto add = [&s](int n) { s += ';' + std::to_string(n); };
  switch (mode) {
    case ColourMode::kDirect:
      for (int which : {38, 48}) {
        const uint8_t* c = kTextPaletteRgb[which == 38 ? fg : bg];
        add(which), add(2), add(c[0]), add(c[1]), add(c[2]);
      }
      break;
    case ColourMode::kPalette:
    case ColourMode::kCube:
      add(38), add(5), add(VgaToXterm256(fg));
      add(48), add(5), add(VgaToXterm256(bg));
      break;
    case ColourMode::kAnsi16:
      add(fg >= 8 ? 90 + VgaToAnsi(fg) : 30 + VgaToAnsi(fg));
      add(40 + VgaToAnsi(bg));
      break;
    case ColourMode::kAnsi8:
      // Eight colours have no bright half, so bold stands in for it.
      if (fg >= 8) add(1);
      add(30 + VgaToAnsi(fg));
      add(40 + VgaToAnsi(bg));
      break;
    case ColourMode::kMono:
      if (fg >= 8) add(1);
      if (bg != 0) add(7);
      break;
  }
  return s + 'm';
}

}  // namespace pc::term
