#define NCURSES_WIDECHAR 1
#include "platform/frontends/terminal/terminal_frontend.h"

#include <fcntl.h>
#include <langinfo.h>
#include <ncursesw/curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "platform/cp437.h"
#include "platform/frontends/terminal/colour_map.h"
#include "platform/frontends/terminal/key_decoder.h"
#include "platform/text_screen.h"

namespace pc {
namespace {

using term::ColourMode;

// Signals reach the pump through this pipe: the handler writes the signal
// number, poll() wakes up.
int g_signal_pipe[2] = {-1, -1};

// The terminal's output, the descriptor curses writes it through, and
// /dev/null to put in that one's place when the terminal takes nothing
// after a quit signal (then "stuck" is set).
std::atomic<int> g_term_out_fd{-1};
std::atomic<int> g_curses_out_fd{-1};
int g_null_fd = -1;
volatile sig_atomic_t g_quitting = 0;
volatile sig_atomic_t g_output_stuck = 0;

// A write to a terminal that reads nothing never returns, and curses tries
// again when a signal cuts it short. Once asked to quit, the terminal is
// looked at now and then every second until the program has ended; found
// full, curses writes to nowhere from then on, so that the program reaches
// its end.
void WatchOutput() {
  int curses_fd = g_curses_out_fd.load();
  if (!g_quitting || curses_fd < 0 || g_null_fd < 0 || g_output_stuck) return;
  pollfd p{g_term_out_fd.load(), POLLOUT, 0};
  if (poll(&p, 1, 0) == 0) {
    g_output_stuck = 1;
    dup2(g_null_fd, curses_fd);
    return;
  }
  alarm(1);
}

void OnSignal(int sig) {
  int saved = errno;
  if (sig != SIGALRM) {
    unsigned char b = static_cast<unsigned char>(sig);
    ssize_t ignored = write(g_signal_pipe[1], &b, 1);
    (void)ignored;
  }
  if (sig != SIGWINCH && sig != SIGALRM) g_quitting = 1;
  WatchOutput();
  errno = saved;
}

// What a crash needs to give the terminal back, prepared in advance so that
// a fatal signal handler can use it with async-signal-safe calls only.
struct EmergencyRestore {
  std::atomic<bool> armed{false};
  int in_fd = -1, out_fd = -1;
  bool have_termios = false;
  termios saved{};
  char leave[512] = {};
  size_t leave_len = 0;
};
EmergencyRestore g_emergency;

void RestoreInEmergency() {
  if (!g_emergency.armed.exchange(false)) return;
  size_t done = 0;
  while (done < g_emergency.leave_len) {
    ssize_t n = write(g_emergency.out_fd, g_emergency.leave + done, g_emergency.leave_len - done);
    if (n <= 0 && errno != EINTR) break;
    if (n > 0) done += static_cast<size_t>(n);
  }
  if (g_emergency.have_termios) tcsetattr(g_emergency.in_fd, TCSANOW, &g_emergency.saved);
}

void OnFatalSignal(int sig) {
  RestoreInEmergency();
  signal(sig, SIG_DFL);
  raise(sig);
}

// SIGALRM is the watch on the terminal's output after a quit signal.
constexpr int kQuitSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGWINCH, SIGALRM};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Writes the bytes to the terminal; nothing once it is stuck (see OnSignal).
void WriteAll(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size() && !g_output_stuck) {
    ssize_t n = write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// How long a stuck terminal gets to take the sequence that gives it back.
constexpr int kStuckWaitMs = 500;

// Writes as much of the bytes as the terminal takes within ms, without
// ever waiting in a write.
void WriteWithin(int fd, const char* bytes, size_t len, int ms) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (len > 0) {
    ssize_t n = write(fd, bytes, len);
    if (n > 0) {
      bytes += n;
      len -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) break;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLOUT, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
  }
  fcntl(fd, F_SETFL, flags);  // shared with the shell: as it was
}

// A terminfo string capability, or null when the terminal lacks it.
const char* Cap(const char* name) {
  char* s = tigetstr(name);
  return (s == nullptr || s == reinterpret_cast<char*>(-1)) ? nullptr : s;
}

class TerminalFrontend;
TerminalFrontend* g_active = nullptr;

void ShutdownActive();

class TerminalFrontend : public Frontend {
 public:
  TerminalFrontend(const TerminalEndpoints& ends, int owned_fd);
  ~TerminalFrontend() override;

