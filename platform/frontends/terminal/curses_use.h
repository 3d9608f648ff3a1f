// ncursesw with its wide-character calls, and the helpers every part of the
// terminal front end uses to read the terminal's description and to write
// what it says.
#pragma once
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>

#include <string>

namespace pc::term {

// A terminfo string capability, or null when the terminal lacks it.
inline const char* Cap(const char* name) {
  char* s = tigetstr(name);
  return (s == nullptr || s == reinterpret_cast<char*>(-1)) ? nullptr : s;
}

// A terminfo string as the terminal is to get it: through tputs, which
// honours its padding ($<5>) or drops it, by what the description and the
// line's speed say; the padding is never written as text. Empty for null.
std::string Padded(const char* s);
// The same for a capability by name; empty when the terminal lacks it.
inline std::string PaddedCap(const char* name) { return Padded(Cap(name)); }

}  // namespace pc::term
