// wavedemo: the bending picture demo in a window.
#include <cstdio>

#include "platform/exit_chain.h"
#ifdef __EMSCRIPTEN__
#include "platform/frontends/web/web_frontend.h"
#else
#include "platform/frontends/window/window_frontend.h"
#endif
#include "platform/machine.h"
#include "wavedemo/demo.h"

int main() {
#ifdef __EMSCRIPTEN__
  pc::FrontendResult frontend = pc::MakeWebFrontend("wavedemo");
#else
  pc::FrontendResult frontend = pc::MakeWindowFrontend("wavedemo");
#endif
  // Without a window no key could ever come: the keys screen would wait
  // for SPACE for ever.
  if (!frontend) {
    std::fprintf(stderr, "wavedemo: no window can be opened here: %s\n", frontend.why().c_str());
    return 1;
  }
  pc::M().on_quit = [](int) { pc::Halt(0); };
  return pc::RunProgram(std::move(frontend).value(), [] {
    wave::StartUnits();
    wave::DemoMain();
  });
}
