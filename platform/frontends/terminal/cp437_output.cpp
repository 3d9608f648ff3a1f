#include "platform/frontends/terminal/cp437_output.h"

#include <array>

#include "platform/cp437.h"

namespace pc::term {
namespace {

// The VGA's pictures for the control codes, each by a printable look-alike:
// arrows by < > ^ v, the box corner and line by the box pieces, the bullet
// by the small bullet, the inverse blocks by the full block.
constexpr std::array<uint8_t, 32> kControlGlyphs = {
    ' ',  'o', 'o',  '*', '*',  '*',  '*',  0xF9,  // blank, faces, suits, bullet
    0xDB, 'o', 0xDB, 'o', 'o',  'd',  'd',  '*',   // inverse bullet, rings, notes, sun
    '>',  '<', 0xB3, '!', 'P',  'S',  0xDC, 0xB3,  // pointers, arrow, pilcrow, section, bar
    '^',  'v', '>',  '<', 0xC0, 0xC4, '^',  'v',   // arrows, right angle, double arrow
};

}  // namespace

uint8_t Cp437OutputByte(uint8_t ch) {
  if (ch < 0x20) return kControlGlyphs[ch];
  if (ch == 0x7F) return '^';  // the house
  return ch;
}

std::string Utf8ToCp437Output(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    char32_t ch = 0;
    int len = DecodeUtf8(utf8, &ch);
    if (len == 0) {  // not UTF-8: as it is
      out += utf8.front();
      utf8.remove_prefix(1);
      continue;
    }
    utf8.remove_prefix(static_cast<size_t>(len));
    if (ch < 0x80) {
      out += static_cast<char>(ch);
      continue;
    }
    std::optional<uint8_t> byte = UnicodeToCp437(ch);
    out += static_cast<char>(byte ? Cp437OutputByte(*byte) : '?');
  }
  return out;
}

}  // namespace pc::term