  void Present() override;
  void Pump(int timeout_ms) override;
  void Bell() override;
  void Shutdown() override;

 private:
  void SetUpColours();
  void SetUpKeys();
  void PrepareEmergency();
  short PairFor(uint8_t attr);
  void DrawCell(int row, int col, const Cell& cell);
  void ApplyCursor(const Cursor& cursor);
  void CheckSize();
  void DrawNotice();
  void HandleResize();
  // Handles whatever is pending without waiting; true when anything came.
  bool Drain();
  bool ReadKeys();
  // wget_wch, but ERR only when no input is left.
  int NextInput(wint_t* wch);
  // Reads the rest of an unknown ESC [ or ESC O sequence; false when
  // nothing follows the introducer.
  bool SwallowSequence(wint_t introducer);
  void Deliver(const term::Decoded& d);
  void Wait(int timeout_ms);
  void WriteLastRows();
  void RestoreSignals();

  int in_fd_, out_fd_, owned_fd_;
  FILE* in_fp_ = nullptr;
  FILE* out_fp_ = nullptr;
  SCREEN* screen_ = nullptr;
  bool active_ = false;
  termios saved_termios_{};
  bool have_termios_ = false;

  ColourMode mode_ = ColourMode::kMono;
  std::array<short, 128> pair_of_{};
  int next_pair_ = 1;
  term::KeyDecoder decoder_;
  const char* set_shape_ = nullptr;  // DECSCUSR, if the terminal has it
  const char* reset_shape_ = nullptr;

  std::array<Cell, kTextRows * kTextCols> shown_{};
  bool shown_valid_ = false;
  Cursor shown_cursor_{};
  bool cursor_valid_ = false;
  bool shape_changed_ = false;
  std::string pending_shape_;

  bool too_small_ = false;
  bool input_dead_ = false;
  bool hangup_seen_ = false;

  struct sigaction old_actions_[std::size(kQuitSignals) + std::size(kFatalSignals)] = {};
};

void ShutdownActive() {
  if (g_active) g_active->Shutdown();
}

std::terminate_handler g_previous_terminate = nullptr;

void OnTerminate() {
  ShutdownActive();
  if (g_previous_terminate) g_previous_terminate();
  std::abort();
}

// Makes sure wide characters go out as UTF-8 even when the locale is "C".
void UseUtf8Locale() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || std::strcmp(codeset, "UTF-8") != 0) {
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C.utf8");
  }
}

