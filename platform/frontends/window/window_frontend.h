// The window front end: one SDL2 window that plays the PC's monitor (text
// mode 3 and graphics mode 13h, 4:3, scaled to the window) and its keyboard.
//
// Keys reach the program as scan code set 1 bytes through M().raw_keyboard
// while a program has set it, otherwise as BIOS keys. Keys for the platform
// that never reach a program: Alt+Enter toggles full screen, F12 saves the
// emulated screen at its native size as zenthNNNN.png (the next free number)
// in the screenshot folder (platform/host_paths.h: the current directory
// unless one is set), and the title says where for a few seconds. Closing the window (or
// SIGINT/SIGTERM to the process) sets M().quit_signal to SIGTERM (15), SIGHUP sets it to SIGHUP (1)
// unless SIGHUP was ignored at the start (nohup); when the program has set no M().on_quit, the
// front end sets one that ends it with Halt(0). Keys held when the window loses the input focus are
// released towards the program then. Shutdown() closes the window and writes the text the program
// leaves on the screen to standard output. After a run-time error, when standard error is not a
// terminal, the window first stays up showing the error line until a key or a close.
#pragma once
#include <memory>
#include <string>

#include "platform/host_result.h"
#include "platform/machine.h"
#include "platform/window_options.h"

namespace pc {

// Opens the window, set up as the options say. Refused (host_result.h)
// when no window can be opened here, e.g. "no display (DISPLAY is not set)".
FrontendResult MakeWindowFrontend(const std::string& title, const WindowOptions& options = {});

}  // namespace pc
