/*
 * Starts a program on the slave side of a pty and plays the terminal at the master side. Output
 * travels from Pump or PumpAtMost through Show into libvterm, whose screen the readers look at;
 * keys travel from Key or Char through libvterm's encoder and OnOutput to Send. Nothing runs in
 * the background, so the program's output is taken in only while a call pumps. closed_ marks the
 * end of the terminal and status_ the end of the process, and the two can come in either order.
 */
#include "tests/support/pty_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "platform/cp437.h"
#include "platform/vga.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

PtySession::PtySession(const RunOptions& o) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(o.rows);
  ws.ws_col = static_cast<unsigned short>(o.cols);
  std::vector<std::string> argv_s{o.program};
  argv_s.insert(argv_s.end(), o.args.begin(), o.args.end());
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    // In the child, failures end in _exit, which skips the exit handlers and stream buffers copied
    // from the test process. WaitExit then reports code 126 for a bad directory and 127 for a
    // failed exec.
    if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0) _exit(126);
    if (o.term.empty())
      unsetenv("TERM");
    else
      setenv("TERM", o.term.c_str(), 1);
    unsetenv("LINES");
    unsetenv("COLUMNS");
    unsetenv("ESCDELAY");
    // A UTF-8 terminal unless a test says otherwise (the program takes the
    // character set from the locale).
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    // LANG counts only where LC_ALL and LC_CTYPE are unset, since both outrank it.
    setenv("LANG", "C.UTF-8", 1);
    if (o.delay_unit_us) {
      // The knob names the process it is for: this one, which the program replaces.
      const std::string knob = std::to_string(getpid()) + ":" + std::to_string(*o.delay_unit_us);
      setenv("ZENTH_TEST_DELAY_UNIT", knob.c_str(), 1);
    } else {
      unsetenv("ZENTH_TEST_DELAY_UNIT");
    }
    // The caller's variables come last, so they win over the settings above.
    for (const auto& [name, value] : o.env) setenv(name.c_str(), value.c_str(), 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // Pump relies on this to read until EAGAIN, and Send to get control back when the pty takes no
  // more input.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

  vt_ = vterm_new(o.rows, o.cols);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &PtySession::OnOutput, this);
  screen_ = vterm_obtain_screen(vt_);
  callbacks_.settermprop = &PtySession::OnTermProp;
  callbacks_.sb_pushline = &PtySession::OnScrollBack;
  cp437_ = o.cp437_terminal;
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

PtySession::~PtySession() {
  // Once WaitExit has taken the status, the pid may belong to another process, so only a child not
  // yet reaped is killed.
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    int st = 0;
    waitpid(pid_, &st, 0);
  }
  if (master_ >= 0) close(master_);
  if (vt_) vterm_free(vt_);
}

int PtySession::OnTermProp(VTermProp prop, VTermValue* val, void* user) {
  auto* self = static_cast<PtySession*>(user);
  if (prop == VTERM_PROP_ALTSCREEN) {
    self->alt_screen_ = val->boolean;
    if (val->boolean) self->alt_screen_used_ = true;
  } else if (prop == VTERM_PROP_CURSORVISIBLE) {
    self->cursor_visible_ = val->boolean;
  } else if (prop == VTERM_PROP_CURSORSHAPE) {
    self->cursor_shape_ = val->number;
  }
  return 1;
}

int PtySession::OnScrollBack(int, const VTermScreenCell*, void* user) {
  ++static_cast<PtySession*>(user)->scrolled_off_;
  return 1;
}

// libvterm calls this for encoded keys and also for its answers to the program's queries, such as
// a cursor position report; those come while Show is running.
void PtySession::OnOutput(const char* bytes, size_t len, void* user) {
  static_cast<PtySession*>(user)->Send(std::string_view(bytes, len));
}

void PtySession::Show(const char* bytes, size_t len) {
  transcript_.append(bytes, len);
  if (!cp437_) {
    vterm_input_write(vt_, bytes, len);
    return;
  }
  // The code page's glyphs for the bytes from 128 up; the rest (text and
  // control sequences) as it is.
  std::string shown;
  for (size_t i = 0; i < len; ++i) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    if (b < 0x80)
      shown += bytes[i];
    else
      pc::AppendUtf8(shown, pc::Cp437ToUnicode(b));
  }
  vterm_input_write(vt_, shown.data(), shown.size());
}

termios PtySession::Settings() const {
  termios t{};
  tcgetattr(master_, &t);
  return t;
}

void PtySession::Send(std::string_view bytes) {
  std::string encoded;
  if (cp437_) {
    // What libvterm types as UTF-8 goes out as the code page's bytes.
    while (!bytes.empty()) {
      char32_t ch = 0;
      int n = pc::DecodeUtf8(bytes, &ch);
      // ASCII and bytes that do not decode go out singly as they are; U+00E9 arrives as C3 A9 and
      // leaves as 0x82. A character the code page lacks is dropped.
      if (n == 0 || ch < 0x80) {
        encoded += bytes.front();
        bytes.remove_prefix(1);
        continue;
      }
      bytes.remove_prefix(static_cast<size_t>(n));
      if (auto b = pc::UnicodeToCp437(ch)) encoded += static_cast<char>(*b);
    }
    bytes = encoded;
  }
  while (!bytes.empty() && !closed_) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      // The program may itself be stuck writing to a full pty; taking in its output lets it get
      // back to reading.
      Pump(5);
      continue;
    }
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void PtySession::Key(VTermKey key, VTermModifier mod) { vterm_keyboard_key(vt_, key, mod); }

void PtySession::Char(char32_t ch, VTermModifier mod) { vterm_keyboard_unichar(vt_, ch, mod); }

