// The window front end for a program that needs a window only sometimes
// (ZENTHAPP, when it has no terminal to use or is asked for a window):
// loaded on demand from a module, so that the program starts without SDL
// and the libraries SDL brings. The module binds to the program's own
// platform (the program is linked with its symbols exported).
#pragma once
#include <memory>
#include <string>

#include "platform/host_result.h"
#include "platform/machine.h"
#include "platform/window_options.h"

namespace pc {

// The module's file name. It is looked for beside the running program (the
// pack folder), then in the folder an install put the modules in
// (InstalledModuleFolder, host_paths.h).
inline constexpr const char* kWindowModule = "zenth-window.so";

// MakeWindowFrontend from the module: refused (host_result.h) when no window
// can be opened here or the module cannot be loaded.
FrontendResult LoadWindowFrontend(const std::string& title, const WindowOptions& options = {});

// The module's side: its one entry point, and the version of the interface
// between the two, which must match. The entry answers the front end, or
// nullptr with the reason in *why. No exception comes out of the module
// (window_module.cpp says why).
inline constexpr int kWindowModuleInterface = 2;
using WindowModuleEntry = Frontend* (*)(int interface, const char* title,
                                        const WindowOptions* options, std::string* why) noexcept;
inline constexpr const char* kWindowModuleEntry = "zenth_window_frontend";

}  // namespace pc
