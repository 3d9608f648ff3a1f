// The front end itself: starts curses on the terminal, pumps signals and
// keys, and gives the terminal back at the end. Drawing is in screen.cpp,
// key reading in input.cpp, signal handling and the emergency way back in
// signals.cpp.
#include "platform/frontends/terminal/terminal_frontend.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/frontends/terminal/curses_use.h"
#include "platform/frontends/terminal/handles.h"
#include "platform/frontends/terminal/input.h"
#include "platform/frontends/terminal/screen.h"
#include "platform/frontends/terminal/signals.h"
#include "platform/frontends/terminal/terminal_type.h"

namespace pc {
namespace {

using term::UniqueFd;
using term::UniqueFile;

// How long a stuck terminal gets to take the sequence that gives it back.
constexpr int kStuckWaitMs = 500;

struct ScreenDeleter {
  void operator()(SCREEN* screen) const { delscreen(screen); }
};
using UniqueScreen = std::unique_ptr<SCREEN, ScreenDeleter>;

// Whether the terminal shows code page 437 rather than UTF-8, by the locale
// the environment names (LC_ALL, LC_CTYPE or LANG, the first one set): a
// locale of another character set than UTF-8 means a terminal of 8-bit
// characters, taken to be a DOS one. Where none is named (a bare ssh or
// container session) the terminal is UTF-8, as today's terminals are; wide
// characters then go out as UTF-8 whatever the C library's locale is.
bool Cp437Terminal() {
  const char* named = nullptr;
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(var);
    if (v != nullptr && *v != '\0') {
      named = v;
      break;
    }
  }
  const bool known = std::setlocale(LC_CTYPE, "") != nullptr;
  const char* codeset = nl_langinfo(CODESET);
  bool utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
  if (named != nullptr && !known) {
    // A locale this machine lacks: its name says what the terminal takes.
    std::string name = named;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    utf8 = name.find("utf-8") != std::string::npos || name.find("utf8") != std::string::npos;
  }
  if (named == nullptr) utf8 = true;
  if (utf8 && (codeset == nullptr || std::strcmp(codeset, "UTF-8") != 0)) {
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C.utf8");
  }
  return !utf8;
}

// PuTTY's own descriptions (putty, putty-256color, putty-sco ...).
bool IsPutty(const char* name) { return name != nullptr && std::strncmp(name, "putty", 5) == 0; }

// Keys that end the program while the terminal is too small to show it:
// Ctrl+C as everywhere, and what else a user tries to get out with (Esc,
// q, Ctrl+\, Ctrl+D).
bool IsWayOut(BiosKey k) {
  return IsBreakKey(k) || k == BiosKey{27, 0x01} || k.ch == 'q' || k.ch == 'Q' ||
         k == BiosKey{0x1C, 0x2B} || k == BiosKey{0x04, 0x20};
}

// Bells closer together than this sound as one: a terminal cannot sound
// them faster, and a paste past an answer's end would ring thousands.
constexpr auto kBellGap = std::chrono::milliseconds(100);

// curses on the streams, as the terminal type (null: $TERM); null when the
// terminal cannot show a screen. A type without a description here is shown
// with an xterm-compatible one; note then says which, for the user.
UniqueScreen OpenScreen(const char* type, FILE* out, FILE* in, std::string& note) {
  UniqueScreen screen(newterm(type, out, in));
  if (!screen) {
    const char* name = type ? type : std::getenv("TERM");
    for (const std::string& fallback : term::FallbackTypes(name, std::getenv("COLORTERM"))) {
      screen.reset(newterm(fallback.c_str(), out, in));
      if (!screen) continue;
      note = (name && *name ? "Unknown TERM \"" + std::string(name) + "\""
                            : std::string("TERM is not set")) +
             ": the screen was drawn as \"" + fallback + "\".";
      break;
    }
  }
  if (screen && !term::Cap("cup")) {
    // A terminal that cannot place the cursor (dumb, hard copy) cannot show a screen.
    endwin();
    screen.reset();
  }
  return screen;
}

// While it lives, LINES and COLUMNS say the terminal's size bounded by the
// screen's, which curses takes over the terminal's own when it starts; the
// environment is as it was again afterwards.
class SmallStart {
 public:
  SmallStart(int in_fd, int out_fd) {
    winsize ws{};
    if (ioctl(out_fd, TIOCGWINSZ, &ws) != 0 && ioctl(in_fd, TIOCGWINSZ, &ws) != 0) return;
    if (ws.ws_row == 0 || ws.ws_col == 0) return;
    Set(0, "LINES", std::min<int>(ws.ws_row, kTextRows));
    Set(1, "COLUMNS", std::min<int>(ws.ws_col, kTextCols));
  }
  ~SmallStart() {
    for (const Saved& s : saved_) {
      if (s.name == nullptr) continue;
      if (s.had)
        setenv(s.name, s.value.c_str(), 1);
      else
        unsetenv(s.name);
    }
  }
  SmallStart(const SmallStart&) = delete;
  SmallStart& operator=(const SmallStart&) = delete;

