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
// Keys held when the page loses the focus are released then; characters a
// phone's keyboard types come as text of their own. Each Present() records
// the screen as shown; at its next animation frame the page takes it, as
// colour numbers with their palette and the rows that changed (WebGL) or
// as RGBA at its native size (720 x 400 text, 320 x 200 graphics; the 2D
// canvas, F12). The retrace waits resume at the page's animation frames,
// each running the program frames due by then (WaitRetrace), so the
// program keeps 70 frames a second whatever the display's rate. The
// page's own keys (F12, Alt+Enter) never come here. Shutdown() hands the
// text the program leaves and its exit code to the page.
#pragma once
#include <memory>
#include <string>

#include "platform/host_result.h"
#include "platform/machine.h"

namespace pc {

// The page is always there: never refused (host_result.h).
FrontendResult MakeWebFrontend(const std::string& title);

}  // namespace pc
