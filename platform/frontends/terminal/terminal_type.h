// Which terminal description curses draws with when the terminal's own is
// missing here.
#pragma once
#include <string>
#include <vector>

namespace pc::term {

// The descriptions to try, best first, for a terminal type this machine has
// no terminfo entry for (null or empty: TERM unset). Today's terminals are
// xterm-compatible; the 256-colour one where COLORTERM or the name says the
// terminal takes more than 8 colours. All are in Debian's ncurses-base.
std::vector<std::string> FallbackTypes(const char* name, const char* colorterm);

}  // namespace pc::term
