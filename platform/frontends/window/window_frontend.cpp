#include "platform/frontends/window/window_frontend.h"

#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "platform/cp437.h"
#include "platform/exit_text.h"
#include "platform/frontends/window/keymap.h"
#include "platform/frontends/window/window.h"
#include "platform/frontends/window/x11_errors.h"
#include "platform/host_paths.h"
#include "platform/png.h"
#include "platform/render.h"

#if ZENTH_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#endif

namespace pc {
namespace {

constexpr int kTextWidth = kTextCols * static_cast<int>(CellWidth::kNine);
constexpr int kTextHeight = kTextRows * kCellHeight;
// Three times 320 x 240: the 4:3 picture of mode 13h at a whole scale.
constexpr int kDefaultWidth = 960;
constexpr int kDefaultHeight = 720;
// The 4:3 pictures of the two modes at scale 1: 320 x 200 and 720 x 400.
constexpr int kGfxPictureWidth = 320, kGfxPictureHeight = 240;
constexpr int kTextPictureWidth = 720, kTextPictureHeight = 540;

// Decodes UTF-8; a malformed byte becomes U+FFFD.
std::u32string DecodeUtf8(const char* s) {
  std::u32string out;
  for (std::string_view rest = s; !rest.empty();) {
    char32_t c = U'\uFFFD';
    const int n = pc::DecodeUtf8(rest, &c);
    rest.remove_prefix(n > 0 ? static_cast<size_t>(n) : 1);
    out += c;
  }
  return out;
}

// SIGINT and SIGTERM end the program like a closed window (as SDL's own
// handlers, left out, would have by its quit event), SIGHUP (the terminal
// the program was started from went away) likewise with its own number.
// Each wakes a wait at once through the self-pipe, also one that had not
// begun to sleep yet.
volatile std::sig_atomic_t g_quit = 0;
volatile std::sig_atomic_t g_hangup = 0;
int g_wake_fd = -1;  // the pipe's write end, while a window is open
void OnSignal(int sig) {
  if (sig == SIGHUP) {
    g_hangup = 1;
  } else {
    g_quit = 1;
  }
  const int saved = errno;
  if (g_wake_fd >= 0) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = write(g_wake_fd, &byte, 1);
  }
  errno = saved;
}

// The file descriptor of the window's X connection, and the Display; false
// where the window is not on X11.
bool X11ConnectionOf(SDL_Window* window, int* fd, void** display) {
#if ZENTH_HAVE_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    *display = info.info.x11.display;
    *fd = ConnectionNumber(info.info.x11.display);
    return true;
  }
#else
  (void)window, (void)fd, (void)display;
#endif
  return false;
}

// Sends what Xlib holds and tells whether events came already: read while
// the last picture went out, or there to read (no request to the server).
bool X11EventsPending(void* display) {
#if ZENTH_HAVE_X11
  if (display) return XPending(static_cast<Display*>(display)) > 0;
#else
  (void)display;
#endif
  return false;
}

// The video drivers of SDL's list that can reach a display here, in SDL's
// order, as a list for SDL_HINT_VIDEODRIVER. Left to itself SDL goes on to
// Wayland without a runtime directory (with a complaint on standard error)
// and then to its off-screen driver, which opens a window nobody sees.
// Empty when the user chose with SDL_VIDEODRIVER, whose choice stands.
std::string DisplayDrivers(std::string& none_why) {
  if (const char* chosen = SDL_getenv("SDL_VIDEODRIVER"); chosen && *chosen) return {};
  auto set = [](const char* name) {
    const char* v = SDL_getenv(name);
    return v && *v;
  };
  std::error_code ec;
  const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  const bool wayland_ok = set("WAYLAND_SOCKET") || (wayland && wayland[0] == '/') ||
                          (runtime && *runtime &&
                           (set("WAYLAND_DISPLAY") ||
                            std::filesystem::exists(std::string(runtime) + "/wayland-0", ec)));
  bool card = false;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
    if (entry.path().filename().string().rfind("card", 0) == 0) card = true;
  std::string list;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* name = SDL_GetVideoDriver(i);
    const bool usable = (std::strcmp(name, "x11") == 0 && set("DISPLAY")) ||
                        (std::strcmp(name, "wayland") == 0 && wayland_ok) ||
                        (SDL_strcasecmp(name, "kmsdrm") == 0 && card);
    if (usable) list += (list.empty() ? "" : ",") + std::string(name);
  }
  if (list.empty()) none_why = "no display (DISPLAY is not set)";
  return list;
}

}  // namespace

