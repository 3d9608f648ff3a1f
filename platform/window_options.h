// How the window front end starts, as a program's command line asks
// (command_line.h); the defaults are the window as it always was.
#pragma once

namespace pc {

struct WindowOptions {
  // Full screen from the start (Alt+Enter still toggles).
  bool fullscreen = false;
  // 0: the usual window. N: the window N times the 4:3 picture of the
  // screen mode (320 x 240 for 320 x 200, 720 x 540 for 720 x 400), set
  // again when the program changes the mode.
  int scale = 0;
  // The picture's rows in whole multiples of the mode's rows, 4:3 kept, the
  // rest of the window black.
  bool integer = false;
  static constexpr int kMaxScale = 8;
};

}  // namespace pc
