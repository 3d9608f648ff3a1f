#include "platform/frontends/window/window_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>

namespace pc {
namespace {

// The folder of the running program (its links resolved), "" if unknown.
std::string ProgramDir() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  path[n] = '\0';
  const char* slash = std::strrchr(path, '/');
  return slash ? std::string(path, static_cast<size_t>(slash - path)) : std::string();
}

// The module's entry, loaded once for the process's life (the front end's
// code stays in use until the end); nullptr with the reason in why.
WindowModuleEntry LoadModule(std::string& why) {
  static WindowModuleEntry entry = nullptr;
  static std::string failed;
  if (entry || !failed.empty()) {
    why = failed;
    return entry;
  }
  const std::string dir = ProgramDir();
  if (dir.empty()) {
    failed = std::string("cannot find ") + kWindowModule + " (where this program is is unknown)";
  } else {
    std::string tried;
    for (const char* sub : kWindowModuleDirs) {
      const std::string path = dir + "/" + sub + "/" + kWindowModule;
      if (access(path.c_str(), F_OK) != 0) {
        tried += (tried.empty() ? "" : ", ") + path;
        continue;
      }
      void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!module) {
        failed = std::string("cannot load ") + kWindowModule + ": " + dlerror();
        break;
      }
      entry = reinterpret_cast<WindowModuleEntry>(dlsym(module, kWindowModuleEntry));
      if (!entry) failed = path + " is not the window front end (no " + kWindowModuleEntry + ")";
      break;
    }
    if (!entry && failed.empty())
      failed = std::string("cannot find ") + kWindowModule + " in " + tried;
  }
  why = failed;
  return entry;
}

}  // namespace

FrontendResult LoadWindowFrontend(const std::string& title) {
  std::string why;
  WindowModuleEntry entry = LoadModule(why);
  if (!entry) return Refusal{why};
  std::unique_ptr<Frontend> frontend(entry(kWindowModuleInterface, title.c_str(), &why));
  if (!frontend) return Refusal{why};
  return frontend;
}

}  // namespace pc
