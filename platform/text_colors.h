// The sixteen colours of text mode by name, in the PC's numbering (an
// attribute's foreground 0-15, its background 0-7), and the one table of
// their red, green and blue. The DAC's 6-bit values are the table; the
// 8-bit form the screens show (kTextPaletteRgb, vga.h) is computed from it.
#pragma once
#include <cstdint>

#include "platform/text_screen.h"

namespace pc {

enum class TextColor : uint8_t {
  kBlack,
  kBlue,
  kGreen,
  kCyan,
  kRed,
  kMagenta,
  kBrown,
  kLightGrey,
  kDarkGrey,
  kLightBlue,
  kLightGreen,
  kLightCyan,
  kLightRed,
  kLightMagenta,
  kYellow,
  kWhite,
};
constexpr int kTextColorCount = 16;

// The VGA's default DAC values for the sixteen: each component 0, 21, 42 or
// 63 (a third, two thirds, all), the light colours a third brighter; brown
// is dark yellow with green at 21 instead of 42.
// clang-format off
inline constexpr uint8_t kTextPaletteDac[kTextColorCount][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
    {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};
// clang-format on

constexpr uint8_t MakeAttr(TextColor fg, TextColor bg) {
  return MakeAttr(static_cast<int>(fg), static_cast<int>(bg));
}
constexpr TextColor AttrBgColor(uint8_t attr) { return static_cast<TextColor>(AttrBg(attr)); }

}  // namespace pc
