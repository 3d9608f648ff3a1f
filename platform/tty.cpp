#include "platform/tty.h"

#include <cstring>

#include "platform/machine.h"
#include "platform/screen_writer.h"
#include "platform/vga_font.h"

namespace pc {
namespace {

// Mode 13h as a grid of 40 x 25 cells of the 8 x 8 font, drawn in the
// attribute's foreground on black; the cursor is the VGA's teletype cursor.
struct GlyphGrid {
  static constexpr int kRows = kGfxHeight / 8;
  static constexpr int kCols = kGfxWidth / 8;
  Vga* vga;

  int& Row() const { return vga->gfx_row; }
  int& Col() const { return vga->gfx_col; }
  void Put(int row, int col, const uint8_t* glyphs, int n, uint8_t attr) const {
    const uint8_t colour = static_cast<uint8_t>(AttrFg(attr));
    for (int i = 0; i < n; ++i)
      for (int y = 0; y < 8; ++y) {
        const uint8_t bits = kFont8x8[glyphs[i]][y];
        uint8_t* p = vga->vram.data() + ((row - 1) * 8 + y) * kGfxWidth + (col - 1 + i) * 8;
        for (int x = 0; x < 8; ++x) p[x] = (bits & (0x80 >> x)) ? colour : 0;
      }
  }
  void ScrollUp(int bottom, uint8_t) const {
    uint8_t* vram = vga->vram.data();
    const int row_bytes = 8 * kGfxWidth;
    std::memmove(vram, vram + row_bytes, static_cast<size_t>(bottom - 1) * row_bytes);
    std::memset(vram + (bottom - 1) * row_bytes, 0, row_bytes);
  }
  void Clear(uint8_t) const { vga->vram.fill(0); }
};

// CR, LF, BS and BEL are the teletype's controls; every other byte a glyph.
template <class Grid>
void Teletype(ScreenWriter<Grid>& out, std::string_view bytes) {
  for (char c : bytes) {
    switch (const auto b = static_cast<uint8_t>(c)) {
      case '\r': out.CarriageReturn(); break;
      case '\n': out.LineFeed(); break;
      case '\b': out.Backspace(); break;
      case '\a': Bell(); break;
      default: out.Glyph(b);
    }
  }
}

}  // namespace

void TtyWrite(std::string_view bytes, uint8_t attr, int scroll_bottom) {
  Machine& m = M();
  if (m.vga.mode == kModeGfx) {
    // The teletype of mode 13h scrolls the whole screen.
    ScreenWriter<GlyphGrid> out(GlyphGrid{&m.vga}, attr);
    m.gfx_transcript.append(bytes);
    Teletype(out, bytes);
    return;
  }
  TextWriter out(TextGrid{&m.text}, attr, scroll_bottom);
  Teletype(out, bytes);
}

}  // namespace pc
