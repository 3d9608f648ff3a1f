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
void AppendUtf8(std::string& out, char32_t ch);
std::string Cp437ToUtf8(std::string_view bytes);
// The UTF-8 character at the start of text: its length in bytes (1 to 4)
// with the character in *ch, or 0 where the bytes there are not well-formed
// UTF-8 (a stray or missing continuation byte, an over-long form, a
// surrogate, beyond U+10FFFF, or cut off by the end).
int DecodeUtf8(std::string_view text, char32_t* ch);

}  // namespace pc
