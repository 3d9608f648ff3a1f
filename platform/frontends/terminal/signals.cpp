#include "platform/frontends/terminal/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace pc::term {
namespace {

// Everything a signal handler reads or changes. Signals reach the pump
// through the pipe: the handler writes the signal number, poll() wakes up.
// The terminal's output, the descriptor curses writes it through, and
// /dev/null to put in that one's place when the terminal takes nothing
// after a quit signal (then output_stuck is set).
struct SignalState {
  int pipe[2] = {-1, -1};
  std::atomic<int> term_out_fd{-1};
  std::atomic<int> curses_out_fd{-1};
  int null_fd = -1;
  volatile sig_atomic_t quitting = 0;
  volatile sig_atomic_t output_stuck = 0;
  volatile sig_atomic_t alarm_armed = 0;  // the watch's alarm is set
  // A SIGWINCH came from the kernel: the terminal's size did change (if
  // perhaps back again), not only someone's kill -WINCH.
  volatile sig_atomic_t size_changed = 0;
};
SignalState g_signals;

// The actions the front end's handlers took the place of, by signal: the
// fatal handler hands a signal on to its action before.
struct sigaction g_previous[NSIG];

// What a crash needs to give the terminal back, for async-signal-safe calls.
struct EmergencyRestore {
  std::atomic<bool> armed{false};
  int in_fd = -1, out_fd = -1;
  bool have_termios = false;
  termios saved{};
  char leave[1024] = {};
  size_t leave_len = 0;
};
EmergencyRestore g_emergency;

Frontend* g_active = nullptr;
std::terminate_handler g_previous_terminate = nullptr;

// A write to a terminal that reads nothing never returns, and curses tries
// again when a signal cuts it short. Once asked to quit, the terminal is
// looked at now and then every second until the program has ended; found
// full, curses writes to nowhere from then on, so that the program reaches
// its end.
void LookAtOutput() {
  int curses_fd = g_signals.curses_out_fd.load();
  if (!g_signals.quitting || curses_fd < 0 || g_signals.null_fd < 0 || g_signals.output_stuck)
    return;
  pollfd p{g_signals.term_out_fd.load(), POLLOUT, 0};
  if (poll(&p, 1, 0) == 0) {
    g_signals.output_stuck = 1;
    dup2(g_signals.null_fd, curses_fd);
    return;
  }
  g_signals.alarm_armed = 1;
  alarm(1);
}

void OnSignal(int sig, siginfo_t* info, void*) {
  int saved = errno;
  if (sig == SIGWINCH && info != nullptr && info->si_code == SI_KERNEL) g_signals.size_changed = 1;
  const bool watch = sig == SIGALRM && g_signals.alarm_armed;
  if (!watch) {
    unsigned char b = static_cast<unsigned char>(sig);
    ssize_t ignored = write(g_signals.pipe[1], &b, 1);
    (void)ignored;
  }
  const SignalRole role = RoleOf(sig);
  if (!watch && (role == SignalRole::kQuit || role == SignalRole::kEnd)) g_signals.quitting = 1;
  LookAtOutput();
  errno = saved;
}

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

// The terminal first; then the signal goes where it went before the front
// end (a sanitizer's handler reports the crash, else the default ends the
// program). A fault comes again as the handler returns, at the same place,
// now to that action; a signal that was sent is sent again.
void OnFatalSignal(int sig, siginfo_t* info, void*) {
  RestoreInEmergency();
  struct sigaction previous = g_previous[sig];
  if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN)
    previous.sa_handler = SIG_DFL;  // an ignored fault would come back for ever
  sigaction(sig, &previous, nullptr);
  const bool comes_again = info != nullptr && info->si_code > 0 &&
                           (sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL);
  if (!comes_again) raise(sig);
}

void ShutdownActive() {
  if (g_active) g_active->Shutdown();
}

void OnTerminate() {
  ShutdownActive();
  if (g_previous_terminate) g_previous_terminate();
  std::abort();
}

// Nobody else's: the default action, or ignored where that is the
// signal's default anyway.
bool Unclaimed(const struct sigaction& sa) {
  return !(sa.sa_flags & SA_SIGINFO) && (sa.sa_handler == SIG_DFL || sa.sa_handler == SIG_IGN);
}

}  // namespace

