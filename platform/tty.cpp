#include "platform/tty.h"

#include <cstring>

#include "platform/machine.h"
#include "platform/vga_font.h"

namespace pc {
namespace {

constexpr int kGfxCols = kGfxWidth / 8;
constexpr int kGfxRows = kGfxHeight / 8;

void GfxGlyph(int row, int col, uint8_t ch, uint8_t colour) {
  uint8_t* vram = VideoMemory();
  for (int y = 0; y < 8; ++y) {
    uint8_t bits = kFont8x8[ch][y];
    uint8_t* p = vram + ((row - 1) * 8 + y) * kGfxWidth + (col - 1) * 8;
    for (int x = 0; x < 8; ++x) p[x] = (bits & (0x80 >> x)) ? colour : 0;
  }
}

void GfxLineFeed(Vga& v) {
  if (v.gfx_row < kGfxRows) {
    ++v.gfx_row;
    return;
  }
  std::memmove(v.vram.data(), v.vram.data() + 8 * kGfxWidth, (kGfxHeight - 8) * kGfxWidth);
  std::memset(v.vram.data() + (kGfxHeight - 8) * kGfxWidth, 0, 8 * kGfxWidth);
}

void GfxWrite(std::string_view bytes, uint8_t attr) {
  Machine& m = M();
  Vga& v = m.vga;
  for (char c : bytes) {
    uint8_t b = static_cast<uint8_t>(c);
    m.gfx_transcript += c;
    switch (b) {
      case '\r': v.gfx_col = 1; break;
      case '\n': GfxLineFeed(v); break;
      case '\b': v.gfx_col = v.gfx_col > 1 ? v.gfx_col - 1 : 1; break;
      case '\a': Bell(); break;
      default:
        GfxGlyph(v.gfx_row, v.gfx_col, b, AttrFg(attr));
        if (++v.gfx_col > kGfxCols) {
          v.gfx_col = 1;
          GfxLineFeed(v);
        }
    }
  }
}

}  // namespace

void TtyWrite(std::string_view bytes, uint8_t attr, int scroll_bottom) {
  Machine& m = M();
  if (m.vga.mode == kModeGfx) {
    GfxWrite(bytes, attr);
    return;
  }
  TextScreen& t = m.text;
  Cursor& cur = t.cursor;
  auto line_feed = [&] {
    if (cur.row >= scroll_bottom)
      t.ScrollUp(1, scroll_bottom, attr);
    else
      ++cur.row;
  };
  for (char c : bytes) {
    uint8_t b = static_cast<uint8_t>(c);
    switch (b) {
      case '\r': cur.col = 1; break;
      case '\n': line_feed(); break;
      case '\b': cur.col = cur.col > 1 ? cur.col - 1 : 1; break;
      case '\a': Bell(); break;
      default:
        t.Put(cur.row, cur.col, b, attr);
        if (++cur.col > kTextCols) {
          cur.col = 1;
          line_feed();
        }
    }
  }
}

}  // namespace pc
