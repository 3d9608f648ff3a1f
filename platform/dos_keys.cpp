/*
 * Reads the BIOS keys as DOS does, whole or byte by byte. For an extended key ReadKey answers 0
 * and leaves the scan code in the machine's dos_pending_scan. The readers empty that slot before
 * they take a new key, so both ways of reading can be mixed.
 */
#include "platform/dos_keys.h"

#include <algorithm>
#include <utility>

#include "platform/exit_chain.h"
#include "platform/machine.h"
#include "platform/tty.h"

namespace pc::dos {
namespace {

// The second byte of an extended key whose 0 has been read, taken.
std::optional<uint8_t> TakePendingScan() {
  return std::exchange(M().dos_pending_scan, std::nullopt);
}

}  // namespace

Key KeyOf(BiosKey k) {
  // Tested first: Ctrl+Break is (0, 0), and its character 0 would otherwise make it an extended
  // key.
  if (IsBreakKey(k)) return {Key::kBreak, k.ch};
  if (IsExtendedKey(k)) return {Key::kExtended, k.scan};
  return {Key::kChar, k.ch};
}

std::optional<Key> TakeKey() {
  if (std::optional<uint8_t> scan = TakePendingScan()) return Key{Key::kExtended, *scan};
  std::optional<BiosKey> k = pc::TakeKey();
  if (!k) return std::nullopt;
  return KeyOf(*k);
}

Key WaitKey() {
  if (std::optional<uint8_t> scan = TakePendingScan()) return Key{Key::kExtended, *scan};
  return KeyOf(pc::WaitKey());
}

bool KeyPressed() { return M().dos_pending_scan.has_value() || KeyWaiting(); }

uint8_t ReadKey() {
  if (std::optional<uint8_t> scan = TakePendingScan()) return *scan;
  const Key k = KeyOf(pc::WaitKey());
  if (k.kind == Key::kBreak) Break();
  if (k.kind == Key::kExtended) {
    M().dos_pending_scan = k.code;
    return 0;
  }
  return k.code;
}

bool BreakPending() {
  Pump(0);
  const auto& keys = M().keys;
  return std::any_of(keys.begin(), keys.end(), IsBreakKey);
}

void Break() {
  TtyWrite("^C\r\n", kNormalAttr);
  FlushKeys();
  // Exit routines run inside Halt; one that reads a key must not get this leftover half.
  M().dos_pending_scan.reset();
  Halt(255);
}

}  // namespace pc::dos
