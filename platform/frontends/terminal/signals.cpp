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
};
SignalState g_signals;

// What a crash needs to give the terminal back, for async-signal-safe calls.
struct EmergencyRestore {
  std::atomic<bool> armed{false};
  int in_fd = -1, out_fd = -1;
  bool have_termios = false;
  termios saved{};
  char leave[512] = {};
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
  alarm(1);
}

void OnSignal(int sig) {
  int saved = errno;
  if (sig != SIGALRM) {
    unsigned char b = static_cast<unsigned char>(sig);
    ssize_t ignored = write(g_signals.pipe[1], &b, 1);
    (void)ignored;
  }
  if (sig != SIGWINCH && sig != SIGALRM) g_signals.quitting = 1;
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

void OnFatalSignal(int sig) {
  RestoreInEmergency();
  signal(sig, SIG_DFL);
  raise(sig);
}

void ShutdownActive() {
  if (g_active) g_active->Shutdown();
}

void OnTerminate() {
  ShutdownActive();
  if (g_previous_terminate) g_previous_terminate();
  std::abort();
}

}  // namespace

SignalHandlers::SignalHandlers() {
  if (g_signals.pipe[0] < 0) {
    if (pipe2(g_signals.pipe, O_NONBLOCK | O_CLOEXEC) != 0)
      throw std::runtime_error("cannot create the signal pipe");
  }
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
}

SignalHandlers::~SignalHandlers() {
  size_t slot = 0;
  for (int sig : kQuitSignals) sigaction(sig, &old_actions_[slot++], nullptr);
  for (int sig : kFatalSignals) sigaction(sig, &old_actions_[slot++], nullptr);
}

int SignalPipe() { return g_signals.pipe[0]; }

void WatchOutput(int term_fd, int curses_fd) {
  if (g_signals.null_fd < 0) g_signals.null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  g_signals.output_stuck = 0;
  g_signals.quitting = 0;
  g_signals.term_out_fd = term_fd;
  g_signals.curses_out_fd = curses_fd;
}

void StopWatchingOutput() {
  g_signals.curses_out_fd = -1;
  alarm(0);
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
