// Text output the way the BIOS teletype and the run-time library's console
// write it: CR, LF, BS and BEL are controls, every other byte a glyph;
// column 80 wraps; a line feed past scroll_bottom scrolls rows 1..scroll_bottom.
// In mode 13h the glyphs are drawn into video memory with the 8 x 8 font.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/text_screen.h"

namespace pc {

void TtyWrite(std::string_view bytes, uint8_t attr, int scroll_bottom = kTextRows);

}  // namespace pc
