// logoview: the group's logo in a window; its colours flow after a key.
#include <cstdio>

#include "logoview/logo_viewer.h"
#include "platform/exit_chain.h"
#include "platform/frontends/window/window_frontend.h"

int main() {
  auto frontend = pc::MakeWindowFrontend("logoview");
  if (!frontend) {
    std::fprintf(stderr, "logoview: no window can be opened here\n");
    return 1;
  }
  return pc::RunProgram(std::move(frontend), [] { logo::RunLogoViewer(); });
}
