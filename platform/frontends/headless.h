// The front end of the tests: no terminal, no window. Scripted input is
// handed out one event per blocking wait; everything shown stays in the
// machine's model for assertions.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <variant>

#include "platform/machine.h"

namespace pc {

// Thrown when a program waits for input that the script does not have.
struct HeadlessStarved : std::runtime_error {
  HeadlessStarved() : std::runtime_error("headless input exhausted") {}
};

struct RawScan {
  uint8_t byte;
};
struct QuitSignal {
  int signal;
};
using HeadlessEvent = std::variant<BiosKey, RawScan, QuitSignal>;

class HeadlessFrontend : public Frontend {
 public:
  void Present() override;
  void Pump(int timeout_ms) override;
  void Bell() override { ++bells; }
  bool RealTime() const override { return false; }

  // Adds a string of ordinary keys (each byte with scan code 0).
  void Type(std::string_view text);

  std::deque<HeadlessEvent> script;
  int bells = 0;
  uint64_t presents = 0;
  uint64_t idle_pumps = 0;
  // Waits allowed after the script has run out, before the program is taken
  // to be stuck (a test that forgot a key); -1 waits never starve.
  uint64_t starve_after = 200000;
  std::function<void()> on_present;
};

}  // namespace pc
