#include "platform/frontends/window/x11_errors.h"

#if ZENTH_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#endif

namespace pc {

#if ZENTH_HAVE_X11
namespace {

XErrorHandler g_previous = nullptr;
bool g_installed = false;
int g_swallowed = 0;

// SDL wakes its own event wait by sending a message to the window over a
// second X connection. When the event that ends the program (a closed
// window, a key) arrives during such a wait, the window is destroyed at
// once, and the server may handle the wake-up only after that: it answers
// BadWindow, which Xlib's default handler turns into exit(1), and the
// program's exit code and leftover text are lost. A message to a window that
// is gone needs no answer; every other error goes to the previous handler.
int OnXError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) {
    ++g_swallowed;
    return 0;
  }
  return g_previous ? g_previous(display, error) : 0;
}

}  // namespace

void InstallX11ErrorFilter() {
  if (g_installed) return;
  g_previous = XSetErrorHandler(OnXError);
  g_installed = true;
}

void RemoveX11ErrorFilter() {
  if (!g_installed) return;
  XSetErrorHandler(g_previous);
  g_previous = nullptr;
  g_installed = false;
}

int X11ErrorsSwallowed() { return g_swallowed; }
#else
void InstallX11ErrorFilter() {}
void RemoveX11ErrorFilter() {}
int X11ErrorsSwallowed() { return 0; }
#endif

}  // namespace pc
