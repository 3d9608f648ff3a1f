// ZENTHAPP: the application generator. Runs in the terminal it was started
// from, or in a window of its own when there is none (or the terminal
// cannot show it); in the browser, in the page.
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/exit_chain.h"
#include "platform/machine.h"
#include "zenthapp/console.h"
#include "zenthapp/flow.h"
#ifdef __EMSCRIPTEN__
#include "platform/frontends/web/web_frontend.h"
#else
#include "platform/frontends/terminal/terminal_frontend.h"
#include "platform/frontends/window/window_frontend.h"
#endif

int main() {
  std::unique_ptr<pc::Frontend> frontend;
#ifdef __EMSCRIPTEN__
  frontend = pc::MakeWebFrontend("ZENTHAPP");
#else
  // Why the terminal was not used; empty when it is.
  std::string no_terminal;
  if (!isatty(STDIN_FILENO)) {
    no_terminal = "standard input is not a terminal";
  } else if (!isatty(STDOUT_FILENO)) {
    no_terminal = "standard output is not a terminal";
  } else {
    try {
      frontend = pc::MakeTerminalFrontend();
    } catch (const std::runtime_error& e) {
      no_terminal = e.what();
    }
  }
  if (!frontend) {
    std::string no_window;
    frontend = pc::MakeWindowFrontend("ZENTHAPP", &no_window);
    if (!frontend) {
      // One line that says what was tried and why neither worked.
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
  return pc::RunProgram(std::move(frontend), [] { zenth::RunFlow(); });
}