WindowFrontend::WindowFrontend(const std::string& title, const WindowOptions& options)
    : title_(title), options_(options) {
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  // The front end's own handlers (OnSignal) wake its waits; SDL's would not.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  std::string none_why;
  const std::string drivers = DisplayDrivers(none_why);
  if (!none_why.empty()) throw std::runtime_error(none_why);
  TakeSignals();
  if (!drivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  InstallX11ErrorFilter();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::string why = SDL_GetError();
    const char* display = SDL_getenv("DISPLAY");
    if (drivers == "x11" && display)
      why = "cannot open display " + std::string(display) + " (" + why + ")";
    RemoveX11ErrorFilter();
    GiveSignalsBack();
    throw std::runtime_error(why);
  }
  int w = kDefaultWidth, h = kDefaultHeight;
  SDL_Rect usable;
  if (options_.scale > 0) {
    const bool gfx = M().vga.mode == kModeGfx;
    w = (gfx ? kGfxPictureWidth : kTextPictureWidth) * options_.scale;
    h = (gfx ? kGfxPictureHeight : kTextPictureHeight) * options_.scale;
    scaled_for_ = gfx ? 1 : 0;
  } else if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    while (w > usable.w || h > usable.h) w -= 4, h -= 3;
    if (w < 320) w = 320, h = 240;
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  const auto pos = SDL_WINDOWPOS_CENTERED;
  window_ = SDL_CreateWindow(title.c_str(), pos, pos, w, h, flags);
  std::string why = window_ ? "" : SDL_GetError();
  if (window_) {
    const PresentPath path = ChoosePresentPath(window_);
    // SDL would otherwise back the window surface with a GL texture itself.
    if (path == PresentPath::kSurface) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    try {
      presenter_ = std::make_unique<Presenter>(window_, path);
      presenter_->SetIntegerRows(options_.integer);
    } catch (const std::runtime_error& e) {
      why = e.what();
    }
  }
  if (!presenter_) {
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    RemoveX11ErrorFilter();
    GiveSignalsBack();
    throw std::runtime_error(why);
  }
  SDL_ShowWindow(window_);
  SDL_SetWindowMinimumSize(window_, 320, 240);
  SDL_StartTextInput();
  if (std::string(SDL_GetCurrentVideoDriver()) == "dummy") {
    display_fd_ = kNoDisplayFd;
  } else if (!X11ConnectionOf(window_, &display_fd_, &x_display_)) {
    display_fd_ = kUnknownDisplayFd;
  }
  DefaultOnQuit();
}

WindowFrontend::~WindowFrontend() { Close(); }

void WindowFrontend::Close() {
  if (shut_down_) return;
  shut_down_ = true;
  presenter_.reset();
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  RemoveX11ErrorFilter();
  GiveSignalsBack();
  x_display_ = nullptr;
}

// Only where nobody chose otherwise: under nohup SIGHUP stays ignored.
void WindowFrontend::TakeSignals() {
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    wake_read_ = fds[0], wake_write_ = fds[1];
    g_wake_fd = wake_write_;
  }
  g_quit = 0;
  g_hangup = 0;
  for (int i = 0; i < kSignals; ++i) {
    struct sigaction now {};
    if (sigaction(kSignal[i], nullptr, &now) != 0 || now.sa_handler != SIG_DFL ||
        (now.sa_flags & SA_SIGINFO))
      continue;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    handled_[i] = sigaction(kSignal[i], &sa, &old_action_[i]) == 0;
  }
}

void WindowFrontend::GiveSignalsBack() {
  for (int i = 0; i < kSignals; ++i)
    if (handled_[i]) sigaction(kSignal[i], &old_action_[i], nullptr);
  handled_.fill(false);
  if (g_wake_fd == wake_write_) g_wake_fd = -1;
  if (wake_read_ >= 0) close(wake_read_), close(wake_write_);
  wake_read_ = wake_write_ = -1;
}

void WindowFrontend::CheckSignals() {
  if (g_quit) {
    g_quit = 0;
    M().quit_signal = SIGTERM;
  }
  if (g_hangup) {
    g_hangup = 0;
    if (M().quit_signal == 0) M().quit_signal = SIGHUP;
  }
}

