// wavedemo: the bending picture demo in a window.
#include "platform/exit_chain.h"
#include "platform/frontends/window/window_frontend.h"
#include "platform/machine.h"
#include "wavedemo/demo.h"

int main() {
  pc::M().on_quit = [](int) { pc::Halt(0); };
  return pc::RunProgram(pc::MakeWindowFrontend("wavedemo"), [] {
    wave::StartUnits();
    wave::DemoMain();
  });
}
