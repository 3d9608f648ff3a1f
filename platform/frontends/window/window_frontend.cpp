#include "platform/frontends/window/window_frontend.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "platform/cp437.h"
#include "platform/exit_chain.h"
#include "platform/exit_text.h"
#include "platform/frontends/window/keymap.h"
#include "platform/frontends/window/window.h"
#include "platform/frontends/window/x11_errors.h"
#include "platform/png.h"
#include "platform/render.h"

namespace pc {
namespace {

constexpr int kTextWidth = kTextCols * static_cast<int>(CellWidth::kNine);
constexpr int kTextHeight = kTextRows * kCellHeight;
// Three times 320 x 240: the 4:3 picture of mode 13h at a whole scale.
constexpr int kDefaultWidth = 960;
constexpr int kDefaultHeight = 720;

keymap::Mods ModsOf(Uint16 mod) {
  keymap::Mods m;
  m.shift = mod & KMOD_SHIFT;
  m.ctrl = mod & KMOD_CTRL;
  m.alt = mod & KMOD_ALT;
  m.caps = mod & KMOD_CAPS;
  m.num = mod & KMOD_NUM;
  return m;
}

int KeypadDigit(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_KP_0: return 0;
    case SDL_SCANCODE_KP_1: return 1;
    case SDL_SCANCODE_KP_2: return 2;
    case SDL_SCANCODE_KP_3: return 3;
    case SDL_SCANCODE_KP_4: return 4;
    case SDL_SCANCODE_KP_5: return 5;
    case SDL_SCANCODE_KP_6: return 6;
    case SDL_SCANCODE_KP_7: return 7;
    case SDL_SCANCODE_KP_8: return 8;
    case SDL_SCANCODE_KP_9: return 9;
    default: return -1;
  }
}

// Decodes UTF-8; a malformed byte becomes U+FFFD.
std::u32string DecodeUtf8(const char* s) {
  std::u32string out;
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  while (*p) {
    char32_t c = *p;
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0) {
      out += U'\uFFFD';
      ++p;
      continue;
    }
    if (extra > 0) c &= 0x3F >> extra;
    ++p;
    bool ok = true;
    for (int i = 0; i < extra; ++i, ++p) {
      if ((*p & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = c << 6 | (*p & 0x3F);
    }
    out += ok ? c : U'\uFFFD';
  }
  return out;
}

// SIGHUP (the terminal the program was started from went away) ends the
// program like a closed window; SDL itself turns only SIGINT and SIGTERM
// into its quit event.
volatile std::sig_atomic_t g_hangup = 0;
void OnHangup(int) { g_hangup = 1; }

// True for a GL renderer that Mesa runs on the CPU.
bool SoftwareGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!get_string || !SDL_GL_GetCurrentContext()) return false;
  const auto* name = reinterpret_cast<const char*>(get_string(0x1F01));  // GL_RENDERER
  return name && (std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe") || std::strstr(name, "Software"));
}

}  // namespace