void WindowFrontend::Shutdown() {
  if (shut_down_) return;
  if (M().run_error && !isatty(STDERR_FILENO)) HoldRunError();
  Close();
  std::string text = ExitText(M());
  // Nobody may be reading any more (a closed pipe): the text is lost then,
  // but the program still ends with its own exit code, not by SIGPIPE.
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  const bool ignoring = sigaction(SIGPIPE, &ignore, &old) == 0;
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  if (ignoring) sigaction(SIGPIPE, &old, nullptr);
}

// Started from a file manager or a desktop entry, standard error goes
// nowhere a person looks: the error line stays on the screen until a key is
// pressed or the window is closed (or a signal asks the program to end).
// Keys typed before the error do not count.
void WindowFrontend::HoldRunError() {
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
  for (;;) {
    Present();
    CheckSignals();
    if (M().quit_signal != 0) return;
    SDL_Event ev;
    if (SDL_PollEvent(&ev) != 1) {
      Sleep(SteadyAt(NextTimedRedraw(SDL_GetTicks64())));
      continue;
    }
    switch (ev.type) {
      case SDL_QUIT: return;
      case SDL_KEYDOWN: {
        const SDL_Scancode sc = ev.key.keysym.scancode;
        const bool modifier = sc >= SDL_SCANCODE_LCTRL && sc <= SDL_SCANCODE_RGUI;
        if (!ev.key.repeat && !modifier) return;
        break;
      }
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) return;
        dirty_ = true;
        break;
      default: break;
    }
  }
}

uint64_t WindowFrontend::NextTimedRedraw(uint64_t now) const {
  uint64_t next = UINT64_MAX;
  const Machine& m = M();
  if (m.vga.mode != kModeGfx && m.text.cursor.visible)
    next = static_cast<uint64_t>(std::ceil(NextCursorBlink(static_cast<double>(now))));
  if (flash_shown_) next = std::min<uint64_t>(next, flash_until_);
  return next;
}

bool WindowFrontend::TimedRedrawDue(uint64_t now) const {
  const Machine& m = M();
  if (flash_shown_ && now >= flash_until_) return true;
  return m.vga.mode != kModeGfx && m.text.cursor.visible && CursorLit(now) != damage_.shown_lit();
}

// Draws and presents what changed since the last call: the changed cells
// (and the cursor's old and new cell) of the text screen, the box around
// the changed pixels in graphics mode; everything after a change of mode,
// palette, bell flash or window. Nothing changed, nothing is presented.
void WindowFrontend::Present() {
  if (shut_down_) return;
  const Machine& m = M();
  const uint64_t now = SDL_GetTicks64();
  const bool blink_on = CursorLit(now);
  const bool flash = now < flash_until_;
  if (dirty_) damage_.Forget(), presenter_->Forget();
  dirty_ = false;
  const Damage& d = damage_.Look(m, blink_on);
  const bool all = d.all() || flash != flash_shown_;
  if (!all && !d.any()) return;
  FitScale(d.gfx());
  changed_.clear();
  Presenter::Picture picture;
  if (d.gfx()) {
    // The scaler reads video memory through the DAC's colours itself; the
    // text screen's picture is not needed meanwhile.
    if (text_px_.capacity() > 0) {
      std::vector<uint8_t>().swap(text_px_);
      // Its 288,000 bytes lie amid the heap, where free pages stay resident
      // until asked for back: they go back to the system now.
#ifdef __GLIBC__
      malloc_trim(0);
#endif
    }
    DacToXrgb(m.vga.dac, palette_);
    picture = {kGfxWidth, kGfxHeight, nullptr, m.vga.vram.data(), palette_};
    const PixelBox& p = d.pixels();
    if (!all) changed_.push_back({p.x, p.y, p.w, p.h});
  } else {
    // text_px_ holds the text screen as last drawn (colour numbers); the
    // changed cells anew. After mode 13h everything counts as changed.
    text_px_.resize(static_cast<size_t>(kTextWidth) * kTextHeight);
    picture = {kTextWidth, kTextHeight, nullptr, text_px_.data(), TextPaletteXrgb()};
    constexpr int cw = static_cast<int>(CellWidth::kNine);
    for (const CellRange& c : d.CellBoxes(true)) {
      DrawTextCells(m.text, CellWidth::kNine, blink_on, c, text_px_.data(), kTextWidth);
      changed_.push_back({(c.left - 1) * cw, (c.top - 1) * kCellHeight, (c.right - c.left + 1) * cw,
                          (c.bottom - c.top + 1) * kCellHeight});
    }
  }
  damage_.Record();
  flash_shown_ = flash;
  presenter_->Show(picture, changed_, all, flash);
  ++redraws_;
}

