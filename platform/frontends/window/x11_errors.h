// Keeps one harmless X protocol error from ending the program (see
// x11_errors.cpp). No-ops where the build has no Xlib.
#pragma once

namespace pc {

// Puts the filter in front of the current Xlib error handler; call before
// SDL's video starts, so that SDL's own handler passes errors on to it.
void InstallX11ErrorFilter();
// Puts the previous handler back (after SDL's video has ended).
void RemoveX11ErrorFilter();
// How many errors the filter has swallowed (for tests).
int X11ErrorsSwallowed();

}  // namespace pc