WindowFrontend::WindowFrontend(const std::string& title) {
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  InstallX11ErrorFilter();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    RemoveX11ErrorFilter();
    throw std::runtime_error(SDL_GetError());
  }
  int w = kDefaultWidth, h = kDefaultHeight;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    while (w > usable.w || h > usable.h) w -= 4, h -= 3;
    if (w < 320) w = 320, h = 240;
  }
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  const auto pos = SDL_WINDOWPOS_CENTERED;
  window_ = SDL_CreateWindow(title.c_str(), pos, pos, w, h, flags);
  if (window_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  // The picture is scaled on the CPU already, so the renderer only copies
  // it. A GL renderer that draws in software (no graphics card, Xvfb) does
  // that at several times the cost of SDL's plain software renderer.
  if (renderer_ && SoftwareGl(renderer_) && !SDL_getenv("SDL_RENDER_DRIVER")) {
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    renderer_ = nullptr;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    window_ = SDL_CreateWindow(title.c_str(), pos, pos, w, h, flags);
    if (window_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (window_) SDL_ShowWindow(window_);
  if (!renderer_) {
    std::string why = SDL_GetError();
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    RemoveX11ErrorFilter();
    throw std::runtime_error(why);
  }
  SDL_SetWindowMinimumSize(window_, 320, 240);
  SDL_StartTextInput();
  // Only where nobody chose otherwise: under nohup SIGHUP stays ignored.
  struct sigaction now {};
  if (sigaction(SIGHUP, nullptr, &now) == 0 && now.sa_handler == SIG_DFL && !(now.sa_flags & SA_SIGINFO)) {
    struct sigaction sa {};
    sa.sa_handler = OnHangup;
    sigemptyset(&sa.sa_mask);
    g_hangup = 0;
    hangup_handler_ = sigaction(SIGHUP, &sa, &old_hangup_) == 0;
  }
  Machine& m = M();
  if (!m.on_quit) m.on_quit = [](int) { Halt(0); };
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
}

WindowFrontend::~WindowFrontend() { Close(); }

void WindowFrontend::Close() {
  if (shut_down_) return;
  shut_down_ = true;
  if (frame_) SDL_DestroyTexture(frame_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  frame_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  RemoveX11ErrorFilter();
  if (hangup_handler_) sigaction(SIGHUP, &old_hangup_, nullptr);
  hangup_handler_ = false;
}

void WindowFrontend::CheckHangup() {
  if (!g_hangup) return;
  g_hangup = 0;
  if (M().quit_signal == 0) M().quit_signal = SIGHUP;
}

void WindowFrontend::Shutdown() {
  if (shut_down_) return;
  Close();
  std::string text = ExitText(M());
  // Nobody may be reading any more (a closed pipe): the text is lost then,
  // but the program still ends with its own exit code, not by SIGPIPE.
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  const bool ignoring = sigaction(SIGPIPE, &ignore, &old) == 0;
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  if (ignoring) sigaction(SIGPIPE, &old, nullptr);
}

uint64_t WindowFrontend::NextTimedRedraw(uint64_t now) const {
  uint64_t next = UINT64_MAX;
  const Machine& m = M();
  if (m.vga.mode != kModeGfx && m.text.cursor.visible) next = (now / kBlinkMs + 1) * kBlinkMs;
  if (shown_flash_) next = std::min<uint64_t>(next, flash_until_);
  return next;
}

bool WindowFrontend::TimedRedrawDue(uint64_t now) const {
  const Machine& m = M();
  if (shown_flash_ && now >= flash_until_) return true;
  return m.vga.mode != kModeGfx && m.text.cursor.visible && BlinkOn(now) != shown_blink_;
}

void WindowFrontend::Present() {
  if (shut_down_) return;
  const Machine& m = M();
  const uint64_t now = SDL_GetTicks64();
  const bool gfx = m.vga.mode == kModeGfx;
  const bool blink_on = BlinkOn(now);
  const bool flash = now < flash_until_;
  bool changed = dirty_ || !shown_valid_ || gfx != shown_gfx_ || flash != shown_flash_;
  if (!changed) {
    if (gfx) {
      changed = m.vga.dac.generation() != shown_dac_gen_ ||
                std::memcmp(m.vga.vram.data(), shown_vram_.data(), kGfxBytes) != 0;
    } else {
      changed = m.text.generation != shown_text_gen_ || !(m.text.cursor == shown_cursor_) ||
                (m.text.cursor.visible && blink_on != shown_blink_);
    }
  }
  if (changed) Redraw(gfx, blink_on, flash);
}

void WindowFrontend::Redraw(bool gfx, bool blink_on, bool flash) {
  const Machine& m = M();
  // A blink of the cursor alone changes only the cursor's row of cells.
  const bool blink_only = !gfx && shown_valid_ && !shown_gfx_ && !dirty_ && flash == shown_flash_ &&
                          m.text.generation == shown_text_gen_ && m.text.cursor == shown_cursor_;
  native_w_ = gfx ? kGfxWidth : kTextWidth;
  native_h_ = gfx ? kGfxHeight : kTextHeight;
  native_.resize(static_cast<size_t>(native_w_) * native_h_);
  if (gfx) {
    DrawGfxScreen(m.vga.vram.data(), m.vga.dac, native_.data(), native_w_);
  } else {
    DrawTextScreen(m.text, CellWidth::kNine, blink_on, native_.data(), native_w_);
  }
  int top = 0, bottom = native_h_;
  if (blink_only) top = (m.text.cursor.row - 1) * kCellHeight, bottom = top + kCellHeight;
  shown_valid_ = true;
  shown_gfx_ = gfx;
  shown_flash_ = flash;
  shown_blink_ = blink_on;
  if (gfx) {
    shown_vram_.assign(m.vga.vram.begin(), m.vga.vram.end());
    shown_dac_gen_ = m.vga.dac.generation();
  } else {
    shown_text_gen_ = m.text.generation;
    shown_cursor_ = m.text.cursor;
  }
  dirty_ = false;
  Composite(flash, top, bottom);
  ++redraws_;
}

// Shows the native picture in a 4:3 rectangle in the middle of the window,
// black bars around it. The picture is scaled on the CPU with square sharp
// pixels (SharpScaler) to the rectangle's size, up to kMaxFrameWidth; a
// larger rectangle (full screen on a big display) gets the rest from the
// renderer's smooth scaling. Only native rows top..bottom changed since the
// last call, unless the sizes changed.
void WindowFrontend::Composite(bool flash, int top, int bottom) {
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
  SDL_Rect dst{0, 0, out_w, out_h};
  if (out_w * 3 > out_h * 4) {
    dst.w = out_h * 4 / 3;
    dst.x = (out_w - dst.w) / 2;
  } else {
    dst.h = out_w * 3 / 4;
    dst.y = (out_h - dst.h) / 2;
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (dst.w > 0 && dst.h > 0) {
    int fw = dst.w, fh = dst.h;
    if (fw > kMaxFrameWidth) fw = kMaxFrameWidth, fh = kMaxFrameWidth * 3 / 4;
    const bool same_sizes = frame_ && fw == frame_w_ && fh == frame_h_ && native_w_ == frame_src_w_ &&
                            native_h_ == frame_src_h_;
    if (!same_sizes) top = 0, bottom = native_h_;
    if (!frame_ || fw != frame_w_ || fh != frame_h_) {
      if (frame_) SDL_DestroyTexture(frame_);
      frame_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, fw, fh);
      if (frame_) SDL_SetTextureScaleMode(frame_, SDL_ScaleModeLinear);
      frame_w_ = fw, frame_h_ = fh;
      frame_px_.assign(static_cast<size_t>(fw) * fh, 0);
    }
    frame_src_w_ = native_w_, frame_src_h_ = native_h_;
    scaler_.Configure(native_w_, native_h_, fw, fh);
    const SharpScaler::Band band = scaler_.ScaleRows(native_.data(), native_w_, top, bottom, frame_px_.data(), fw);
    if (frame_ && band.count > 0) {
      const SDL_Rect rows{0, band.top, fw, band.count};
      SDL_UpdateTexture(frame_, &rows, frame_px_.data() + static_cast<size_t>(band.top) * fw, fw * 4);
    }
    if (frame_) SDL_RenderCopy(renderer_, frame_, nullptr, &dst);
  }
  if (flash) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 96);
    SDL_RenderFillRect(renderer_, &dst);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  }
  SDL_RenderPresent(renderer_);
}

void WindowFrontend::Pump(int timeout_ms) {
  if (shut_down_) return;
  CheckHangup();
  // A program about to end gets what is pending, without a wait.
  if (M().quit_signal != 0) timeout_ms = 0;
  const uint64_t start = SDL_GetTicks64();
  const uint64_t deadline = timeout_ms < 0 ? UINT64_MAX : start + static_cast<uint64_t>(timeout_ms);
  SDL_Event ev;
  for (;;) {
    const uint64_t now = SDL_GetTicks64();
    bool got;
    if (timeout_ms == 0) {
      got = SDL_PollEvent(&ev) == 1;
    } else {
      const uint64_t wake = std::min(deadline, NextTimedRedraw(now));
      const uint64_t wait = wake > now ? wake - now : 0;
      got = SDL_WaitEventTimeout(&ev, static_cast<int>(std::min<uint64_t>(wait, kMaxWaitMs))) == 1;
    }
    if (got) {
      HandleEvent(ev);
      while (!shut_down_ && SDL_PollEvent(&ev) == 1) HandleEvent(ev);
      FlushPending();
    }
    if (shut_down_) return;
    CheckHangup();
    const uint64_t after = SDL_GetTicks64();
    if (dirty_ || TimedRedrawDue(after)) Present();
    if (got || timeout_ms == 0 || after >= deadline || M().quit_signal != 0) return;
  }
}

void WindowFrontend::Bell() {
  ++bells_;
  flash_until_ = SDL_GetTicks64() + kFlashMs;
  Present();
}

void WindowFrontend::HandleEvent(const SDL_Event& ev) {
  switch (ev.type) {
    case SDL_QUIT: M().quit_signal = SIGTERM; break;
    case SDL_WINDOWEVENT:
      switch (ev.window.event) {
        case SDL_WINDOWEVENT_CLOSE: M().quit_signal = SIGTERM; break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN: dirty_ = true; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: FocusLost(); break;
        default: break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET: dirty_ = true; break;
    case SDL_KEYDOWN: KeyDown(ev.key); break;
    case SDL_KEYUP: KeyUp(ev.key); break;
    case SDL_TEXTINPUT: TextInput(ev.text.text); break;
    default: break;
  }
}

void WindowFrontend::KeyDown(const SDL_KeyboardEvent& key) {
  const SDL_Scancode sc = key.keysym.scancode;
  const Uint16 mod = key.keysym.mod;
  if (sc < 0 || sc >= SDL_NUM_SCANCODES) return;
  // Platform keys: the program never sees them, nor their release.
  const bool enter = sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER;
  if ((enter && (mod & KMOD_ALT)) || sc == SDL_SCANCODE_F12 || swallowed_[sc]) {
    if (!key.repeat && !swallowed_[sc]) {
      if (sc == SDL_SCANCODE_F12) {
        if (Screenshot().empty()) Bell();
      } else {
        ToggleFullscreen();
      }
    }
    swallowed_[sc] = true;
    drop_text_ = true;
    return;
  }
  Machine& m = M();
  if (m.raw_keyboard) {
    SendScanBytes(sc, true, mod & KMOD_CTRL);
    // Pause sends its break with the make; other keys owe one on release.
    if (keymap::ScanBytesFor(sc, false, false).count > 0) held_.Press(sc);
    return;
  }
  FlushPending();
  keymap::Mods mods = ModsOf(mod);
  const keymap::KeyEntry& entry = keymap::Entry(sc);
  // Alt with keypad digits types the character of that decimal number when
  // Alt is let go, as the BIOS does.
  const int digit = KeypadDigit(sc);
  if (digit >= 0 && mods.alt && !mods.ctrl) {
    alt_number_ = ((alt_number_ < 0 ? 0 : alt_number_) * 10 + digit) % 256;
    drop_text_ = true;
    return;
  }
  // Text keys wait for the text input that follows, so that the keyboard
  // layout decides the character; the physical key gives the scan code.
  // Right Alt may be AltGr: the text decides (see TextInput).
  const bool right_alt_only = (mod & KMOD_RALT) && !(mod & KMOD_LALT);
  keymap::Mods unalted = mods;
  if (right_alt_only || (mod & KMOD_MODE)) unalted.alt = false;
  if (sc == SDL_SCANCODE_UNKNOWN || keymap::TypesText(sc, unalted)) {
    PendingText p;
    p.scan = entry.make;
    p.sym = key.keysym.sym;
    if (mods.alt && !(mod & KMOD_MODE)) p.fallback = keymap::BiosKeyFor(sc, mods);
    pending_ = p;
    drop_text_ = false;
    return;
  }
  drop_text_ = true;
  if (auto k = keymap::BiosKeyFor(sc, mods)) PushKey(*k);
}

void WindowFrontend::KeyUp(const SDL_KeyboardEvent& key) {
  const SDL_Scancode sc = key.keysym.scancode;
  if (sc < 0 || sc >= SDL_NUM_SCANCODES) return;
  if (swallowed_[sc]) {
    swallowed_[sc] = false;
    return;
  }
  Machine& m = M();
  // Only a key whose make went out gets a break (once).
  const bool owed = held_.Release(sc);
  if (m.raw_keyboard) {
    if (owed) SendScanBytes(sc, false, key.keysym.mod & KMOD_CTRL);
    return;
  }
  if ((sc == SDL_SCANCODE_LALT || sc == SDL_SCANCODE_RALT) && alt_number_ >= 0) {
    if (alt_number_ != 0) PushKey(BiosKey{static_cast<uint8_t>(alt_number_), 0});
    alt_number_ = -1;
  }
}

void WindowFrontend::SendScanBytes(SDL_Scancode sc, bool pressed, bool ctrl_down) {
  Machine& m = M();
  keymap::ScanBytes b = keymap::ScanBytesFor(sc, pressed, ctrl_down);
  for (int i = 0; i < b.count && m.raw_keyboard; ++i) m.raw_keyboard(b.bytes[i]);
}

// Keys let go in another window never send their release here: every key
// still held is released towards the program now. (SDL on X11 sends the
// key-ups itself just before the focus event; those keys are no longer held.)
void WindowFrontend::FocusLost() {
  for (SDL_Scancode sc : held_.ReleaseAll())
    if (M().raw_keyboard) SendScanBytes(sc, false, false);
  swallowed_.fill(false);
  alt_number_ = -1;
}

void WindowFrontend::TextInput(const char* utf8) {
  if (M().raw_keyboard) return;
  if (drop_text_) {
    drop_text_ = false;
    return;
  }
  std::u32string text = DecodeUtf8(utf8);
  std::optional<PendingText> p = pending_;
  pending_.reset();
  // AltGr that typed the key's own character is a plain Alt.
  if (p && p->fallback && text.size() == 1 && p->sym > 0 && p->sym < 128 &&
      (text[0] == static_cast<char32_t>(p->sym) || text[0] == static_cast<char32_t>(SDL_toupper(p->sym)))) {
    PushKey(*p->fallback);
    return;
  }
  for (char32_t c : text) {
    if (auto b = UnicodeToCp437(c); b && *b != 0) {
      PushKey(BiosKey{*b, p ? p->scan : static_cast<uint8_t>(0)});
    } else {
      Bell();
    }
  }
}

// A text key whose text never came: with Alt it still is its Alt code.
void WindowFrontend::FlushPending() {
  if (pending_ && pending_->fallback) PushKey(*pending_->fallback);
  pending_.reset();
}

void WindowFrontend::ToggleFullscreen() {
  const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  dirty_ = true;
}

std::string WindowFrontend::Screenshot() {
  namespace fs = std::filesystem;
  const Machine& m = M();
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  if (m.vga.mode == kModeGfx) {
    RenderGfxScreen(m.vga.vram.data(), m.vga.dac, rgb, w, h);
  } else {
    RenderTextScreen(m.text, rgb, w, h);
  }
  for (int n = 1; n <= 9999; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "zenth%04d.png", n);
    std::error_code ec;
    if (fs::exists(name, ec) || ec) continue;
    return WritePng(name, w, h, rgb) ? std::string(name) : std::string();
  }
  return {};
}

std::unique_ptr<Frontend> MakeWindowFrontend(const std::string& title, std::string* why) {
  try {
    return std::make_unique<WindowFrontend>(title);
  } catch (const std::exception& e) {
    if (why)
      *why = e.what();
    else
      std::fprintf(stderr, "%s: cannot open a window: %s\n", title.c_str(), e.what());
    return nullptr;
  }
}

}  // namespace pc
