// The terminal front end: shows the text screen in the terminal the program
// was started from (ncursesw) and turns the terminal's keys into BIOS keys.
#pragma once
#include <memory>
#include <string>

#include "platform/host_result.h"
#include "platform/machine.h"

namespace pc {

// Which characters the terminal shows: UTF-8, or code page 437 where the
// locale the environment names has another character set; or code page 437
// whatever the locale (a terminal with a DOS font, as BBS terminals are):
// the screen's bytes go out as the DOS screen had them, typed bytes from
// 128 up are read as the code page's characters.
enum class TerminalCharset { kByLocale, kCp437 };

struct TerminalOptions {
  TerminalCharset charset = TerminalCharset::kByLocale;
};

// On the program's terminal: standard input and output when both are
// terminals, /dev/tty otherwise. Refused (host_result.h) when there is no
// terminal or it cannot show the screen, e.g. "no terminal to run in".
FrontendResult MakeTerminalFrontend(const TerminalOptions& options = {});

// On given descriptors and terminal type (empty: $TERM), for tests and
// measurements that run the front end on a pseudo-terminal of their own.
struct TerminalEndpoints {
  int in_fd = 0;
  int out_fd = 1;
  std::string term;
  TerminalOptions options = {};
};
FrontendResult MakeTerminalFrontend(const TerminalEndpoints& endpoints);

}  // namespace pc
