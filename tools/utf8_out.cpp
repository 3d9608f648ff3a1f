#include "tools/utf8_out.h"

#include <cstdio>

#include "platform/cp437.h"
#include "platform/vga.h"

namespace art {
namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to
// the ANSI order of SGR 30-37 and 40-47.
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendSgr(std::string& out, uint8_t attr, bool ice_colours) {
  const int fg = attr & 15;
  const bool blink = attr & 0x80;
  const int bg = ice_colours ? (attr >> 4) & 15 : (attr >> 4) & 7;
  const uint8_t* f = pc::kTextPaletteRgb[fg];
  const uint8_t* b = pc::kTextPaletteRgb[bg];
  char text[128];
  std::snprintf(text, sizeof text, "\x1B[0;%s%d;%d%s;22%s;38:2::%d:%d:%d;48:2::%d:%d:%dm",
                fg >= 8 ? "1;" : "", 30 + kPcToAnsi[fg & 7], 40 + kPcToAnsi[bg & 7],
                blink ? ";5" : "", blink && ice_colours ? ";25" : "", f[0], f[1], f[2], b[0], b[1],
                b[2]);
  out += text;
}

}  // namespace

std::string Utf8Picture(const Canvas& canvas, int rows, bool ice_colours) {
  std::string out;
  const bool wraps = canvas.columns() >= pc::kTextCols;
  for (int r = 1; r <= rows; ++r) {
    int attr = -1;
    for (int c = 1; c <= canvas.columns(); ++c) {
      const pc::Cell& cell = canvas.At(r, c);
      if (cell.attr != attr) {
        AppendSgr(out, cell.attr, ice_colours);
        attr = cell.attr;
      }
      // NUL is a blank on the VGA; a terminal would show nothing at all.
      pc::AppendUtf8(out, cell.ch == 0 ? U' ' : pc::Cp437ToUnicode(cell.ch));
    }
    out += wraps ? "\x1B[0m\x1B"
                   "E"
                 : "\x1B[0m\r\n";
  }
  return out;
}

}  // namespace art
