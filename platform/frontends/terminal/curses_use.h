// ncursesw with its wide-character calls, and the one helper every part of
// the terminal front end uses to read the terminal's description.
#pragma once
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>

namespace pc::term {

// A terminfo string capability, or null when the terminal lacks it.
inline const char* Cap(const char* name) {
  char* s = tigetstr(name);
  return (s == nullptr || s == reinterpret_cast<char*>(-1)) ? nullptr : s;
}

}  // namespace pc::term
