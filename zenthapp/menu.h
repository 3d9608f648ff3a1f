// The main menu: its picture, the four entries and the light bar.
#pragma once
#include <array>
#include <string_view>

#include "platform/text_colors.h"
#include "zenthapp/flow.h"

namespace zenth {

inline constexpr std::array<std::string_view, 4> MenuEntries = {
    "    apply as an artist    ",
    "    apply as a courier    ",
    "    zenth information     ",
    "    quit application      ",
};

// Entry i sits on row kMenuFirstRow + i: a blank at kMenuColumn, then its
// text, in the entry colours, or the light bar's when it is selected.
inline constexpr int kMenuFirstRow = 12;
inline constexpr int kMenuColumn = 27;
struct MenuEntryColors {
  pc::TextColor fg, bg;
};
inline constexpr MenuEntryColors kMenuEntryColors{pc::TextColor::kWhite, pc::TextColor::kLightGrey};
inline constexpr MenuEntryColors kMenuBarColors{pc::TextColor::kLightGreen, pc::TextColor::kBlack};

// Draws the menu and returns the entry confirmed with Enter.
MenuChoice MainMenu();

}  // namespace zenth