void WindowFrontend::Pump(int timeout_ms) {
  const auto now = Clock::now();
  PumpUntil(timeout_ms < 0    ? Clock::time_point::max()
            : timeout_ms == 0 ? now
                              : now + std::chrono::milliseconds(timeout_ms));
}

void WindowFrontend::PumpUntil(Clock::time_point deadline) {
  if (shut_down_) return;
  CheckSignals();
  // A program about to end gets what is pending, without a wait.
  if (M().quit_signal != 0) deadline = Clock::time_point::min();
  const uint64_t start = SDL_GetTicks64();
  // A look without a wait asks the display at most once a retrace; in
  // between only the events SDL holds already.
  const bool no_wait = Clock::now() >= deadline;
  bool peek_only = no_wait && start - last_pump_ms_ < kPumpIntervalMs;
  for (;;) {
    if (!peek_only) {
      SDL_PumpEvents();
      last_pump_ms_ = SDL_GetTicks64();
    }
    bool got = false;
    SDL_Event ev;
    while (!shut_down_ && SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
      HandleEvent(ev), got = true;
    if (got) FlushPending();
    if (shut_down_) return;
    CheckSignals();
    const uint64_t after = SDL_GetTicks64();
    RestoreTitle(after);
    if (dirty_ || TimedRedrawDue(after)) Present();
    if (got || M().quit_signal != 0 || Clock::now() >= deadline) return;
    // A sleep that only ran out (a blink, the end of the title naming a
    // screenshot, the deadline) brought nothing to pump; SDL still gets a
    // look at least once a second (its own timers).
    const uint64_t title_due = saved_title_until_ != 0 ? saved_title_until_ : UINT64_MAX;
    const bool woken =
        Sleep(std::min(deadline, SteadyAt(std::min(NextTimedRedraw(after), title_due))));
    peek_only = !woken && SDL_GetTicks64() - last_pump_ms_ < kQuietPumpMs;
  }
}

WindowFrontend::Clock::time_point WindowFrontend::SteadyAt(uint64_t ticks_ms) const {
  if (ticks_ms == UINT64_MAX) return Clock::time_point::max();
  const uint64_t now = SDL_GetTicks64();
  const auto base = Clock::now();
  return ticks_ms <= now ? base : base + std::chrono::milliseconds(ticks_ms - now);
}

// One sleep: until the display has something to read, a signal comes or
// the time is reached; false when it only ran out. Events Xlib already
// read (while the last picture went out) count as there. Without a
// connection to wait on (Wayland, KMSDRM) SDL waits, at most kMaxWaitMs,
// so that a signal that came just before is seen soon.
bool WindowFrontend::Sleep(Clock::time_point until) {
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || g_quit || g_hangup) return true;
  const auto now = Clock::now();
  if (until <= now) return false;
  if (display_fd_ == kUnknownDisplayFd) {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
    SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<int64_t>(ms, kMaxWaitMs)));
    return true;
  }
  if (X11EventsPending(x_display_)) return true;
  pollfd fds[2] = {{wake_read_, POLLIN, 0}, {display_fd_, POLLIN, 0}};
  const nfds_t n = display_fd_ >= 0 ? 2 : 1;
  timespec left{};
  const bool forever = until == Clock::time_point::max();
  if (!forever) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(until - now).count();
    left = {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
  }
  if (ppoll(fds, n, forever ? nullptr : &left, nullptr) == 0) return false;
  if (fds[0].revents & POLLIN) {
    char drain[64];
    while (read(wake_read_, drain, sizeof drain) > 0) {
    }
  }
  return true;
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
        if (const std::string path = Screenshot(); !path.empty()) {
          ShowSaved(path);
        } else {
          Bell();
        }
      } else {
        ToggleFullscreen();
      }
    }
    swallowed_[sc] = true;
    drop_text_ = true;
    return;
  }
  const PcKey pc_key = keymap::KeyOf(sc);
  const KeyMods mods = keymap::ModsOf(mod);
  if (M().raw_keyboard) {
    keyboard_.Press(pc_key, mods);
    return;
  }
  FlushPending();
  // Text keys wait for the text input that follows, so that the keyboard
  // layout decides the character; the physical key gives the scan code.
  // Right Alt may be AltGr: the text decides (see TextInput).
  const bool right_alt_only = (mod & KMOD_RALT) && !(mod & KMOD_LALT);
  KeyMods unalted = mods;
  if (right_alt_only || (mod & KMOD_MODE)) unalted.alt = false;
  if (!Keyboard::AltDigit(pc_key, mods) &&
      (sc == SDL_SCANCODE_UNKNOWN || TypesText(pc_key, unalted))) {
    PendingText p;
    p.key = pc_key;
    p.sym = key.keysym.sym;
    if (mods.alt && !(mod & KMOD_MODE)) p.fallback = BiosKeyFor(pc_key, mods);
    pending_ = p;
    drop_text_ = false;
    return;
  }
  drop_text_ = true;
  keyboard_.Press(pc_key, mods);
}

