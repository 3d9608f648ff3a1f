// The window front end as a module (zenth-window.so) for LoadWindowFrontend:
// its one entry point, and the front end as the program sees it.
//
// Outside the sanitizer build the program and the module each carry their
// own C++ runtime (platform/frontends/window/CMakeLists.txt). Objects pass
// between them freely (both runtimes are the same libstdc++, built from the
// same headers, and both allocate with the one malloc), but an exception
// must never: each runtime has its own unwinder and exception state. So
// nothing the program calls here lets one out: the entry and every
// operation of the front end are noexcept (an exception would have ended
// the program uncaught anyway; here it ends it at once), and the module
// leaves no code of its own in the program's state that the program's
// exceptions would unwind through (machine.h, DefaultOnQuit).
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/frontends/window/window_frontend.h"
#include "platform/frontends/window/window_loader.h"

namespace {

// Every operation of pc::Frontend, forwarded: one left out would answer
// the base's default instead of the window's.
class ModuleFrontend final : public pc::Frontend {
 public:
  explicit ModuleFrontend(std::unique_ptr<pc::Frontend> window) : window_(std::move(window)) {}
  ~ModuleFrontend() override = default;

  void Present() noexcept override { window_->Present(); }
  void Pump(int timeout_ms) noexcept override { window_->Pump(timeout_ms); }
  void PumpUntil(std::chrono::steady_clock::time_point deadline) noexcept override {
    window_->PumpUntil(deadline);
  }
  void Bell() noexcept override { window_->Bell(); }
  void Shutdown() noexcept override { window_->Shutdown(); }
  bool RealTime() const noexcept override { return window_->RealTime(); }
  bool FineTimers() const noexcept override { return window_->FineTimers(); }
  bool WaitRetrace() noexcept override { return window_->WaitRetrace(); }

 private:
  std::unique_ptr<pc::Frontend> window_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) pc::Frontend* zenth_window_frontend(
    int interface, const char* title, const pc::WindowOptions* options, std::string* why) noexcept {
  if (interface != pc::kWindowModuleInterface) {
    *why = std::string(pc::kWindowModule) + " belongs to another build of the program";
    return nullptr;
  }
  pc::FrontendResult made = pc::MakeWindowFrontend(title, *options);
  if (!made) {
    *why = made.why();
    return nullptr;
  }
  return new ModuleFrontend(std::move(made).value());
}

static_assert(std::is_same_v<decltype(&zenth_window_frontend), pc::WindowModuleEntry>);
