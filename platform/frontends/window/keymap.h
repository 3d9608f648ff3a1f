// The window's keyboard on the PC: each SDL scancode names one key of the
// PC keyboard table (platform/bios_keys.h), which gives its scan code set 1
// bytes and the BIOS key that int 16h would hand out for it.
#pragma once
#include <SDL_scancode.h>

#include <optional>

#include "platform/bios_keys.h"

namespace pc::keymap {

using KeyEntry = PcKeyInfo;
using Mods = KeyMods;
using ScanBytes = pc::ScanBytes;

// The PC key an SDL scancode stands for; PcKey::kNone for keys the PC lacks.
PcKey KeyOf(SDL_Scancode code);
inline const KeyEntry& Entry(SDL_Scancode code) { return Info(KeyOf(code)); }

inline ScanBytes ScanBytesFor(SDL_Scancode code, bool pressed, bool ctrl_down) {
  return pc::ScanBytesFor(KeyOf(code), pressed, ctrl_down);
}
// The BIOS key for a press, as a PC BIOS gives it (Alt before Ctrl before
// Shift); Ctrl+Pause is Ctrl+Break. nullopt for shift keys and ignored
// combinations.
inline std::optional<BiosKey> BiosKeyFor(SDL_Scancode code, Mods mods) {
  return pc::BiosKeyFor(KeyOf(code), mods);
}
// True when the press types a printable character, which then comes as
// text input (so that the user's keyboard layout decides the character).
inline bool TypesText(SDL_Scancode code, Mods mods) { return pc::TypesText(KeyOf(code), mods); }

}  // namespace pc::keymap
