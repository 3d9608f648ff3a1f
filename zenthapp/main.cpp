// ZENTHAPP: the application generator. Runs in the terminal it was started
// from, or in a window of its own when there is none (or the terminal
// cannot show it).
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "platform/exit_chain.h"
#include "platform/frontends/terminal/terminal_frontend.h"
#include "platform/frontends/window/window_frontend.h"
#include "platform/machine.h"
#include "zenthapp/console.h"
#include "zenthapp/flow.h"

int main() {
  std::unique_ptr<pc::Frontend> frontend;
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    try {
      frontend = pc::MakeTerminalFrontend();
    } catch (const std::runtime_error& e) {
      std::fprintf(stderr, "ZENTHAPP: %s; trying a window instead\n", e.what());
    }
  }
  if (!frontend) frontend = pc::MakeWindowFrontend("ZENTHAPP");
  if (!frontend) {
    std::fprintf(stderr, "ZENTHAPP: needs a terminal of at least 80 x 25 or a graphical display\n");
    return 1;
  }
  // SIGTERM, SIGHUP and a closed window end the program as Ctrl+Break does.
  pc::M().on_quit = [](int) { zenth::BreakProgram(); };
  return pc::RunProgram(std::move(frontend), [] { zenth::RunFlow(); });
}
