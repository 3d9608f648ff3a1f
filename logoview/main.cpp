// logoview: the group's logo in a window; its colours flow after a key.
#include "logoview/logo_viewer.h"
#include "platform/exit_chain.h"
#include "platform/frontends/window/window_frontend.h"

int main() {
  auto frontend = pc::MakeWindowFrontend("logoview");
  if (!frontend) return 1;  // the reason is on standard error already
  return pc::RunProgram(std::move(frontend), [] { logo::RunLogoViewer(); });
}
