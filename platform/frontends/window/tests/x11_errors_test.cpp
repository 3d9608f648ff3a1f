// The X error filter against an X server of the test's own (Xvfb).
#include "platform/frontends/window/x11_errors.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool, ...) would break its headers.
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace pc {
namespace {

std::vector<int> g_passed_on;  // request codes the previous handler got

int RecordError(Display*, XErrorEvent* e) {
  g_passed_on.push_back(e->request_code);
  return 0;
}

class X11Errors : public testing::Test {
 protected:
  // Xvfb picks a free display itself and writes its number when it is ready.
  static void SetUpTestSuite() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
             "64x64x24", nullptr);
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, 15000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_name_ = ":" + number;
  }
  static void TearDownTestSuite() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  void SetUp() override {
    ASSERT_FALSE(display_name_.empty()) << "Xvfb (Debian xvfb) did not start";
    display_ = XOpenDisplay(display_name_.c_str());
    ASSERT_NE(display_, nullptr);
    g_passed_on.clear();
    XSetErrorHandler(RecordError);
  }
  void TearDown() override {
    RemoveX11ErrorFilter();
    XSetErrorHandler(nullptr);
    if (display_) XCloseDisplay(display_);
  }
  // A window that existed and is gone, as SDL's is when its wake-up lands.
  Window GoneWindow() {
    Window w = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 8, 8, 0, 0, 0);
    XDestroyWindow(display_, w);
    return w;
  }
  void WakeUp(Window w) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.format = 32;
    XSendEvent(display_, w, False, NoEventMask, &ev);
    XSync(display_, False);
  }

  static inline pid_t pid_ = -1;
  static inline std::string display_name_;
  Display* display_ = nullptr;
};

TEST_F(X11Errors, AWakeUpToAGoneWindowIsSwallowed) {
  InstallX11ErrorFilter();
  const int before = X11ErrorsSwallowed();
  WakeUp(GoneWindow());
  EXPECT_EQ(X11ErrorsSwallowed() - before, 1);
  EXPECT_TRUE(g_passed_on.empty());
}

TEST_F(X11Errors, OtherErrorsGoToThePreviousHandler) {
  InstallX11ErrorFilter();
  const Window gone = GoneWindow();
  XMapWindow(display_, gone);
  XSync(display_, False);
  EXPECT_EQ(g_passed_on, std::vector<int>{X_MapWindow});
  // Removed, the filter lets the wake-up's error through again.
  RemoveX11ErrorFilter();
  WakeUp(gone);
  EXPECT_EQ(g_passed_on, (std::vector<int>{X_MapWindow, X_SendEvent}));
}

}  // namespace
}  // namespace pc
