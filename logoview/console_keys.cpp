/*
 * Splits BIOS key entries into single bytes; the one slot g_pending carries an extended key's scan
 * code from one read to the next.
 */
#include "logoview/console_keys.h"

#include <algorithm>
#include <optional>

#include "platform/exit_chain.h"
#include "platform/machine.h"
#include "platform/tty.h"

namespace logo {
namespace {

// The scan code of an extended key whose 0 byte has been read already.
std::optional<uint8_t> g_pending;

}  // namespace

uint8_t ReadKey() {
  if (g_pending) {
    uint8_t scan = *g_pending;
    g_pending.reset();
    return scan;
  }
  pc::BiosKey k = pc::WaitKey();
  if (pc::IsBreakKey(k)) BreakProgram();
  if (pc::IsExtendedKey(k)) {
    // Up, the entry (0, 48h), returns 0 here and leaves 48h, which the next call returns without
    // waiting or a break test.
    g_pending = k.scan;
    return 0;
  }
  return k.ch;
}

bool KeyPressed() { return g_pending.has_value() || pc::KeyWaiting(); }

bool BreakPending() {
  pc::Pump(0);
  const auto& keys = pc::M().keys;
  return std::any_of(keys.begin(), keys.end(), pc::IsBreakKey);
}

void BreakProgram() {
  pc::TtyWrite("^C\r\n", pc::kNormalAttr);
  pc::FlushKeys();
  g_pending.reset();
  pc::Halt(255);
}

void ResetKeys() { g_pending.reset(); }

}  // namespace logo