TerminalFrontend::TerminalFrontend(const TerminalEndpoints& ends, int owned_fd)
    : in_fd_(ends.in_fd), out_fd_(ends.out_fd), owned_fd_(owned_fd) {
  if (g_active) throw std::runtime_error("a terminal front end is already running");
  UseUtf8Locale();
  have_termios_ = tcgetattr(in_fd_, &saved_termios_) == 0;

  if (g_signal_pipe[0] < 0) {
    if (pipe2(g_signal_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
      throw std::runtime_error("cannot create the signal pipe");
  }
  // Installed before curses starts, so that curses leaves these signals to us.
  size_t slot = 0;
  for (int sig : kQuitSignals) {
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, &old_actions_[slot++]);
  }
  for (int sig : kFatalSignals) {
    struct sigaction sa {};
    sa.sa_handler = OnFatalSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    sigaction(sig, &sa, &old_actions_[slot++]);
  }

  int in_dup = dup(in_fd_), out_dup = dup(out_fd_);
  if (in_dup >= 0) in_fp_ = fdopen(in_dup, "r");
  if (out_dup >= 0) out_fp_ = fdopen(out_dup, "w");
  const char* type = ends.term.empty() ? nullptr : ends.term.c_str();
  const char* env_term = std::getenv("TERM");
  if (in_fp_ && out_fp_) {
    screen_ = newterm(type, out_fp_, in_fp_);
    // No terminal type, or one this machine has no description of: the
    // plain ANSI terminal is what every terminal of today understands.
    if (!screen_ && !type) screen_ = newterm("ansi", out_fp_, in_fp_);
  }
  if (screen_ && !Cap("cup")) {
    // A terminal that cannot place the cursor (dumb, hard copy) cannot show a screen.
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
  }
  if (!screen_) {
    if (in_fp_)
      fclose(in_fp_);
    else if (in_dup >= 0)
      close(in_dup);
    if (out_fp_)
      fclose(out_fp_);
    else if (out_dup >= 0)
      close(out_dup);
    RestoreSignals();
    const char* name = type ? type : env_term;
    throw std::runtime_error(std::string("cannot show a screen on this terminal (type \"") +
                             (name ? name : "") + "\")");
  }
  set_term(screen_);
  if (g_null_fd < 0) g_null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  g_output_stuck = 0;
  g_quitting = 0;
  g_term_out_fd = out_fd_;
  g_curses_out_fd = fileno(out_fp_);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  set_escdelay(25);
  SetUpColours();
  SetUpKeys();
  set_shape_ = Cap("Ss");
  reset_shape_ = Cap("Se");

  active_ = true;
  g_active = this;
  PrepareEmergency();
  // The machine must outlive the exit hook, so it is made before the hook.
  (void)M();
  static bool hooks_installed = false;
  if (!hooks_installed) {
    hooks_installed = true;
    g_previous_terminate = std::set_terminate(OnTerminate);
    std::atexit(ShutdownActive);
  }

  werase(stdscr);
  CheckSize();
}

TerminalFrontend::~TerminalFrontend() {
  Shutdown();
  if (owned_fd_ >= 0) close(owned_fd_);
}

void TerminalFrontend::SetUpColours() {
  if (!has_colors()) {
    mode_ = ColourMode::kMono;
    return;
  }
  start_color();
  mode_ = term::ChooseColourMode(true, COLORS, tigetflag("RGB") > 0, can_change_color());
  if (mode_ == ColourMode::kPalette) {
    // Redefine the nearest cube entries to the exact VGA colours. A terminal
    // that ignores this still shows the nearest cube colour.
    for (int v = 0; v < 16; ++v) {
      auto scale = [](int c) { return (c * 1000 + 254) / 255; };
      const uint8_t* rgb = kTextPaletteRgb[v];
      if (init_extended_color(term::VgaToXterm256(v), scale(rgb[0]), scale(rgb[1]),
                              scale(rgb[2])) == ERR) {
        mode_ = ColourMode::kCube;
        break;
      }
    }
  }
}

void TerminalFrontend::SetUpKeys() {
  for (int i = 0; i < term::KeyDecoder::kExtendedNameCount; ++i) {
    const auto& named = term::KeyDecoder::kExtendedNames[i];
    const char* seq = Cap(named.name);
    if (!seq) continue;
    int code = key_defined(seq);
    if (code > 0) decoder_.AddExtended(code, named.key);
  }
}

void TerminalFrontend::PrepareEmergency() {
  std::string leave;
  for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"})
    if (const char* s = Cap(name)) leave += s;
  if (set_shape_ && reset_shape_) leave += reset_shape_;
  if (mode_ == ColourMode::kPalette)
    if (const char* s = Cap("oc")) leave += s;
  leave += "\r\n";
  g_emergency.in_fd = in_fd_;
  g_emergency.out_fd = out_fd_;
  g_emergency.have_termios = have_termios_;
  g_emergency.saved = saved_termios_;
  g_emergency.leave_len = std::min(leave.size(), sizeof g_emergency.leave);
  std::memcpy(g_emergency.leave, leave.data(), g_emergency.leave_len);
  g_emergency.armed = true;
}

short TerminalFrontend::PairFor(uint8_t attr) {
  if (mode_ == ColourMode::kMono) return 0;
  int key = attr & 0x7F;
  if (pair_of_[key] != 0) return pair_of_[key];
  if (next_pair_ >= COLOR_PAIRS || next_pair_ > 0x7FFF) return 0;
  int fg = term::CursesColour(mode_, AttrFg(attr));
  int bg = term::CursesColour(mode_, AttrBg(attr));
  if (init_extended_pair(next_pair_, fg, bg) == ERR) return 0;
  pair_of_[key] = static_cast<short>(next_pair_++);
  return pair_of_[key];
}

void TerminalFrontend::DrawCell(int row, int col, const Cell& cell) {
  char32_t glyph = Cp437ToUnicode(cell.ch);
  if (glyph == 0 || glyph == 0xA0) glyph = U' ';
  wchar_t text[2] = {static_cast<wchar_t>(glyph), 0};
  attr_t a = term::NeedsBold(mode_, AttrFg(cell.attr)) ? A_BOLD : A_NORMAL;
  if (mode_ == ColourMode::kMono && AttrBg(cell.attr) != 0) a |= A_REVERSE;
  cchar_t cc;
  setcchar(&cc, text, a, PairFor(cell.attr), nullptr);
  // The bottom right cell reports an error (the cursor cannot move on) but is drawn.
  mvwadd_wch(stdscr, row - 1, col - 1, &cc);
}

void TerminalFrontend::ApplyCursor(const Cursor& cursor) {
  wmove(stdscr, cursor.row - 1, cursor.col - 1);
  if (cursor_valid_ && cursor == shown_cursor_) return;
  if (!cursor.visible) {
    curs_set(0);
  } else if (set_shape_) {
    if (!cursor_valid_ || cursor.shape != shown_cursor_.shape || !shown_cursor_.visible) {
      // Blinking underline or blinking block, as the VGA's cursor blinks.
      // Sent after curses has flushed, straight to the terminal.
      pending_shape_ = tiparm(set_shape_, cursor.shape == CursorShape::kUnderline ? 3 : 1);
      shape_changed_ = true;
    }
    curs_set(1);
  } else {
    curs_set(cursor.shape == CursorShape::kUnderline ? 1 : 2);
  }
  shown_cursor_ = cursor;
  cursor_valid_ = true;
}

void TerminalFrontend::Present() {
  if (!active_ || too_small_) return;
  const TextScreen& text = M().text;
  bool changed = false;
  for (int r = 1; r <= kTextRows; ++r)
    for (int c = 1; c <= kTextCols; ++c) {
      const Cell& cell = text.At(r, c);
      Cell& shown = shown_[(r - 1) * kTextCols + (c - 1)];
      if (shown_valid_ && shown == cell) continue;
      DrawCell(r, c, cell);
      shown = cell;
      changed = true;
    }
  shown_valid_ = true;
  if (!changed && cursor_valid_ && text.cursor == shown_cursor_) return;
  ApplyCursor(text.cursor);
  wnoutrefresh(stdscr);
  doupdate();
  if (!pending_shape_.empty()) {
    WriteAll(out_fd_, pending_shape_);
    pending_shape_.clear();
  }
}

void TerminalFrontend::Bell() {
  if (active_) beep();
}

void TerminalFrontend::CheckSize() {
  bool small = LINES < kTextRows || COLS < kTextCols;
  if (small) {
    too_small_ = true;
    DrawNotice();
    return;
  }
  if (too_small_ || !shown_valid_) {
    too_small_ = false;
    werase(stdscr);
    clearok(curscr, TRUE);
    shown_valid_ = false;
    cursor_valid_ = false;
    Present();
  }
}

void TerminalFrontend::DrawNotice() {
  werase(stdscr);
  char line1[96], line2[96];
  std::snprintf(line1, sizeof line1, "This program needs a terminal of at least %d x %d.",
                kTextCols, kTextRows);
  std::snprintf(line2, sizeof line2, "This one is %d x %d: please make it larger.", COLS, LINES);
  int top = LINES / 2 - 1;
  if (top < 0) top = 0;
  for (const char* line : {line1, line2}) {
    int len = static_cast<int>(std::strlen(line));
    int col = COLS > len ? (COLS - len) / 2 : 0;
    mvwaddnstr(stdscr, top++, col, line, COLS);
  }
  curs_set(0);
  cursor_valid_ = false;
  wnoutrefresh(stdscr);
  doupdate();
}

void TerminalFrontend::HandleResize() {
  winsize ws{};
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resizeterm(ws.ws_row, ws.ws_col);
  // Whatever the terminal did with its contents, draw everything anew.
  shown_valid_ = false;
  cursor_valid_ = false;
  werase(stdscr);
  clearok(curscr, TRUE);
  too_small_ = true;  // so that CheckSize redraws in either case
  CheckSize();
}

void TerminalFrontend::Deliver(const term::Decoded& d) {
  if (d.kind == term::Decoded::kKey) PushKey(d.key);
  if (d.kind == term::Decoded::kBell) Bell();
}

bool TerminalFrontend::SwallowSequence(wint_t introducer) {
  wint_t wch = 0;
  int r = wget_wch(stdscr, &wch);
  if (r == ERR) return false;  // nothing follows at once: Alt+[ or Alt+O
  // SS3 takes one more character; CSI runs to its final byte.
  if (introducer == 'O') return true;
  for (int n = 0; n < 64; ++n) {
    if (r != OK || wch < 0x20 || wch >= 0x40) return true;
    if (wget_wch(stdscr, &wch) == ERR) return true;
  }
  return true;
}

int TerminalFrontend::NextInput(wint_t* wch) {
  int r = wget_wch(stdscr, wch);
  // curses answers ERR not only when nothing is there: bytes that make no
  // UTF-8 character are dropped with an ERR, and a key sequence that cuts
  // a character short is kept back for the next read (no poll sees it).
  // So: read on while the terminal has bytes, then once more.
  for (int n = 0; r == ERR && n < 4096; ++n) {
    int waiting = 0;
    if (ioctl(in_fd_, FIONREAD, &waiting) != 0 || waiting <= 0) return wget_wch(stdscr, wch);
    r = wget_wch(stdscr, wch);
  }
  return r;
}

bool TerminalFrontend::ReadKeys() {
  bool any = false;
  bool after_esc = false;
  for (;;) {
    wint_t wch = 0;
    int r = NextInput(&wch);
    if (r == ERR) break;
    any = true;
    if (r == KEY_CODE_YES) {
      if (wch == KEY_RESIZE) continue;
      Deliver(decoder_.KeyCode(static_cast<int>(wch), after_esc));
    } else if (after_esc && (wch == '[' || wch == 'O') && SwallowSequence(wch)) {
      // A control sequence the terminal description does not list: a key
      // no table covers, dropped whole rather than typed as characters.
    } else if (wch == 27) {
      // ESC starts Alt+key when the key follows at once; a second ESC means
      // the first one was the Esc key.
      if (after_esc) Deliver(decoder_.Char(27, false));
      after_esc = true;
      continue;
    } else {
      Deliver(decoder_.Char(static_cast<char32_t>(wch), after_esc));
    }
    after_esc = false;
  }
  if (after_esc) Deliver(decoder_.Char(27, false));
  return any;
}

bool TerminalFrontend::Drain() {
  bool any = false;
  unsigned char sigs[32];
  ssize_t n;
  while ((n = read(g_signal_pipe[0], sigs, sizeof sigs)) > 0) {
    any = true;
    for (ssize_t i = 0; i < n; ++i) {
      if (sigs[i] == SIGWINCH)
        HandleResize();
      else
        M().quit_signal = sigs[i];
    }
  }
  if (!input_dead_ && ReadKeys()) any = true;
  if (hangup_seen_ && !input_dead_) {
    // The terminal has gone: end as a hang-up signal would.
    input_dead_ = true;
    if (M().quit_signal == 0) M().quit_signal = SIGHUP;
    any = true;
  }
  return any;
}

void TerminalFrontend::Wait(int timeout_ms) {
  pollfd fds[2] = {{g_signal_pipe[0], POLLIN, 0}, {in_fd_, POLLIN, 0}};
  int n = poll(fds, input_dead_ ? 1 : 2, timeout_ms);
  if (n > 0 && !input_dead_ && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)))
    hangup_seen_ = true;
}

