// How the 16 VGA text colours are shown on a host terminal: which colour
// numbers the terminal gets for each, by what the terminal can do.
#pragma once
#include <cstdint>
#include <string>

namespace pc::term {

enum class ColourMode {
  kDirect,   // terminal takes 24-bit colour numbers (0xRRGGBB)
  kPalette,  // 256 colours and the terminal lets us redefine entries: the
             // nearest cube entries are set to the exact VGA colours
  kCube,     // 256 colours, fixed: nearest entries 16-255
  kAnsi16,   // the 16 standard colours
  kAnsi8,    // 8 standard colours, bright foregrounds through bold
  kMono,     // no colour at all
};

// Picks the mode from what terminfo says.
ColourMode ChooseColourMode(bool has_colors, int colors, bool rgb_flag, bool can_change);

// The xterm 256-colour table's colour for an index 16-255 (6x6x6 cube, then
// the 24-step grey ramp).
void Xterm256Rgb(int index, uint8_t rgb[3]);
// The entry of 16-255 nearest to the colour (squared distance in RGB).
// Entries 0-15 are never chosen: terminal themes redefine them.
int NearestXterm256(const uint8_t rgb[3]);
// NearestXterm256 of VGA text colour 0-15, precomputed.
int VgaToXterm256(int vga);
// The standard ANSI colour number 0-7 for the low three bits of a VGA
// colour (VGA counts blue, green, red; ANSI red, green, blue).
int VgaToAnsi(int vga);

// An SGR sequence that selects the attribute's colours outright, for text
// written outside curses (the rows left on the terminal at the end).
std::string Sgr(ColourMode mode, uint8_t attr);

}  // namespace pc::term
