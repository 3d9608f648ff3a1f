// The web front end: the PC's monitor is a canvas of the page, its keyboard
// the page's key events. Built with Emscripten; the program's waits give the
// browser its turn through Asyncify, so the programs keep their DOS-style
// loops.
//
// The page's JavaScript (web/zenth.js) owns the canvas and the events: it
// queues each key press and release with its KeyboardEvent.code, the
// character it types and the shift state; the front end takes them in every
// pump. Keys reach the program as scan code set 1 bytes through
// M().raw_keyboard while a program has set it, otherwise as BIOS keys.
// Keys held when the page loses the focus are released then. Each Present()
// draws the screen at its native size (720 x 400 text, 320 x 200 graphics)
// into a pixel buffer that the page puts on the canvas at its next
// animation frame. The page's own keys (F12, Alt+Enter) never come here.
// Shutdown() hands the text the program leaves and its exit code to the page.
#pragma once
#include <memory>
#include <string>

#include "platform/host_result.h"
#include "platform/machine.h"

namespace pc {

// The page is always there: never refused (host_result.h).
FrontendResult MakeWebFrontend(const std::string& title);

}  // namespace pc
