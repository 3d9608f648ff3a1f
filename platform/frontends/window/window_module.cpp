// The window front end as a module (zenth-window.so) for LoadWindowFrontend:
// its one entry point.
#include <type_traits>
#include <utility>

#include "platform/frontends/window/window_frontend.h"
#include "platform/frontends/window/window_loader.h"

extern "C" __attribute__((visibility("default"))) pc::Frontend* zenth_window_frontend(
    int interface, const char* title, const pc::WindowOptions* options, std::string* why) {
  if (interface != pc::kWindowModuleInterface) {
    *why = std::string(pc::kWindowModule) + " belongs to another build of the program";
    return nullptr;
  }
  pc::FrontendResult made = pc::MakeWindowFrontend(title, *options);
  if (!made) {
    *why = made.why();
    return nullptr;
  }
  return std::move(made).value().release();
}

static_assert(std::is_same_v<decltype(&zenth_window_frontend), pc::WindowModuleEntry>);