 private:
  struct Saved {
    const char* name = nullptr;
    bool had = false;
    std::string value;
  };
  void Set(int slot, const char* name, int value) {
    const char* before = std::getenv(name);
    saved_[slot] = {name, before != nullptr, before ? before : ""};
    setenv(name, std::to_string(value).c_str(), 1);
  }
  Saved saved_[2];
};

// One line on standard error; a closed pipe there costs the line, not the
// program (SIGPIPE is ignored for the write).
void TellNote(const std::string& note) {
  struct sigaction ignore {
  }, before{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &before);
  std::fprintf(stderr, "%s\n", note.c_str());
  std::fflush(stderr);
  sigaction(SIGPIPE, &before, nullptr);
}

class TerminalFrontend : public Frontend {
 public:
  TerminalFrontend(const TerminalEndpoints& ends, UniqueFd owned);
  ~TerminalFrontend() override;

  void Present() override;
  void Pump(int timeout_ms) override;
  void Bell() override;
  void Shutdown() override;

 private:
  // Handles whatever is pending without waiting; true when anything came.
  bool Drain();
  void Wait(int timeout_ms);
  void OnKey(BiosKey key);
  // SIGTSTP: the terminal as it was found, then stopped until SIGCONT.
  void Suspend();
  // SIGCONT: curses' modes and everything on the screen again.
  void Resume();

  // Members go in the reverse order of their making, so that a constructor
  // that throws half way undoes exactly what it did.
  UniqueFd owned_;
  int in_fd_, out_fd_;
  termios saved_termios_{};
  bool have_termios_ = false;
  bool cp437_ = false;
  std::optional<term::SignalHandlers> signals_;
  UniqueFile in_fp_, out_fp_;
  UniqueScreen screen_;
  term::ScreenPainter painter_;
  term::InputReader input_;
  std::string type_note_;  // told at the end when the description was a stand-in

