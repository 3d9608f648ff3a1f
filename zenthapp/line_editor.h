// The line editor of the forms: one answer typed at the cursor, with
// overtype and insert mode, word moves and the DOS-style editing keys.
#pragma once
#include <cstddef>
#include <string>

namespace zenth {

// The longest answer; typing past it only rings the bell.
constexpr size_t kMaxAnswer = 255;

// Reads one answer at the cursor in the own output's current colour and
// returns it exactly as typed (0-255 bytes). Text past column 80 goes on at
// column 1 of the next row; past row 24 rows 1-24 scroll. Enter ends it and
// leaves the cursor at column 1 of the row after the text. Ctrl+C and
// Ctrl+Break print "*Break*" after the text and end the program.
std::string ReadLine();

}  // namespace zenth
