// wavedemo: the bending picture demo in a window.
#include "platform/exit_chain.h"
#include "platform/frontends/window/window_frontend.h"
#include "platform/machine.h"
#include "wavedemo/demo.h"

int main() {
  auto frontend = pc::MakeWindowFrontend("wavedemo");
  // Without a window no key could ever come: the keys screen would wait
  // for SPACE for ever. The reason is on standard error already.
  if (!frontend) return 1;
  pc::M().on_quit = [](int) { pc::Halt(0); };
  return pc::RunProgram(std::move(frontend), [] {
    wave::StartUnits();
    wave::DemoMain();
  });
}
