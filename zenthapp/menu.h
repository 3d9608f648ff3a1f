// The main menu: its picture, the four entries and the light bar.
#pragma once
#include <array>
#include <string_view>

#include "zenthapp/flow.h"

namespace zenth {

inline constexpr std::array<std::string_view, 4> MenuEntries = {
    "    apply as an artist    ",
    "    apply as a courier    ",
    "    zenth information     ",
    "    quit application      ",
};

// Draws the menu and returns the entry confirmed with Enter.
MenuChoice MainMenu();

}  // namespace zenth
