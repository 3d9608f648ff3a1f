#include "platform/machine.h"

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "platform/exit_chain.h"

namespace pc {
namespace {

std::unique_ptr<Machine>& Slot() {
  static std::unique_ptr<Machine> m = std::make_unique<Machine>();
  return m;
}

using Clock = std::chrono::steady_clock;

constexpr auto kRetrace = std::chrono::nanoseconds(1'000'000'000 / 70);

// The length of a DelayUnit: kDelayUnit, or a shorter one that the test
// harness asks for the one process it starts, so that its end-to-end runs
// need not sit through every pause prompt. ZENTH_TEST_DELAY_UNIT holds
// "<pid>:<microseconds>"; a value naming another process (as whatever that
// process starts would inherit it), a longer unit or anything else leaves
// the real length.
Clock::duration DelayUnitLength() {
  static const Clock::duration length = []() -> Clock::duration {
    const char* knob = std::getenv("ZENTH_TEST_DELAY_UNIT");
    if (!knob) return kDelayUnit;
    const auto number = [](std::string_view text, long& out) {
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
      return ec == std::errc() && end == text.data() + text.size();
    };
    const std::string_view value = knob;
    const size_t colon = value.find(':');
    long pid = 0, us = 0;
    if (colon == std::string_view::npos || !number(value.substr(0, colon), pid) ||
        !number(value.substr(colon + 1), us) || pid != static_cast<long>(getpid()) || us < 0 ||
        us > kDelayUnit.count())
      return kDelayUnit;
    return std::chrono::microseconds(us);
  }();
  return length;
}

void CheckQuit() {
  Machine& m = M();
  if (m.quit_signal == 0) return;
  int sig = m.quit_signal;
  m.quit_signal = 0;
  if (m.on_quit) m.on_quit(sig);
}

void SleepUntil(Clock::time_point deadline) {
  Machine& m = M();
  if (!m.frontend || !m.frontend->RealTime()) {
    Pump(1);
    return;
  }
  while (Clock::now() < deadline) {
    m.frontend->PumpUntil(deadline);
    CheckQuit();
  }
}

}  // namespace

void Frontend::PumpUntil(Clock::time_point deadline) {
  const auto now = Clock::now();
  if (now >= deadline) return;
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now);
  if (left > std::chrono::milliseconds(2)) {
    Pump(static_cast<int>(left.count() / 1000) - 1);
  } else if (!FineTimers()) {
    Pump(static_cast<int>((left.count() + 999) / 1000));
  } else {
    Pump(0);
    std::this_thread::sleep_until(deadline);
  }
}

Machine::Machine() {
  ansi.on_delay_unit = [] { DelayUnit(); };
  ansi.on_bell = [] { Bell(); };
}

Machine& M() { return *Slot(); }

void DefaultOnQuit() {
  Machine& m = M();
  if (!m.on_quit) m.on_quit = [](int) { Halt(0); };
}

void ResetMachine() {
  Frontend* f = Slot()->frontend;
  Slot() = std::make_unique<Machine>();
  Slot()->frontend = f;
}

void Present() {
  if (M().frontend) M().frontend->Present();
}

void Pump(int timeout_ms) {
  if (M().frontend) M().frontend->Pump(timeout_ms);
  CheckQuit();
}

void Bell() {
  if (M().frontend) M().frontend->Bell();
}

void WaitEvent() {
  Present();
  Pump(-1);
}

void DelayUnit() {
  Present();
  // Headless runs take no time and hand out no input here: the driver is
  // busy, not waiting.
  Frontend* f = M().frontend;
  if (!f || !f->RealTime()) return;
  const Clock::duration unit = DelayUnitLength();
  if (f->FineTimers()) {
    SleepUntil(Clock::now() + unit);
    return;
  }
  // Coarse timers wait several units at once: the units keep one schedule
  // and a unit already past its time returns at once, so a run of them
  // keeps its pace. A schedule far behind (the program did something else
  // between the units) starts anew.
  Clock::time_point& due = M().delay_due;
  const auto now = Clock::now();
  if (due < now - 8 * unit) due = now;
  due += unit;
  if (due > now) SleepUntil(due);
}

void WaitRetrace() {
  Frontend* f = M().frontend;
  if (f && f->RealTime() && f->WaitRetrace()) {
    // The keys that came meanwhile, and a quit.
    Pump(0);
  } else {
    auto now = Clock::now().time_since_epoch();
    auto next = (now / kRetrace + 1) * kRetrace;
    SleepUntil(Clock::time_point(std::chrono::duration_cast<Clock::duration>(next)));
  }
  Present();
}

void PushKey(BiosKey key) { M().keys.push_back(key); }

bool KeyWaiting() {
  Pump(0);
  return !M().keys.empty();
}

std::optional<BiosKey> TakeKey() {
  Pump(0);
  auto& keys = M().keys;
  if (keys.empty()) return std::nullopt;
  BiosKey k = keys.front();
  keys.pop_front();
  return k;
}

BiosKey WaitKey() {
  Present();
  auto& keys = M().keys;
  Pump(0);
  while (keys.empty()) Pump(-1);
  BiosKey k = keys.front();
  keys.pop_front();
  return k;
}

void FlushKeys() { M().keys.clear(); }

}  // namespace pc