void WindowFrontend::KeyUp(const SDL_KeyboardEvent& key) {
  const SDL_Scancode sc = key.keysym.scancode;
  if (sc < 0 || sc >= SDL_NUM_SCANCODES) return;
  if (swallowed_[sc]) {
    swallowed_[sc] = false;
    return;
  }
  keyboard_.Release(keymap::KeyOf(sc));
}

// Keys let go in another window never send their release here: every key
// still held is released towards the program now. (SDL on X11 sends the
// key-ups itself just before the focus event; those keys are no longer held.)
void WindowFrontend::FocusLost() {
  keyboard_.ReleaseAll();
  swallowed_.fill(false);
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
      (text[0] == static_cast<char32_t>(p->sym) ||
       text[0] == static_cast<char32_t>(SDL_toupper(p->sym)))) {
    PushKey(*p->fallback);
    return;
  }
  for (char32_t c : text)
    if (!keyboard_.Type(c, p ? p->key : PcKey::kNone)) Bell();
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

void WindowFrontend::ShowSaved(const std::string& path) {
  std::string shown = path;
  if (shown.empty() || shown[0] != '/') {
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    if (!ec) shown = (here / shown).string();
  }
  SDL_SetWindowTitle(window_, (title_ + " - saved " + shown).c_str());
  saved_title_until_ = SDL_GetTicks64() + kSavedTitleMs;
}

void WindowFrontend::RestoreTitle(uint64_t now) {
  if (saved_title_until_ == 0 || now < saved_title_until_) return;
  saved_title_until_ = 0;
  SDL_SetWindowTitle(window_, title_.c_str());
}

// The window follows the mode while it is not full screen, centred anew; a
// size the user gave it by hand lasts until the next change of mode.
void WindowFrontend::FitScale(bool gfx) {
  if (options_.scale <= 0 || (gfx ? 1 : 0) == scaled_for_) return;
  scaled_for_ = gfx ? 1 : 0;
  if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) return;
  const int w = (gfx ? kGfxPictureWidth : kTextPictureWidth) * options_.scale;
  const int h = (gfx ? kGfxPictureHeight : kTextPictureHeight) * options_.scale;
  SDL_SetWindowSize(window_, w, h);
  SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  dirty_ = true;
}

std::string WindowFrontend::Screenshot() {
  const Machine& m = M();
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  if (m.vga.mode == kModeGfx) {
    RenderGfxScreen(m.vga.vram.data(), m.vga.dac, rgb, w, h);
  } else {
    RenderTextScreen(m.text, rgb, w, h);
  }
  // The next free number in the shot folder (made when missing), taken
  // without replacing anything that appears meanwhile, and never written
  // through a link.
  const std::string& folder = GetSaveFolders().shots;
  MakeFolders(folder);
  HostResult<std::string> shot = WriteNewPng(folder.empty() ? "." : folder, "zenth", w, h, rgb);
  return shot ? SavePath(folder, std::move(shot).value()) : std::string();
}

FrontendResult MakeWindowFrontend(const std::string& title, const WindowOptions& options) {
  try {
    return std::make_unique<WindowFrontend>(title, options);
  } catch (const std::exception& e) {
    return Refusal{e.what()};
  }
}

}  // namespace pc
