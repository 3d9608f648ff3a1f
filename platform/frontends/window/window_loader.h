// The window front end for a program that needs a window only sometimes
// (ZENTHAPP, when it has no terminal to use): loaded on demand from the
// module beside the program, so that the program starts without SDL and
// the libraries SDL brings. The module binds to the program's own platform
// (the program is linked with its symbols exported).
#pragma once
#include <memory>
#include <string>

#include "platform/host_result.h"
#include "platform/machine.h"

namespace pc {

// The module's file name, and where it is looked for, relative to the
// folder of the running program: beside it (the pack folder), then in an
// installed tree's lib/zenth/.
inline constexpr const char* kWindowModule = "zenth-window.so";
inline constexpr const char* kWindowModuleDirs[] = {".", "../lib/zenth"};

// MakeWindowFrontend from the module: refused (host_result.h) when no window
// can be opened here or the module cannot be loaded.
FrontendResult LoadWindowFrontend(const std::string& title);

// The module's side: its one entry point, and the version of the interface
// between the two, which must match. The entry answers the front end, or
// nullptr with the reason in *why.
inline constexpr int kWindowModuleInterface = 1;
using WindowModuleEntry = Frontend* (*)(int interface, const char* title, std::string* why);
inline constexpr const char* kWindowModuleEntry = "zenth_window_frontend";

}  // namespace pc
