// The PC keyboard of the front ends that see keys go down and come up (the
// window, the page). A front end only names the key (its PcKey) and the
// shift state it reports; the keyboard does what a PC does with the press.
//
// While a program has taken over the keyboard interrupt (M().raw_keyboard),
// a press sends its scan code set 1 make bytes there, again for every
// typematic repeat, and the key owes one break, sent when it comes up.
// Otherwise a press goes into the BIOS buffer (PushKey): Alt with keypad
// digits builds a decimal number whose character (modulo 256) is typed when
// Alt is let go, as the BIOS does it; a character the host's layout types
// goes in as its code page 437 byte with the key's scan code; any other key
// as the table (bios_keys.h) gives it for the shift state.
//
// When the host can no longer see the keys (its window loses the focus),
// ReleaseAll lets go of every key still held, in the order the keys were
// pressed: the order the user built the state in, the same on every host,
// and not tied to where the table happens to list a key. An Alt number
// half typed then is dropped, as its Alt release will never come.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/bios_keys.h"

namespace pc {

// Which bits of a host's modifier state stand for which part of the shift
// state (either of a pair of keys sets its bit); each host's key map names
// its own.
struct ModBits {
  uint32_t shift = 0, ctrl = 0, alt = 0, caps = 0, num = 0;
};
constexpr KeyMods ModsFromBits(uint32_t state, ModBits bits) {
  return KeyMods{.shift = (state & bits.shift) != 0,
                 .ctrl = (state & bits.ctrl) != 0,
                 .alt = (state & bits.alt) != 0,
                 .caps = (state & bits.caps) != 0,
                 .num = (state & bits.num) != 0};
}

class Keyboard {
 public:
  // A key went down, or repeats while held. typed: the character the host's
  // layout gives the press, 0 for none (or when it comes apart, see Type).
  // False when typed is a character code page 437 lacks: nothing went into
  // the buffer, and the front end rings the bell.
  bool Press(PcKey key, KeyMods mods, char32_t typed = 0);
  // A character the host gives apart from its press (a window's text
  // input), with the scan code of key (none for PcKey::kNone). False when
  // code page 437 lacks it. The raw keyboard gets no text.
  bool Type(char32_t ch, PcKey key);
  // A key came up: its break, if its make went to the raw keyboard; Alt's
  // release types the Alt number.
  void Release(PcKey key);
  // Every key still held comes up now, in the order they were pressed.
  void ReleaseAll();

  // Whether Press takes this press as a digit of an Alt number: Alt without
  // Ctrl, and a keypad digit.
  static bool AltDigit(PcKey key, KeyMods mods);
  // The keys whose make the raw keyboard got and whose break not yet, in
  // the order they were pressed.
  const std::vector<PcKey>& held() const { return held_; }

 private:
  std::vector<PcKey> held_;  // a keyboard holds a handful at once
  int alt_number_ = -1;      // the Alt number so far; -1 while none is typed
};

}  // namespace pc
