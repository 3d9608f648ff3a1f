#include "platform/frontends/web/web_frontend.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/exit_chain.h"
#include "platform/exit_text.h"
#include "platform/frontends/web/web_keys.h"
#include "platform/render.h"
#include "platform/screen_damage.h"
#include "platform/text_colors.h"

// The page's side (web/zenth.js keeps these on Module.zw).
// clang-format off
// The next queued event: type, modifiers and typed character to out[0..2],
// the key's KeyboardEvent.code to code (size bytes with its NUL).
EM_JS(int, zw_poll, (int32_t* out, char* code, int size), {
  const q = Module.zw.events;
  if (q.length === 0) return 0;
  const e = q.shift();
  HEAP32[out >> 2] = e.type;
  HEAP32[(out >> 2) + 1] = e.mods | 0;
  HEAP32[(out >> 2) + 2] = e.ch | 0;
  stringToUTF8(e.code || "", code, size);
  return 1;
});
// Resolves at the first queued event or after ms (never, for ms < 0); a
// wait of 0 just lets the browser run what is due.
EM_ASYNC_JS(void, zw_wait, (int ms), {
  await Module.zw.wait(ms);
});
// Resolves at the page's next animation frame, after it has drawn what
// was presented: the retrace waits resume there.
EM_ASYNC_JS(void, zw_wait_frame, (), {
  await Module.zw.waitFrame();
});
// A new picture is there to show (zw_render or zw_indexed draws it).
EM_JS(void, zw_frame, (), { Module.zw.frame(); });
EM_JS(void, zw_bell, (), { Module.zw.bell(); });
EM_JS(void, zw_exit, (int code, const char* text), {
  Module.zw.exit(code, UTF8ToString(text));
});
// clang-format on

namespace pc {
namespace {

// A program that polls without waiting still lets the page run this often.
constexpr double kYieldMs = 50;
// The VGA's retrace period; a program that fell further behind its ticks
// than this (the page was hidden, the machine busy) starts a new schedule.
constexpr double kRetraceMs = 1000.0 / kRetracesPerSecond;
constexpr double kCatchUpMs = 100;

// xrgb (0x00RRGGBB) to the bytes R, G, B, A of the page's ImageData.
inline uint32_t ToRgba(uint32_t xrgb) {
  return 0xFF000000u | (xrgb & 0xFF) << 16 | (xrgb & 0xFF00) | (xrgb >> 16 & 0xFF);
}

// R, G, B bytes as the rasteriser's xrgb.
constexpr uint32_t XrgbOf(const uint8_t* c) {
  return static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 | c[2];
}

class WebFrontend;
WebFrontend* g_frontend = nullptr;

class WebFrontend : public Frontend {
 public:
  WebFrontend() {
    Machine& m = M();
    if (!m.on_quit) m.on_quit = [](int) { Halt(0); };
    g_frontend = this;
  }
  ~WebFrontend() override { g_frontend = nullptr; }

  void Present() override;
  void Pump(int timeout_ms) override;
  void Bell() override { zw_bell(); }
  // The browser's timers wait a millisecond at least, four when nested.
  bool FineTimers() const override { return false; }
  bool WaitRetrace() override;
  void Shutdown() override;

  // The screen last presented, RGBA at its native size, with the cursor
  // as shown or without it (the picture F12 saves).
  const uint8_t* Render(bool cursor, int& width, int& height);
  // The same as colour numbers with their palette, for the page's WebGL
  // drawing: what changed since the last call (zw_indexed says how).
  void Indexed(int32_t out[8]);
  // The text screen as shown, as UTF-8 lines (zw_text).
  const char* Text();

 private:
  bool Drain();
  double NextBlink(double now) const;

  bool shut_down_ = false;
  double last_yield_ = 0;
  // The tick of the retrace the program last waited for (ms, page clock).
  double last_tick_ = -1;
  // The screen as last presented: the page draws it at its next animation
  // frame, however many presents came between two.
  DamageTracker shown_;
  std::vector<uint32_t> frame_;
  Keyboard keyboard_;

