// logoview: the group's logo in a window; its colours flow after a key.
#include "logoview/logo_viewer.h"
#include "platform/exit_chain.h"
#ifdef __EMSCRIPTEN__
#include "platform/frontends/web/web_frontend.h"
#else
#include "platform/frontends/window/window_frontend.h"
#endif

int main() {
#ifdef __EMSCRIPTEN__
  auto frontend = pc::MakeWebFrontend("logoview");
#else
  auto frontend = pc::MakeWindowFrontend("logoview");
#endif
  if (!frontend) return 1;  // the reason is on standard error already
  return pc::RunProgram(std::move(frontend), [] { logo::RunLogoViewer(); });
}
