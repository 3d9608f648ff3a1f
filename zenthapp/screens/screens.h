// ZENTHAPP's pictures as screen scripts. The chunks are generated at build
// time by tools/ansicut.py from the picture sources beside this header.
#pragma once
#include <string_view>

#include "zenthapp/console.h"

namespace zenth::screens {

extern const ScreenScript kTitle;        // full screen; print 1 empty line after it
extern const ScreenScript kPausePrompt;  // every chunk print in order, repeats included
extern const ScreenScript kMenu;         // full screen; 1 empty line after it
extern const ScreenScript kInfo;         // full screen; 2 empty lines after it
extern const ScreenScript kArtistPage;   // the artist form's first page
extern const ScreenScript kCourierPage;  // the courier form's first page
extern const ScreenScript FreeTextPage;  // both forms' second page, drawn over rows 6-22

// Settings fixed when the program is built (CMake ZENTH_BOARD_NAME and
// ZENTH_BOARD_NUMBER), spliced into the information screen.
extern const std::string_view BoardName, BoardNumber;

}  // namespace zenth::screens