  // The indexed picture as the page last took it: colour numbers, the
  // 256 colours as R, G, B, and the text rows presented since (all of
  // them after a change of mode).
  bool indexed_gfx_ = false;
  bool indexed_valid_ = false;
  std::vector<uint8_t> indices_;
  std::vector<uint32_t> text_xrgb_;
  uint8_t palette_[256 * 3] = {};
  int text_top_ = 1, text_bottom_ = 0;  // rows to redraw; none when top > bottom
  std::string text_;
};

void WebFrontend::Present() {
  if (shut_down_) return;
  const Damage& d = shown_.Look(M(), CursorLit(emscripten_get_now()));
  if (!d.any()) return;
  if (d.all() || d.gfx()) {
    text_top_ = 1, text_bottom_ = kTextRows;
  } else {
    for (const CellRange& r : d.CellBoxes(true)) {
      text_top_ = std::min(text_top_, r.top);
      text_bottom_ = std::max(text_bottom_, r.bottom);
    }
  }
  shown_.Record();
  zw_frame();
}

// Ticks keep their own schedule: each wait is for the tick after the one
// the program had last, and a tick already past returns at once, so the
// frames due since the last animation frame all run in it, 70 a second
// whatever the display's rate.
bool WebFrontend::WaitRetrace() {
  if (shut_down_) return true;
  const double now = emscripten_get_now();
  double tick = last_tick_ + kRetraceMs;
  if (last_tick_ < 0 || tick < now - kCatchUpMs || tick > now + kRetraceMs)
    tick = (std::floor(now / kRetraceMs) + 1) * kRetraceMs;
  last_tick_ = tick;
  while (emscripten_get_now() < tick) {
    zw_wait_frame();
    last_yield_ = emscripten_get_now();
    Drain();
    if (shut_down_ || M().quit_signal != 0) break;
  }
  return true;
}

void WebFrontend::Indexed(int32_t out[8]) {
  const bool gfx = shown_.valid() && shown_.shown_gfx();
  const int width = gfx ? kGfxWidth : kTextCols * static_cast<int>(CellWidth::kNine);
  const int height = gfx ? kGfxHeight : kTextRows * kCellHeight;
  const size_t size = static_cast<size_t>(width) * height;
  const bool fresh = !indexed_valid_ || gfx != indexed_gfx_;
  indexed_valid_ = true;
  indexed_gfx_ = gfx;
  if (indices_.size() != size) indices_.assign(size, 0);
  int top = fresh ? 0 : height, bottom = fresh ? height : 0;  // changed pixel rows
  uint8_t palette[256 * 3] = {};
  if (gfx) {
    const uint8_t* vram = shown_.shown_vram();
    for (int y = 0; y < height; ++y) {
      uint8_t* row = indices_.data() + static_cast<size_t>(y) * width;
      if (!fresh && std::memcmp(row, vram + y * width, width) == 0) continue;
      std::memcpy(row, vram + y * width, width);
      top = std::min(top, y);
      bottom = y + 1;
    }
    const auto& dac = shown_.shown_dac().rgb();
    for (int i = 0; i < 256 * 3; ++i) palette[i] = Dac6To8(dac[i]);
  } else {
    for (int i = 0; i < kTextColorCount; ++i)
      for (int c = 0; c < 3; ++c) palette[i * 3 + c] = kTextPaletteRgb[i][c];
    if (fresh) text_top_ = 1, text_bottom_ = kTextRows;
    if (text_top_ <= text_bottom_) {
      text_xrgb_.resize(size);
      const CellRange rows{text_top_, 1, text_bottom_, kTextCols};
      DrawTextCells(shown_.shown_text(), CellWidth::kNine, shown_.shown_lit(), rows,
                    text_xrgb_.data(), width);
      uint32_t colours[kTextColorCount];
      for (int i = 0; i < kTextColorCount; ++i) colours[i] = XrgbOf(kTextPaletteRgb[i]);
      const size_t first = static_cast<size_t>(text_top_ - 1) * kCellHeight * width;
      const size_t end = static_cast<size_t>(text_bottom_) * kCellHeight * width;
      uint8_t last = 0;
      for (size_t i = first; i < end; ++i) {
        const uint32_t p = text_xrgb_[i];
        if (colours[last] != p)
          for (uint8_t c = 0; c < kTextColorCount; ++c)
            if (colours[c] == p) last = c;
        indices_[i] = last;
      }
      top = std::min(top, (text_top_ - 1) * kCellHeight);
      bottom = std::max(bottom, text_bottom_ * kCellHeight);
    }
  }
  text_top_ = 1, text_bottom_ = 0;
  const bool palette_changed = fresh || std::memcmp(palette, palette_, sizeof palette) != 0;
  std::memcpy(palette_, palette, sizeof palette);
  out[0] = width;
  out[1] = height;
  out[2] = static_cast<int32_t>(reinterpret_cast<uintptr_t>(indices_.data()));
  out[3] = static_cast<int32_t>(reinterpret_cast<uintptr_t>(palette_));
  out[4] = top < bottom ? top : 0;
  out[5] = top < bottom ? bottom : 0;
  out[6] = palette_changed ? 1 : 0;
  out[7] = fresh ? 1 : 0;
}

// Letters, digits, punctuation and the accented letters as text; the
// blocks, lines and shades the pictures are drawn with as blanks, and runs
// of blanks as one: what a screen reader should read of the screen.
const char* WebFrontend::Text() {
  text_.clear();
  if (!shown_.valid() || shown_.shown_gfx()) return text_.c_str();
  const TextScreen& t = shown_.shown_text();
  for (int row = 1; row <= kTextRows; ++row) {
    std::string line;
    bool blank = true;
    for (int col = 1; col <= kTextCols; ++col) {
      const uint8_t ch = t.At(row, col).ch;
      const bool word = (ch > 0x20 && ch < 0x7F) || (ch >= 0x80 && ch <= 0xA8) || ch == 0xAD;
      if (!word) {
        blank = true;
        continue;
      }
      if (blank && !line.empty()) line += ' ';
      blank = false;
      AppendUtf8(line, Cp437ToUnicode(ch));
    }
    text_ += line;
    text_ += '\n';
  }
  return text_.c_str();
}

const uint8_t* WebFrontend::Render(bool cursor, int& width, int& height) {
  const bool gfx = shown_.valid() && shown_.shown_gfx();
  width = gfx ? kGfxWidth : kTextCols * static_cast<int>(CellWidth::kNine);
  height = gfx ? kGfxHeight : kTextRows * kCellHeight;
  frame_.resize(static_cast<size_t>(width) * height);
  if (gfx) {
    DrawGfxScreen(shown_.shown_vram(), shown_.shown_dac(), frame_.data(), width);
  } else {
    DrawTextScreen(shown_.shown_text(), CellWidth::kNine, cursor && shown_.shown_lit(),
                   frame_.data(), width);
  }
  for (uint32_t& p : frame_) p = ToRgba(p);
  return reinterpret_cast<const uint8_t*>(frame_.data());
}

double WebFrontend::NextBlink(double now) const {
  const Machine& m = M();
  if (m.vga.mode == kModeGfx || !m.text.cursor.visible) return -1;
  return NextCursorBlink(now);
}

bool WebFrontend::Drain() {
  bool got = false;
  int32_t fields[3];
  char code[32];
  while (!shut_down_ && zw_poll(fields, code, sizeof code)) {
    const WebKeyEvent e{fields[0], fields[1], static_cast<char32_t>(fields[2]), WebKeyFor(code)};
    if (!FeedKeyboard(keyboard_, e)) Bell();
    got = true;
  }
  return got;
}

void WebFrontend::Pump(int timeout_ms) {
  if (shut_down_) return;
  // A program about to end gets what is pending, without a wait.
  if (M().quit_signal != 0) timeout_ms = 0;
  const double start = emscripten_get_now();
  if (Drain() || timeout_ms == 0) {
    if (start - last_yield_ >= kYieldMs) {
      zw_wait(0);
      last_yield_ = emscripten_get_now();
      Drain();
    }
    return;
  }
  const double deadline = timeout_ms < 0 ? -1 : start + timeout_ms;
  for (;;) {
    const double now = emscripten_get_now();
    double wake = NextBlink(now);
    if (deadline >= 0 && (wake < 0 || deadline < wake)) wake = deadline;
    zw_wait(wake < 0 ? -1 : static_cast<int>(wake - now + 0.999));
    last_yield_ = emscripten_get_now();
    const bool got = Drain();
    if (shut_down_) return;
    Present();
    if (got || (deadline >= 0 && last_yield_ >= deadline) || M().quit_signal != 0) return;
  }
}

void WebFrontend::Shutdown() {
  if (shut_down_) return;
  Present();
  shut_down_ = true;
  zw_exit(g_exit_code, ExitText(M()).c_str());
}

}  // namespace

FrontendResult MakeWebFrontend(const std::string&) { return std::make_unique<WebFrontend>(); }

}  // namespace pc

