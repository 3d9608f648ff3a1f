/*
 * Loads the window front end from a shared module at run time and returns it as an ordinary front
 * end. LoadWindowFrontend gets the entry function from LoadModule and then calls it; a failure in
 * either step becomes a Refusal with the reason. LoadModule keeps its outcome, entry or reason, in
 * statics, so later calls repeat it without searching again.
 */
#include "platform/frontends/window/window_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <vector>

#include "platform/host_paths.h"

namespace pc {
namespace {

// The module's entry, loaded once for the process's life (the front end's
// code stays in use until the end); nullptr with the reason in why.
WindowModuleEntry LoadModule(std::string& why) {
  static WindowModuleEntry entry = nullptr;
  static std::string failed;
  if (entry || !failed.empty()) {
    why = failed;
    return entry;
  }
  std::vector<std::string> folders;
  if (std::string beside = ExecutableFolder(); !beside.empty()) folders.push_back(beside);
  if (std::string installed = InstalledModuleFolder(); !installed.empty())
    folders.push_back(installed);
  if (folders.empty()) {
    failed = std::string("cannot find ") + kWindowModule + " (where this program is is unknown)";
  } else {
    std::string tried;
    for (const std::string& folder : folders) {
      // The root folder is turned into an empty string, so that "/" gives one leading slash and
      // not two.
      const std::string path = (folder == "/" ? "" : folder) + "/" + kWindowModule;
      // Only a path that access cannot find moves the search on. A file that is there but fails to
      // load ends it, so its own error is reported.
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

FrontendResult LoadWindowFrontend(const std::string& title, const WindowOptions& options) {
  std::string why;
  WindowModuleEntry entry = LoadModule(why);
  if (!entry) return Refusal{why};
  std::unique_ptr<Frontend> frontend(entry(kWindowModuleInterface, title.c_str(), &options, &why));
  if (!frontend) return Refusal{why};
  return frontend;
}

}  // namespace pc
