// ZENTHAPP: the application generator. Runs in the terminal it was started
// from, or in a window of its own when there is none (or the terminal
// cannot show it); in the browser, in the page.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/exit_chain.h"
#include "platform/host_result.h"
#include "platform/machine.h"
#include "zenthapp/console.h"
#include "zenthapp/flow.h"
#ifdef __EMSCRIPTEN__
#include "platform/frontends/web/web_frontend.h"
#else
#include "platform/frontends/terminal/terminal_frontend.h"
#include "platform/frontends/window/window_loader.h"

namespace {

// The terminal the program was started from. Without one on both standard
// input and output a window is the better choice than /dev/tty.
pc::FrontendResult StartingTerminal() {
  if (!isatty(STDIN_FILENO)) return pc::Refusal{"standard input is not a terminal"};
  if (!isatty(STDOUT_FILENO)) return pc::Refusal{"standard output is not a terminal"};
  return pc::MakeTerminalFrontend();
}

}  // namespace
#endif

int main() {
#ifdef __EMSCRIPTEN__
  pc::FrontendResult frontend = pc::MakeWebFrontend("ZENTHAPP");
#else
  pc::FrontendResult frontend = StartingTerminal();
  if (!frontend) {
    const std::string no_terminal = frontend.why();
    frontend = pc::LoadWindowFrontend("ZENTHAPP");
    if (!frontend) {
      // One line that says what was tried and why neither worked.
      const std::string& no_window = frontend.why();
      std::fprintf(stderr,
                   "ZENTHAPP: needs a terminal or a display; tried the terminal (%s) and a "
                   "window (%s)\n",
                   no_terminal.c_str(), no_window.empty() ? "none opened" : no_window.c_str());
      return 1;
    }
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))
      std::fprintf(stderr, "ZENTHAPP: %s; shown in a window instead\n", no_terminal.c_str());
  }
#endif
  // SIGTERM, SIGHUP and a closed window end the program as Ctrl+Break does.
  pc::M().on_quit = [](int) { zenth::BreakProgram(); };
  return pc::RunProgram(std::move(frontend).value(), [] { zenth::RunFlow(); });
}