// For the page: the screen as last presented, RGBA at its native size,
// whose width and height zw_width/zw_height give then; with the cursor as
// shown (a frame of the canvas) or without (the picture F12 saves). Null
// when no program runs.
namespace {
int g_width = 0, g_height = 0;
}
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* zw_render(int cursor) {
  if (!pc::g_frontend) return nullptr;
  return pc::g_frontend->Render(cursor != 0, g_width, g_height);
}
extern "C" EMSCRIPTEN_KEEPALIVE int zw_width() { return g_width; }
extern "C" EMSCRIPTEN_KEEPALIVE int zw_height() { return g_height; }
// The screen as last presented for the page's WebGL drawing, as eight
// numbers: width, height, the address of its colour numbers (a byte a
// pixel) and of its 256 colours (R, G, B bytes), the first and one past
// the last pixel row that changed since the last call (0, 0: none),
// whether the colours changed, and whether everything is new (the first
// call, a new mode). Null when no program runs.
namespace {
int32_t g_indexed[8];
}
extern "C" EMSCRIPTEN_KEEPALIVE const int32_t* zw_indexed() {
  if (!pc::g_frontend) return nullptr;
  pc::g_frontend->Indexed(g_indexed);
  return g_indexed;
}
// The text screen as shown, as 25 lines of UTF-8 (the words on it; the
// pictures' blocks as blanks); empty in graphics mode.
extern "C" EMSCRIPTEN_KEEPALIVE const char* zw_text() {
  return pc::g_frontend ? pc::g_frontend->Text() : "";
}
