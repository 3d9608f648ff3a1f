// The page's keys on the PC: KeyboardEvent.code names a physical key (by its
// place, whatever the layout prints on it); each names one key of the PC
// keyboard table (platform/bios_keys.h), which gives its scan code set 1
// bytes and the BIOS key for each shift state.
#pragma once
#include <string_view>

#include "platform/bios_keys.h"

namespace pc {

// The PC key a KeyboardEvent.code stands for; PcKey::kNone for keys the PC
// lacks (and names the page does not know).
PcKey WebKeyFor(std::string_view code);

}  // namespace pc