  bool active_ = false;
  bool input_dead_ = false;
  bool hangup_seen_ = false;
  std::optional<std::chrono::steady_clock::time_point> last_bell_;
};

TerminalFrontend::TerminalFrontend(const TerminalEndpoints& ends, UniqueFd owned)
    : owned_(std::move(owned)),
      in_fd_(ends.in_fd),
      out_fd_(ends.out_fd),
      painter_(ends.in_fd, ends.out_fd),
      input_(ends.in_fd, {[this](BiosKey k) { OnKey(k); }, [this] { Bell(); },
                          [this] { painter_.OnReport(); }}) {
  if (term::Active()) throw std::runtime_error("a terminal front end is already running");
  cp437_ = Cp437Terminal() || ends.options.charset == TerminalCharset::kCp437;
  have_termios_ = tcgetattr(in_fd_, &saved_termios_) == 0;
  signals_.emplace();

  in_fp_ = UniqueFile::OnCopyOf(in_fd_, "r");
  out_fp_ = UniqueFile::OnCopyOf(out_fd_, "w");
  const char* type = ends.term.empty() ? nullptr : ends.term.c_str();
  if (in_fp_ && out_fp_) {
    // curses starts at no more than the screen's size, whatever the
    // terminal claims (any size up to 65535 x 65535); the painter reads
    // the real one and keeps curses as small.
    SmallStart small(in_fd_, out_fd_);
    screen_ = OpenScreen(type, out_fp_.get(), in_fp_.get(), type_note_);
  }
  if (!screen_) {
    const char* name = type ? type : std::getenv("TERM");
    throw std::runtime_error(std::string("cannot show a screen on this terminal (type \"") +
                             (name ? name : "") + "\")");
  }
  set_term(screen_.get());
  term::WatchOutput(out_fd_, fileno(out_fp_.get()));
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  nodelay(stdscr, TRUE);
  set_escdelay(25);
  if (cp437_) meta(stdscr, TRUE);  // eight bits a character, as the terminal sends them
  painter_.SetUp({cp437_, isatty(in_fd_) && isatty(out_fd_)});
  painter_.KeypadToNumeric();
  input_.SetUpKeys(cp437_, IsPutty(termname()));
  input_.TypedAhead(painter_.TakeTypedAhead());

  active_ = true;
  term::SetActive(this);
  term::ArmEmergency(in_fd_, out_fd_, have_termios_ ? &saved_termios_ : nullptr,
                     painter_.LeaveSequence());
  // The machine must outlive the exit hook, so it is made before the hook.
  (void)M();
  term::InstallExitHooks();

  werase(stdscr);
  painter_.CheckSize();
}

TerminalFrontend::~TerminalFrontend() { Shutdown(); }

void TerminalFrontend::Present() {
  if (active_) painter_.Present();
}

void TerminalFrontend::Bell() {
  if (!active_) return;
  const auto now = std::chrono::steady_clock::now();
  if (last_bell_ && now - *last_bell_ < kBellGap) return;
  last_bell_ = now;
  beep();
}

void TerminalFrontend::OnKey(BiosKey key) {
  // The notice says how to get out, and those keys do at once.
  if (painter_.TooSmall() && IsWayOut(key)) {
    if (M().quit_signal == 0) M().quit_signal = SIGINT;
    return;
  }
  PushKey(key);
}

bool TerminalFrontend::Drain() {
  bool any = false;
  bool resize = false, resume = false;
  int end_signal = 0;
  unsigned char sigs[32];
  ssize_t n;
  while ((n = read(term::SignalPipe(), sigs, sizeof sigs)) > 0) {
    any = true;
    bool stop = false;
    for (ssize_t i = 0; i < n; ++i) {
      switch (term::RoleOf(sigs[i])) {
        case term::SignalRole::kResize: resize = true; break;
        case term::SignalRole::kQuit: M().quit_signal = sigs[i]; break;
        case term::SignalRole::kStop: stop = true; break;
        case term::SignalRole::kResume: resume = true; break;
        case term::SignalRole::kEnd:
          if (end_signal == 0) end_signal = sigs[i];
          break;
        case term::SignalRole::kWatch: break;
      }
    }
    if (end_signal != 0) break;
    if (stop) {
      Suspend();  // back here after SIGCONT, whose byte comes next
      resume = true;
    }
  }
  if (end_signal != 0) {
    // Ended by the signal as its default would, with the terminal given back.
    Shutdown();
    term::EndBySignal(end_signal);
  }
  if (resume)
    Resume();
  else if (resize)
    painter_.HandleResize(term::TakeSizeChanged());
  if (!input_dead_ && input_.ReadKeys()) any = true;
  painter_.Tick();
  if (hangup_seen_ && !input_dead_) {
    // The terminal has gone: end as a hang-up signal would.
    input_dead_ = true;
    if (M().quit_signal == 0) M().quit_signal = SIGHUP;
    any = true;
  }
  return any;
}

void TerminalFrontend::Wait(int timeout_ms) {
  const int limit = painter_.WaitLimitMs();
  if (limit >= 0 && (timeout_ms < 0 || limit < timeout_ms)) timeout_ms = limit;
  pollfd fds[2] = {{term::SignalPipe(), POLLIN, 0}, {in_fd_, POLLIN, 0}};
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
  while (active_ && painter_.TooSmall() && M().quit_signal == 0) {
    Wait(-1);
    Drain();
  }
}

void TerminalFrontend::Suspend() {
  set_term(screen_.get());
  if (!term::OutputStuck()) painter_.LeaveToCurses();
  curs_set(1);
  endwin();
  painter_.GiveBackModes();
  if (have_termios_) tcsetattr(in_fd_, TCSADRAIN, &saved_termios_);
  term::StopAsTstpDoes();
}

void TerminalFrontend::Resume() {
  set_term(screen_.get());
  // The shell may have set its own modes meanwhile, or cleared the screen.
  reset_prog_mode();
  clearok(curscr, TRUE);
  wnoutrefresh(stdscr);
  doupdate();
  painter_.Resume();
}

void TerminalFrontend::Shutdown() {
  if (!active_) return;
  active_ = false;
  term::SetActive(nullptr);
  set_term(screen_.get());
  if (!term::OutputStuck()) painter_.LeaveToCurses();
  curs_set(1);
  endwin();
  term::DisarmEmergency();
  // A terminal stuck at a quit signal is not waited for: its modes come back
  // at once, and of the way back only what it takes without waiting.
  bool stuck = term::OutputStuck();
  if (have_termios_ && (stuck || tcsetattr(in_fd_, TCSADRAIN, &saved_termios_) != 0))
    tcsetattr(in_fd_, TCSANOW, &saved_termios_);
  if (stuck) {
    term::WriteEmergencyWithin(out_fd_, kStuckWaitMs);
  } else {
    painter_.GiveBackModes();
    painter_.WriteLastRows(have_termios_ ? &saved_termios_ : nullptr);
    if (!type_note_.empty()) TellNote(type_note_);
  }
  screen_.reset();
  // No signal may redirect the descriptor once its number can be reused.
  term::StopWatchingOutput();
  in_fp_.reset();
  out_fp_.reset();
  signals_.reset();
}

// The front end on the endpoints; what keeps it from starting is the refusal.
FrontendResult Start(const TerminalEndpoints& endpoints, UniqueFd owned) {
  try {
    return std::make_unique<TerminalFrontend>(endpoints, std::move(owned));
  } catch (const std::runtime_error& e) {
    return Refusal{e.what()};
  }
}

}  // namespace

FrontendResult MakeTerminalFrontend(const TerminalEndpoints& endpoints) {
  return Start(endpoints, UniqueFd());
}

FrontendResult MakeTerminalFrontend(const TerminalOptions& options) {
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))
    return Start(TerminalEndpoints{STDIN_FILENO, STDOUT_FILENO, "", options}, UniqueFd());
  UniqueFd fd(open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY));
  if (!fd) return Refusal{"no terminal to run in"};
  int raw_fd = fd.get();
  return Start(TerminalEndpoints{raw_fd, raw_fd, "", options}, std::move(fd));
}

}  // namespace pc
