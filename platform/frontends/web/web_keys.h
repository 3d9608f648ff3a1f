// The page's physical keys: the page turns KeyboardEvent.code into the USB
// HID usage of the key (the number both the DOM's code names and SDL's scan
// codes are defined by), and these give the PC's meaning of each.
#pragma once
#include <cstdint>
#include <optional>

#include "platform/machine.h"

namespace pc {

constexpr int kWebKeyCount = 256;

struct WebMods {
  bool shift = false, ctrl = false, alt = false, caps = false, num = false;
};
struct WebScanBytes {
  uint8_t bytes[6] = {};
  int count = 0;
};

// The scan code set 1 make code of the key (0: none on a PC keyboard).
uint8_t WebMakeCode(int key);
WebScanBytes WebScanBytesFor(int key, bool pressed, bool ctrl_down);
std::optional<BiosKey> WebBiosKeyFor(int key, WebMods mods);

}  // namespace pc
