// The keyboard as a DOS program reads it through the console, over the BIOS
// key buffer: an ordinary key is one byte, its character; an extended key
// (cursor and editing keys, function keys, Alt combinations) is two, a 0 and
// then its scan code. Programs read either a whole key at a time (ZENTHAPP)
// or one byte at a time (logoview); both see the same keys.
#pragma once
#include <cstdint>
#include <optional>

#include "platform/bios_keys.h"

namespace pc::dos {

struct Key {
  enum Kind : uint8_t {
    kChar,      // code is the character
    kExtended,  // read as 0, then code, the scan code
    kBreak,     // Ctrl+Break or Ctrl+C: the program's break handling takes it
  };
  Kind kind = kChar;
  uint8_t code = 0;
  bool operator==(const Key&) const = default;
};

// The characters of the control keys: Enter (also Ctrl+M), Esc, Ctrl+C.
constexpr uint8_t kEnterChar = '\r';
constexpr uint8_t kEscChar = 0x1B;
// The control code Ctrl with a letter types: Ctrl+A 1 ... Ctrl+Z 26.
constexpr uint8_t CtrlChar(char letter) { return static_cast<uint8_t>(letter - '@'); }

// How a BIOS key reads: Ctrl+Break (0, 0) and Ctrl+C (3, 2Eh) are breaks;
// character 0, or E0h with a scan code (the enhanced BIOS's grey keys), is
// extended; everything else its character, E0h typed as a character too.
Key KeyOf(BiosKey k);

// Whole keys. When a byte read has taken an extended key's 0, the next
// whole key is the rest of it.
std::optional<Key> TakeKey();  // the next key if one is there; never waits
Key WaitKey();                 // waits for a key (showing the screen) and reads it

// Bytes, as the run-time library's ReadKey and KeyPressed give them.
// True while a byte waits: an extended key's scan code, or a key in the
// BIOS buffer. Reads nothing.
bool KeyPressed();
// Waits for a byte and reads it. A break key ends the program as DOS does
// (Break).
uint8_t ReadKey();

// True when a break key waits in the BIOS buffer, unread.
bool BreakPending();
// DOS's answer to a break: "^C" and a line end on the screen, the keyboard
// buffer emptied, exit code 255.
[[noreturn]] void Break();

}  // namespace pc::dos
