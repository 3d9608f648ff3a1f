// The program's spine: title, pause, menu and the entries, until quit.
#pragma once

namespace zenth {

// Entry 1-4 of the main menu.
using MenuChoice = int;

void TitleScreen();
void InfoScreen();
[[noreturn]] void ExitScreen();
// The whole run; ends only through ExitScreen (or a break).
[[noreturn]] void RunFlow();

}  // namespace zenth
