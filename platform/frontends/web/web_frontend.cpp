#include "platform/frontends/web/web_frontend.h"

#include <emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/exit_chain.h"
#include "platform/exit_text.h"
#include "platform/frontends/web/web_keys.h"
#include "platform/render.h"
#include "platform/screen_damage.h"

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
// A new picture is there to show (zw_render draws it).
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

// xrgb (0x00RRGGBB) to the bytes R, G, B, A of the page's ImageData.
inline uint32_t ToRgba(uint32_t xrgb) {
  return 0xFF000000u | (xrgb & 0xFF) << 16 | (xrgb & 0xFF00) | (xrgb >> 16 & 0xFF);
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
  void Shutdown() override;

  // The screen last presented, RGBA at its native size, with the cursor
  // as shown or without it (the picture F12 saves).
  const uint8_t* Render(bool cursor, int& width, int& height);

 private:
  bool Drain();
  double NextBlink(double now) const;

  bool shut_down_ = false;
  double last_yield_ = 0;
  // The screen as last presented: the page draws it at its next animation
  // frame, however many presents came between two.
  DamageTracker shown_;
  std::vector<uint32_t> frame_;
  Keyboard keyboard_;
};

void WebFrontend::Present() {
  if (shut_down_) return;
  if (!shown_.Look(M(), CursorLit(emscripten_get_now())).any()) return;
  shown_.Record();
  zw_frame();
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
