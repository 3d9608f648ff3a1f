// What the terminal front end does outside its own calls: the signal
// handlers (quit, stop and ending signals reach the pump through a pipe,
// fatal ones give the terminal back first), the watch on a terminal that
// stops reading after a quit signal, and the hooks that give the terminal
// back when the program ends without shutting the front end down.
#pragma once
#include <termios.h>

#include <csignal>
#include <cstddef>
#include <iterator>
#include <string>

#include "platform/machine.h"

namespace pc::term {

// SIGALRM is the watch on the terminal's output after a quit signal.
inline constexpr int kQuitSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGWINCH, SIGALRM};
// Faults: the terminal is given back at once, then the signal goes to
// whoever had it before (a sanitizer's report) or ends the program.
inline constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// What the pump does with a signal that came through the pipe.
enum class SignalRole {
  kQuit,    // the program ends as after Ctrl+Break (M().quit_signal)
  kResize,  // the terminal may have changed its size
  kStop,    // SIGTSTP: give the terminal back and stop
  kResume,  // SIGCONT: take the terminal again and draw everything
  kEnd,     // any other signal whose default ends the process: give the
            // terminal back, then end by it as its default does
  kWatch,   // the front end's own alarm
};
SignalRole RoleOf(int sig);

// The front end's handlers while it lives; the ones before come back when
// it goes. Made before curses starts, so that curses leaves these signals
// to us. A stop or ending signal that was ignored or handled by someone
// else when the front end started is left so. Throws std::runtime_error
// when the signal pipe cannot be made.
class SignalHandlers {
 public:
  SignalHandlers();
  ~SignalHandlers();
  SignalHandlers(const SignalHandlers&) = delete;
  SignalHandlers& operator=(const SignalHandlers&) = delete;

 private:
  bool taken_[NSIG] = {};
};

// The read end of the signal pipe: each byte is a signal number.
int SignalPipe();
// Whether a SIGWINCH since the last call came from the kernel, which sends
// it when the size changes: then the terminal's contents may be gone even
// where the size is the same again. (A kill -WINCH says nothing.)
bool TakeSizeChanged();

// Stops the process as SIGTSTP's default action does (not at all in an
// orphaned process group, which nobody could continue); the front end's
// handler is back when it continues.
void StopAsTstpDoes();
// Ends the process by the signal as its default action does.
[[noreturn]] void EndBySignal(int sig);

// Starts the watch of the terminal's output (term_fd) that curses writes
// through its own descriptor (curses_fd), with no quit signal seen yet.
void WatchOutput(int term_fd, int curses_fd);
// Ends it, before curses_fd is closed and its number can be reused.
void StopWatchingOutput();
// True once the terminal took nothing after a quit signal: curses writes
// to nowhere since.
bool OutputStuck();

// Writes the bytes to the terminal; nothing once it is stuck.
void WriteAll(int fd, const std::string& s);

// What a crash must write to give the terminal back, and its modes to set
// again; prepared in advance so that a fatal signal handler can use it.
void ArmEmergency(int in_fd, int out_fd, const termios* saved, const std::string& leave);
void DisarmEmergency();
// Writes the prepared bytes as far as the terminal takes them within ms,
// never waiting in a write.
void WriteEmergencyWithin(int fd, int ms);

// The front end running now, or null; Shutdown is called on it when the
// program calls exit() or dies of an uncaught exception.
void SetActive(Frontend* frontend);
Frontend* Active();
void InstallExitHooks();

}  // namespace pc::term
