// ZENTHAPP: the application generator. Runs in the terminal it was started
// from, or in a window of its own when there is none.
#include <unistd.h>

#include "platform/exit_chain.h"
#include "platform/frontends/terminal/terminal_frontend.h"
#include "platform/frontends/window/window_frontend.h"
#include "platform/machine.h"
#include "zenthapp/console.h"
#include "zenthapp/flow.h"

int main() {
  std::unique_ptr<pc::Frontend> frontend;
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))
    frontend = pc::MakeTerminalFrontend();
  else
    frontend = pc::MakeWindowFrontend("ZENTHAPP");
  // SIGTERM, SIGHUP and a closed window end the program as Ctrl+Break does.
  pc::M().on_quit = [](int) { zenth::BreakProgram(); };
  return pc::RunProgram(std::move(frontend), [] { zenth::RunFlow(); });
}
