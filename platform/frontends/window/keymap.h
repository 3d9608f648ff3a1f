// The window's keyboard on the PC: each SDL scancode names one key of the
// PC keyboard table (platform/bios_keys.h) and SDL's modifier state gives the
// shift state; pc::Keyboard (platform/keyboard.h) does the rest.
#pragma once
#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include "platform/bios_keys.h"

namespace pc::keymap {

// The PC key an SDL scancode stands for; PcKey::kNone for keys the PC lacks.
PcKey KeyOf(SDL_Scancode code);
// The shift state of SDL's modifier bits (SDL_Keymod); either Alt is Alt.
KeyMods ModsOf(Uint16 mod);

}  // namespace pc::keymap
