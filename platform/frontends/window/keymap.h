// What a key of the window's keyboard means to the PC: its scan code set 1
// bytes (what the keyboard controller would deliver) and the BIOS key that
// int 16h would hand out for it with the current shift state.
#pragma once
#include <SDL_scancode.h>

#include <cstdint>
#include <optional>

#include "platform/machine.h"

namespace pc::keymap {

// One key's meaning. A BIOS code is (scan << 8) | character, as int 16h
// returns it in AX; kNone marks a combination the BIOS ignores.
constexpr uint16_t kNone = 0xFFFF;
struct KeyEntry {
  uint8_t make = 0;      // scan code set 1 make code; 0 for a key the PC does not have
  bool grey = false;     // sent with the 0xE0 prefix (the enhanced keyboard's separate keys)
  bool letter = false;   // Caps Lock swaps its normal and shifted codes
  bool keypad = false;   // Num Lock swaps its normal and shifted codes
  uint16_t normal = kNone, shift = kNone, ctrl = kNone, alt = kNone;
};

// Indexed by SDL scancode.
const KeyEntry& Entry(SDL_Scancode code);

struct Mods {
  bool shift = false, ctrl = false, alt = false, caps = false, num = false;
};

// The scan code set 1 bytes of a press or release, at most six (Pause).
struct ScanBytes {
  uint8_t bytes[6] = {};
  int count = 0;
};
ScanBytes ScanBytesFor(SDL_Scancode code, bool pressed, bool ctrl_down);

// The BIOS key for a press, as a PC BIOS gives it (Alt before Ctrl before
// Shift); Ctrl+Pause is Ctrl+Break. nullopt for shift keys and ignored
// combinations.
std::optional<BiosKey> BiosKeyFor(SDL_Scancode code, Mods mods);

// True when the press types a printable character, which then comes as
// text input (so that the user's keyboard layout decides the character).
bool TypesText(SDL_Scancode code, Mods mods);

}  // namespace pc::keymap
