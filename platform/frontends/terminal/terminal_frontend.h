// The terminal front end: shows the text screen in the terminal the program
// was started from (ncursesw) and turns the terminal's keys into BIOS keys.
#pragma once
#include <memory>
#include <string>

#include "platform/host_result.h"
#include "platform/machine.h"

namespace pc {

// On the program's terminal: standard input and output when both are
// terminals, /dev/tty otherwise. Refused (host_result.h) when there is no
// terminal or it cannot show the screen, e.g. "no terminal to run in".
FrontendResult MakeTerminalFrontend();

// On given descriptors and terminal type (empty: $TERM), for tests and
// measurements that run the front end on a pseudo-terminal of their own.
struct TerminalEndpoints {
  int in_fd = 0;
  int out_fd = 1;
  std::string term;
};
FrontendResult MakeTerminalFrontend(const TerminalEndpoints& endpoints);

}  // namespace pc
