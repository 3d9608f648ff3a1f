// Output for a terminal that shows code page 437 itself (a terminal in 8-bit
// mode with a DOS font, the BBS terminals): the screen's bytes as the DOS
// screen held them, instead of their glyphs as UTF-8.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace pc::term {

// The byte written for a cell's character: the character itself, but for
// the bytes such a terminal takes as controls (0-31 and 127), which are
// written as a printable glyph that looks like theirs (NUL as a blank).
uint8_t Cp437OutputByte(uint8_t ch);

// UTF-8 text (the exit rows, which the pack makes as UTF-8) as those bytes:
// each character the code page has as its byte, others as '?'; control
// characters and escape sequences pass unchanged.
std::string Utf8ToCp437Output(std::string_view utf8);

}  // namespace pc::term
