// Code page 437 <-> Unicode. The glyph view: 0x00-0x1F and 0x7F map to the
// pictures the VGA shows for them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

char32_t Cp437ToUnicode(uint8_t byte);
// The CP437 byte that shows this character, if there is one.
std::optional<uint8_t> UnicodeToCp437(char32_t ch);
// Appends the UTF-8 form of the byte's glyph.
void AppendUtf8(std::string& out, char32_t ch);
std::string Cp437ToUtf8(std::string_view bytes);

}  // namespace pc
