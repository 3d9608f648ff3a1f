// The page's keys on the PC: KeyboardEvent.code names a physical key (by its
// place, whatever the layout prints on it); each names one key of the PC
// keyboard table (platform/bios_keys.h). The page's modifier bits give the
// shift state; pc::Keyboard (platform/keyboard.h) does the rest.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/bios_keys.h"
#include "platform/keyboard.h"

namespace pc {

// The PC key a KeyboardEvent.code stands for; PcKey::kNone for keys the PC
// lacks (and names the page does not know).
PcKey WebKeyFor(std::string_view code);

// The modifier bits web/zenth.js sends with a key (its mods()).
enum WebMod : int32_t {
  kWebShift = 1,
  kWebCtrl = 2,
  kWebAlt = 4,
  kWebCaps = 8,
  kWebNum = 16,
  kWebAltGraph = 32,
};
// The shift state of the page's modifier bits. With AltGraph, Alt is no
// Alt: the key types what the layout gives it.
KeyMods WebModsFor(int32_t bits);

// One event of the page's queue, as web/zenth.js numbers the types.
struct WebKeyEvent {
  // kText: a character typed apart from a key press (the page's text
  // input, as a phone's keyboard gives it), key the one a US layout types
  // it with (kNone when none does).
  enum Type : int32_t { kNone = 0, kKeyDown = 1, kKeyUp = 2, kFocusLost = 3, kText = 4 };
  int32_t type = kNone;
  int32_t mods = 0;    // WebMod bits
  char32_t typed = 0;  // the character the layout types (the page sends one
                       // only without Ctrl and Alt, or with AltGraph); 0: none
  PcKey key = PcKey::kNone;
};

// Hands a page event to the keyboard; a focus loss lets go of every key.
// False when the press or the text typed a character code page 437 lacks
// (the bell).
bool FeedKeyboard(Keyboard& keyboard, const WebKeyEvent& e);

}  // namespace pc
