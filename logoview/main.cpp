// logoview: the group's logo in a window; its colours flow after a key.
#include <cstdio>

#include "logoview/logo_viewer.h"
#include "platform/exit_chain.h"
#ifdef __EMSCRIPTEN__
#include "platform/frontends/web/web_frontend.h"
#else
#include "platform/frontends/window/window_frontend.h"
#endif

int main() {
#ifdef __EMSCRIPTEN__
  pc::FrontendResult frontend = pc::MakeWebFrontend("logoview");
#else
  pc::FrontendResult frontend = pc::MakeWindowFrontend("logoview");
#endif
  if (!frontend) {
    std::fprintf(stderr, "logoview: no window can be opened here: %s\n", frontend.why().c_str());
    return 1;
  }
  return pc::RunProgram(std::move(frontend).value(), [] { logo::RunLogoViewer(); });
}
