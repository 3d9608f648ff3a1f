// Turns what curses reads from the terminal into the (character, scan code)
// pairs a PC BIOS puts in its keyboard buffer.
#pragma once
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "platform/machine.h"

namespace pc::term {

// What a key comes to: a BIOS key, a character the code page lacks (the
// bell rings), or nothing (a key no table covers).
struct Decoded {
  enum Kind { kKey, kBell, kDrop } kind = kDrop;
  BiosKey key{};
  bool operator==(const Decoded&) const = default;
};

// The US layout's scan code for an ASCII character 0x20-0x7E, 0 for none.
uint8_t AsciiScanCode(char32_t ch);

class KeyDecoder {
 public:
  // A character curses read; alt when it came right after ESC.
  Decoded Char(char32_t ch, bool alt) const;
  // A curses KEY_ code (function keys, cursor keys, ...); alt as above.
  Decoded KeyCode(int code, bool alt) const;

  // Codes curses assigned at run time to terminfo's extended key names
  // (kLFT5 and so on); filled in from the terminal's description.
  void AddExtended(int code, BiosKey key) { extended_[code] = key; }

  // The extended names this decoder knows, with the key each stands for.
  struct Named {
    const char* name;
    BiosKey key;
  };
  static const Named kExtendedNames[];
  static const int kExtendedNameCount;

 private:
  std::unordered_map<int, BiosKey> extended_;
};

}  // namespace pc::term
