/*
 * Feeds scripted events to the machine, one for each Pump that may wait, and counts what the
 * program presents. A poll with timeout 0 takes nothing.
 */
#include "platform/frontends/headless.h"

namespace pc {

void HeadlessFrontend::Present() {
  ++presents;
  if (on_present) on_present();
}

void HeadlessFrontend::Type(std::string_view text) {
  for (char c : text) script.emplace_back(BiosKey{static_cast<uint8_t>(c), 0});
}

void HeadlessFrontend::Pump(int timeout_ms) {
  if (timeout_ms == 0) return;
  Machine& m = M();
  if (script.empty()) {
    // An endless wait throws at once, as no event can come; timed waits are counted first.
    if (timeout_ms < 0 || ++idle_pumps > starve_after) throw HeadlessStarved();
    return;
  }
  HeadlessEvent ev = script.front();
  script.pop_front();
  if (auto* k = std::get_if<BiosKey>(&ev)) {
    m.keys.push_back(*k);
  } else if (auto* s = std::get_if<RawScan>(&ev)) {
    if (m.raw_keyboard) m.raw_keyboard(s->byte);
  } else if (auto* q = std::get_if<QuitSignal>(&ev)) {
    m.quit_signal = q->signal;
  }
}

}  // namespace pc