bool PtySession::Pump(int timeout_ms) {
  if (closed_) return false;
  pollfd p{master_, POLLIN, 0};
  // A timeout returns true: the result tells whether the terminal is still open, not whether bytes
  // came.
  if (poll(&p, 1, timeout_ms) <= 0) return true;
  char buf[65536];
  for (;;) {
    ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) {
      Show(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    closed_ = true;  // EIO: every slave descriptor is closed
    break;
  }
  return !closed_;
}

// Makes one successful read at most, so the rest stays in the pty for the next call. max_bytes
// must be at least 1, because a read of 0 bytes counts as closed.
bool PtySession::PumpAtMost(size_t max_bytes, int timeout_ms) {
  if (closed_) return false;
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return true;
  std::string buf(max_bytes, '\0');
  ssize_t n;
  do {
    n = read(master_, buf.data(), buf.size());
  } while (n < 0 && errno == EINTR);
  if (n > 0) {
    Show(buf.data(), static_cast<size_t>(n));
  } else if (!(n < 0 && errno == EAGAIN)) {
    closed_ = true;  // EIO: every slave descriptor is closed
  }
  return !closed_;
}

bool PtySession::WaitFor(const std::function<bool()>& pred, int timeout_ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  // The screen is judged only once the program has paused its output, so
  // that a redraw read half-way never counts.
  constexpr int kQuietMs = 25;
  for (;;) {
    // With output at 0 and 20 ms, pred is first asked at about 45 ms, after a full quiet wait. A
    // closed terminal brings nothing more, so it is judged at once; at the deadline pred has the
    // last word even in mid-output.
    size_t before = transcript_.size();
    bool open = Pump(std::min(kQuietMs, MsLeft(deadline)));
    bool quiet = transcript_.size() == before;
    if ((quiet || !open) && pred()) return true;
    if (!open) return false;
    if (Clock::now() >= deadline) return pred();
  }
}

bool PtySession::WaitForText(int row, std::string_view text, int timeout_ms) {
  return WaitFor([&] { return RowText(row).find(text) != std::string::npos; }, timeout_ms);
}

// Pumping while it waits keeps a program with much left to write from blocking for good. The
// status is kept, so a later call does not wait for a reaped pid; exit code 3 reads as 0x300 until
// WEXITSTATUS unpacks it. On a timeout the program is left running.
std::optional<int> PtySession::WaitExit(int timeout_ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!status_) {
    int st = 0;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      status_ = st;
      break;
    }
    if (Clock::now() >= deadline) return std::nullopt;
    if (closed_) {
      // Pump returns at once on a closed terminal, so this sleep keeps the loop from spinning.
      usleep(10000);
      continue;
    }
    Pump(std::min(20, MsLeft(deadline)));
  }
  // Whatever the program wrote last is still in the pty.
  while (!closed_ && Pump(50)) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) break;
  }
  return status_;
}

std::string PtySession::RowText(int row) const {
  int rows = 0, cols = 0;
  vterm_get_size(vt_, &rows, &cols);
  std::string out;
  if (row < 1 || row > rows) return out;
  for (int c = 0; c < cols; ++c) {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, c}, &cell);
    char32_t ch = cell.chars[0] ? cell.chars[0] : U' ';
    pc::AppendUtf8(out, ch);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

ScreenCell PtySession::At(int row, int col) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
  ScreenCell out;
  out.ch = cell.chars[0] ? cell.chars[0] : U' ';
  out.bold = cell.attrs.bold;
  if (VTERM_COLOR_IS_INDEXED(&cell.fg)) out.fg_index = cell.fg.indexed.idx;
  if (VTERM_COLOR_IS_INDEXED(&cell.bg)) out.bg_index = cell.bg.indexed.idx;
  // The conversion rewrites a colour in place as RGB, so it works on copies.
  VTermColor fg = cell.fg, bg = cell.bg;
  vterm_screen_convert_color_to_rgb(screen_, &fg);
  vterm_screen_convert_color_to_rgb(screen_, &bg);
  out.fg = {fg.rgb.red, fg.rgb.green, fg.rgb.blue};
  out.bg = {bg.rgb.red, bg.rgb.green, bg.rgb.blue};
  return out;
}

int PtySession::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int PtySession::CursorCol() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

void PtySession::Resize(int rows, int cols) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  // libvterm's screen changes first, so that the redraw the signal sets off lands on a screen of
  // the new size.
  vterm_set_size(vt_, rows, cols);
  ioctl(master_, TIOCSWINSZ, &ws);  // the kernel sends SIGWINCH
}

void PtySession::ClaimSize(int rows, int cols) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ioctl(master_, TIOCSWINSZ, &ws);
}

void PtySession::CloseTerminal() {
  // Closing the master hangs up the terminal for the program. closed_ then stops later reads and
  // writes, and -1 keeps the destructor from closing the descriptor again.
  if (master_ >= 0) close(master_);
  master_ = -1;
  closed_ = true;
}

void PtySession::Signal(int sig) {
  if (pid_ > 0 && !status_) kill(pid_, sig);
}

int NearestVgaColour(Rgb rgb) {
  int best = 0, best_d = 1 << 30;
  for (int v = 0; v < 16; ++v) {
    const uint8_t* p = pc::kTextPaletteRgb[v];
    int d = (p[0] - rgb.r) * (p[0] - rgb.r) + (p[1] - rgb.g) * (p[1] - rgb.g) +
            (p[2] - rgb.b) * (p[2] - rgb.b);
    // On a tie the lower number stays. The largest distance, 3 * 255 * 255 = 195075, is well below
    // the starting 1 << 30.
    if (d < best_d) best = v, best_d = d;
  }
  return best;
}

}  // namespace e2e