void TerminalFrontend::Pump(int timeout_ms) {
  if (!active_) return;
  if (!Drain() && timeout_ms != 0) {
    Wait(timeout_ms);
    Drain();
  }
  // Too small a terminal holds the program here; keys typed meanwhile are kept.
  while (active_ && too_small_ && M().quit_signal == 0) {
    Wait(-1);
    Drain();
  }
}

void TerminalFrontend::WriteLastRows() {
  const Machine& m = M();
  std::string out;
  // The terminal's own modes are back: let it add the CR when it does.
  bool adds_cr =
      have_termios_ && (saved_termios_.c_oflag & OPOST) && (saved_termios_.c_oflag & ONLCR);
  const char* newline = adds_cr ? "\n" : "\r\n";
  if (m.vga.mode == kModeGfx) {
    for (char b : m.gfx_transcript) {
      if (b == '\n')
        out += newline;
      else if (b == '\r')
        continue;
      else
        AppendUtf8(out, Cp437ToUnicode(static_cast<uint8_t>(b)));
    }
    if (!out.empty() && out.back() != '\n') out += newline;
  } else {
    for (int r = 1, last = LastUsedRow(); r <= last; ++r) {
      int end = kTextCols;
      for (; end >= 1; --end) {
        const Cell& c = m.text.At(r, end);
        if ((c.ch != ' ' && c.ch != 0 && c.ch != 0xFF) || AttrBg(c.attr) != 0) break;
      }
      int attr = -1;
      for (int c = 1; c <= end; ++c) {
        const Cell& cell = m.text.At(r, c);
        if (cell.attr != attr) out += term::Sgr(mode_, cell.attr), attr = cell.attr;
        char32_t glyph = Cp437ToUnicode(cell.ch);
        AppendUtf8(out, glyph == 0 || glyph == 0xA0 ? U' ' : glyph);
      }
      out += "\x1b[0m";
      out += newline;
    }
  }
  WriteAll(out_fd_, out);
}