SignalRole RoleOf(int sig) {
  switch (sig) {
    case SIGTERM:
    case SIGHUP:
    case SIGINT: return SignalRole::kQuit;
    case SIGWINCH: return SignalRole::kResize;
    case SIGTSTP: return SignalRole::kStop;
    case SIGCONT: return SignalRole::kResume;
    default: return SignalRole::kEnd;
  }
}

SignalHandlers::SignalHandlers() {
  if (g_signals.pipe[0] < 0) {
    if (pipe2(g_signals.pipe, O_NONBLOCK | O_CLOEXEC) != 0)
      throw std::runtime_error("cannot create the signal pipe");
  }
  auto take = [this](int sig, bool always, bool fatal) {
    struct sigaction before {};
    if (sigaction(sig, nullptr, &before) != 0) return;
    // A stop or ending signal someone else handles, or that the program
    // was started with ignored, stays theirs; SIGALRM is taken where nobody
    // else handles it (ignored is its own default for the watch).
    const bool default_action = Unclaimed(before) && before.sa_handler == SIG_DFL;
    if (!always && !default_action && !(sig == SIGALRM && Unclaimed(before))) return;
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    if (fatal) {
      sa.sa_sigaction = OnFatalSignal;
      sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    } else {
      sa.sa_sigaction = OnSignal;
      sa.sa_flags = SA_SIGINFO;
    }
    g_previous[sig] = before;
    sigaction(sig, &sa, nullptr);
    taken_[sig] = true;
  };
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGWINCH, SIGCONT}) take(sig, true, false);
  for (int sig : kFatalSignals) take(sig, true, true);
  take(SIGALRM, false, false);
  take(SIGTSTP, false, false);
  // Every other signal whose default action ends the process.
  for (int sig : {SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,
                  SIGPWR, SIGSTKFLT})
    take(sig, false, false);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) take(sig, false, false);
}

SignalHandlers::~SignalHandlers() {
  for (int sig = 1; sig < NSIG; ++sig)
    if (taken_[sig]) sigaction(sig, &g_previous[sig], nullptr);
}

int SignalPipe() { return g_signals.pipe[0]; }

bool TakeSizeChanged() {
  const bool changed = g_signals.size_changed != 0;
  g_signals.size_changed = 0;
  return changed;
}

void StopAsTstpDoes() {
  struct sigaction dfl {
  }, ours{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &ours);
  sigset_t tstp, before;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, &before);
  raise(SIGTSTP);  // stops here until SIGCONT
  sigprocmask(SIG_SETMASK, &before, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
}

void EndBySignal(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);  // a signal whose default does not end the process after all
}

void WatchOutput(int term_fd, int curses_fd) {
  if (g_signals.null_fd < 0) g_signals.null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  g_signals.output_stuck = 0;
  g_signals.quitting = 0;
  g_signals.term_out_fd = term_fd;
  g_signals.curses_out_fd = curses_fd;
}

void StopWatchingOutput() {
  g_signals.curses_out_fd = -1;
  // Only the watch's own alarm: another one belongs to someone else.
  if (g_signals.alarm_armed) alarm(0);
  g_signals.alarm_armed = 0;
}

bool OutputStuck() { return g_signals.output_stuck != 0; }

void WriteAll(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size() && !g_signals.output_stuck) {
    ssize_t n = write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

void ArmEmergency(int in_fd, int out_fd, const termios* saved, const std::string& leave) {
  g_emergency.in_fd = in_fd;
  g_emergency.out_fd = out_fd;
  g_emergency.have_termios = saved != nullptr;
  if (saved) g_emergency.saved = *saved;
  g_emergency.leave_len = std::min(leave.size(), sizeof g_emergency.leave);
  std::memcpy(g_emergency.leave, leave.data(), g_emergency.leave_len);
  g_emergency.armed = true;
}

void DisarmEmergency() { g_emergency.armed = false; }

void WriteEmergencyWithin(int fd, int ms) {
  const char* bytes = g_emergency.leave;
  size_t len = g_emergency.leave_len;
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

void SetActive(Frontend* frontend) { g_active = frontend; }
Frontend* Active() { return g_active; }

void InstallExitHooks() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  g_previous_terminate = std::set_terminate(OnTerminate);
  std::atexit(ShutdownActive);
}

}  // namespace pc::term
