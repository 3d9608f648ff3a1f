// The front end itself: starts curses on the terminal, pumps signals and
// keys, and gives the terminal back at the end. Drawing is in screen.cpp,
// key reading in input.cpp, signal handling and the emergency way back in
// signals.cpp.
#include "platform/frontends/terminal/terminal_frontend.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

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

// Makes sure wide characters go out as UTF-8 even when the locale is "C".
void UseUtf8Locale() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || std::strcmp(codeset, "UTF-8") != 0) {
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C.utf8");
  }
}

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

  // Members go in the reverse order of their making, so that a constructor
  // that throws half way undoes exactly what it did.
  UniqueFd owned_;
  int in_fd_, out_fd_;
  termios saved_termios_{};
  bool have_termios_ = false;
  std::optional<term::SignalHandlers> signals_;
  UniqueFile in_fp_, out_fp_;
  UniqueScreen screen_;
  term::ScreenPainter painter_;
  term::InputReader input_;
  std::string type_note_;  // told at the end when the description was a stand-in

  bool active_ = false;
  bool input_dead_ = false;
  bool hangup_seen_ = false;
};

TerminalFrontend::TerminalFrontend(const TerminalEndpoints& ends, UniqueFd owned)
    : owned_(std::move(owned)),
      in_fd_(ends.in_fd),
      out_fd_(ends.out_fd),
      painter_(ends.out_fd),
      input_(ends.in_fd) {
  if (term::Active()) throw std::runtime_error("a terminal front end is already running");
  UseUtf8Locale();
  have_termios_ = tcgetattr(in_fd_, &saved_termios_) == 0;
  signals_.emplace();

  in_fp_ = UniqueFile::OnCopyOf(in_fd_, "r");
  out_fp_ = UniqueFile::OnCopyOf(out_fd_, "w");
  const char* type = ends.term.empty() ? nullptr : ends.term.c_str();
  if (in_fp_ && out_fp_) screen_ = OpenScreen(type, out_fp_.get(), in_fp_.get(), type_note_);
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
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  set_escdelay(25);
  painter_.SetUp();
  input_.SetUpKeys();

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
  if (active_) beep();
}

bool TerminalFrontend::Drain() {
  bool any = false;
  unsigned char sigs[32];
  ssize_t n;
  while ((n = read(term::SignalPipe(), sigs, sizeof sigs)) > 0) {
    any = true;
    for (ssize_t i = 0; i < n; ++i) {
      if (sigs[i] == SIGWINCH)
        painter_.HandleResize();
      else
        M().quit_signal = sigs[i];
    }
  }
  if (!input_dead_ && input_.ReadKeys()) any = true;
  if (hangup_seen_ && !input_dead_) {
    // The terminal has gone: end as a hang-up signal would.
    input_dead_ = true;
    if (M().quit_signal == 0) M().quit_signal = SIGHUP;
    any = true;
  }
  return any;
}

void TerminalFrontend::Wait(int timeout_ms) {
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
    painter_.ResetShape();
    painter_.WriteLastRows(have_termios_ ? &saved_termios_ : nullptr);
    if (!type_note_.empty()) std::fprintf(stderr, "%s\n", type_note_.c_str());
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

FrontendResult MakeTerminalFrontend() {
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return Start(TerminalEndpoints{}, UniqueFd());
  UniqueFd fd(open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY));
  if (!fd) return Refusal{"no terminal to run in"};
  int raw_fd = fd.get();
  return Start(TerminalEndpoints{raw_fd, raw_fd, ""}, std::move(fd));
}

}  // namespace pc