void TerminalFrontend::RestoreSignals() {
  size_t slot = 0;
  for (int sig : kQuitSignals) sigaction(sig, &old_actions_[slot++], nullptr);
  for (int sig : kFatalSignals) sigaction(sig, &old_actions_[slot++], nullptr);
}

void TerminalFrontend::Shutdown() {
  if (!active_) return;
  active_ = false;
  g_active = nullptr;
  set_term(screen_);
  curs_set(1);
  endwin();
  g_emergency.armed = false;
  // A terminal stuck at a quit signal is not waited for: its modes come back
  // at once, and of the way back only what it takes without waiting.
  if (have_termios_ && (g_output_stuck || tcsetattr(in_fd_, TCSADRAIN, &saved_termios_) != 0))
    tcsetattr(in_fd_, TCSANOW, &saved_termios_);
  if (g_output_stuck) {
    WriteWithin(out_fd_, g_emergency.leave, g_emergency.leave_len, kStuckWaitMs);
  } else {
    if (shape_changed_ && reset_shape_) WriteAll(out_fd_, reset_shape_);
    WriteLastRows();
  }
  delscreen(screen_);
  screen_ = nullptr;
  // No signal may redirect the descriptor once its number can be reused.
  g_curses_out_fd = -1;
  alarm(0);
  fclose(in_fp_);
  fclose(out_fp_);
  RestoreSignals();
}

}  // namespace

std::unique_ptr<Frontend> MakeTerminalFrontend(const TerminalEndpoints& endpoints) {
  return std::make_unique<TerminalFrontend>(endpoints, -1);
}

std::unique_ptr<Frontend> MakeTerminalFrontend() {
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))
    return std::make_unique<TerminalFrontend>(TerminalEndpoints{}, -1);
  int fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw std::runtime_error("no terminal to run in");
  try {
    return std::make_unique<TerminalFrontend>(TerminalEndpoints{fd, fd, ""}, fd);
  } catch (...) {
    close(fd);
    throw;
  }
}

}  // namespace pc
