// The terminal front end on a pseudo-terminal of the test's own, as an
// xterm-256color terminal: keys as such a terminal sends them, the bytes the
// front end writes back, and the terminal's state after Shutdown.
#include "platform/frontends/terminal/terminal_frontend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine.h"

namespace pc {
namespace {

class Pty {
 public:
  Pty() {
    winsize ws{};
    ws.ws_row = kTextRows;
    ws.ws_col = kTextCols;
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) std::abort();
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  }
  ~Pty() {
    close(master);
    close(slave);
  }
  void Send(std::string_view bytes) const {
    if (write(master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      std::abort();
  }
  void Resize(int rows, int cols) const {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(master, TIOCSWINSZ, &ws);
  }
  // Everything the front end has written since the last call.
  std::string Output() const {
    std::string out;
    char buf[4096];
    for (;;) {
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
  int master = -1, slave = -1;
};

// The text a terminal would show from these bytes, without the control
// sequences around it (CSI, OSC, charset selection).
std::string VisibleText(const std::string& out) {
  std::string text;
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(out[i]);
    if (b != 0x1b) {
      if (b >= 0x20) text += out[i];
      continue;
    }
    if (++i >= out.size()) break;
    if (out[i] == '[') {
      while (++i < out.size() && !(out[i] >= 0x40 && out[i] <= 0x7e)) {
      }
    } else if (out[i] == ']') {
      while (++i < out.size() && out[i] != '\a' && out[i] != 0x1b) {
      }
      if (i < out.size() && out[i] == 0x1b) ++i;
    } else if (out[i] == '(' || out[i] == ')') {
      ++i;
    }
  }
  return text;
}

class TerminalFrontendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tcgetattr(pty.slave, &initial_termios);
    frontend = MakeTerminalFrontend({pty.slave, pty.slave, "xterm-256color"}).value();
    M().frontend = frontend.get();
    frontend->Present();
    start_output = pty.Output();
  }
  void TearDown() override {
    if (frontend) frontend->Shutdown();
    M().frontend = nullptr;
  }
  // Pumps until the key buffer holds n keys or a second has passed.
  std::vector<BiosKey> KeysAfter(std::string_view bytes, size_t n) {
    pty.Send(bytes);
    auto deadline = std::chrono::steady_clock::now() +
                    (n > 0 ? std::chrono::milliseconds(1000) : std::chrono::milliseconds(100));
    while (M().keys.size() < n && std::chrono::steady_clock::now() < deadline) {
      frontend->Pump(20);
      pty.Output();
    }
    // Whatever else is coming (an ESC's wait, a wrong extra key) lands too.
    frontend->Pump(60);
    std::vector<BiosKey> keys(M().keys.begin(), M().keys.end());
    M().keys.clear();
    return keys;
  }

  Pty pty;
  std::unique_ptr<Frontend> frontend;
  std::string start_output;
  termios initial_termios{};
};

struct KeyCase {
  const char* name;
  const char* bytes;
  std::vector<BiosKey> keys;
};

// A few keys for each way they take through the terminal line and curses:
// bytes the line passes raw (CR, ^C), sequences the description lists (a
// KEY_ code, one of its own key names, a function key group), one it does
// not, ESC as Alt, UTF-8, and a sequence left unfinished. Every case gives
// a key, so that the wait ends as soon as its keys have come. The decoder's
// table (key_decoder_test.cpp) holds the bytes of every key.
TEST_F(TerminalFrontendTest, KeysArriveAsTheBiosGivesThem) {
  const KeyCase cases[] = {
      {"Enter", "\r", {{13, 0x1C}}},
      {"Ctrl+C", "\x03", {kCtrlC}},
      {"Up", "\x1bOA", {{0, 72}}},
      {"Up, CSI form", "\x1b[A", {{0, 72}}},
      {"Ctrl+Left", "\x1b[1;5D", {{0, 115}}},
      {"Shift+F10", "\x1b[21;2~", {{0, 93}}},
      {"Alt+N", "\x1bn", {{0, 49}}},
      {"paste", "h\xc3\xa9llo", {{'h', 0x23}, {0x82, 0}, {'l', 0x26}, {'l', 0x26}, {'o', 0x18}}},
      {"an unknown sequence, then a key", "\x1b[99;7~z", {{'z', 0x2C}}},
      {"Alt+[ (enhanced)", "\x1b[", {{0, 0x1A}}},
      {"Alt+[, then Up: the key after an unfinished sequence is kept",
       "\x1b[\x1bOA",
       {{0, 0x1A}, {0, 72}}},
      {"an unfinished sequence, then Down", "\x1b[1;\x1bOB", {{0, 80}}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BiosKey> got = KeysAfter(c.bytes, c.keys.size());
    ASSERT_EQ(got.size(), c.keys.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].ch, c.keys[i].ch) << i;
      EXPECT_EQ(got[i].scan, c.keys[i].scan) << i;
    }
  }
}

TEST_F(TerminalFrontendTest, EscAloneIsEscapeAndALaterKeyIsItsOwn) {
  pty.Send("\x1b");
  auto t0 = std::chrono::steady_clock::now();
  while (M().keys.empty() && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(1))
    frontend->Pump(10);
  auto waited = std::chrono::steady_clock::now() - t0;
  ASSERT_EQ(M().keys.size(), 1u);
  EXPECT_EQ(M().keys.front(), (BiosKey{27, 0x01}));
  EXPECT_LT(waited, std::chrono::milliseconds(500)) << "Esc must not wait long";
  M().keys.clear();
  std::vector<BiosKey> next = KeysAfter("x", 1);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0], (BiosKey{'x', 0x2D}));
}

TEST_F(TerminalFrontendTest, AnUnknownCharacterRingsTheBell) {
  KeysAfter("\xe2\x82\xac", 0);
  EXPECT_NE(pty.Output().find('\a'), std::string::npos);
}

// Bytes that make no UTF-8, in one burst with typed keys: each broken
// sequence rings the bell, and every key around them arrives.
TEST_F(TerminalFrontendTest, InvalidUtf8KeepsTheKeysAroundIt) {
  pty.Send("A\377BCG\xe9HIM\xc0\xafNO");
  std::string out;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (M().keys.size() < 9 && std::chrono::steady_clock::now() < deadline) {
    frontend->Pump(20);
    out += pty.Output();
  }
  frontend->Pump(60);
  out += pty.Output();
  std::string typed;
  for (BiosKey k : M().keys) typed += static_cast<char>(k.ch);
  EXPECT_EQ(typed, "ABCGHIMNO");
  EXPECT_EQ(std::count(out.begin(), out.end(), '\a'), 4) << "one bell for each broken sequence";
}

TEST_F(TerminalFrontendTest, FirstPresentDrawsInExactVgaColours) {
  // xterm-256color may redefine its palette: the nearest cube entries get
  // the VGA colours, light magenta (207) as FF/55/FF.
  EXPECT_NE(start_output.find("\x1b]4;207;rgb:FF/55/FF"), std::string::npos);
  EXPECT_NE(start_output.find("\x1b]4;130;rgb:AA/55/00"), std::string::npos);
  EXPECT_NE(start_output.find("\x1b[?1049h"), std::string::npos) << "alternate screen";
}

TEST_F(TerminalFrontendTest, PresentWritesOnlyWhatChanged) {
  frontend->Present();
  EXPECT_EQ(pty.Output(), "") << "nothing changed";
  M().text.Put(10, 40, 0xDB, MakeAttr(13, 0));
  frontend->Present();
  std::string out = pty.Output();
  EXPECT_EQ(VisibleText(out), "\xe2\x96\x88") << "the full block and nothing else: " << out;
  M().text.cursor.row = 3;
  frontend->Present();
  out = pty.Output();
  EXPECT_FALSE(out.empty()) << "a cursor move is shown";
  EXPECT_EQ(VisibleText(out), "");
}

TEST_F(TerminalFrontendTest, CursorShapeAndVisibilityFollowTheModel) {
  M().text.cursor.shape = CursorShape::kHalfBlock;
  frontend->Present();
  EXPECT_NE(pty.Output().find("\x1b[1 q"), std::string::npos);
  M().text.cursor.shape = CursorShape::kUnderline;
  frontend->Present();
  EXPECT_NE(pty.Output().find("\x1b[3 q"), std::string::npos);
  M().text.cursor.visible = false;
  frontend->Present();
  EXPECT_NE(pty.Output().find("\x1b[?25l"), std::string::npos);
}

// The terminal's own cursor shape comes back (0), not a steady block (2).
TEST_F(TerminalFrontendTest, ShutdownGivesTheTerminalItsDefaultCursorShape) {
  M().text.cursor.shape = CursorShape::kHalfBlock;
  frontend->Present();
  pty.Output();
  frontend->Shutdown();
  std::string out = pty.Output();
  EXPECT_NE(out.find("\x1b[0 q"), std::string::npos) << out;
  EXPECT_EQ(out.find("\x1b[2 q"), std::string::npos) << out;
}

TEST_F(TerminalFrontendTest, ShutdownGivesTheTerminalBackAndLeavesTheLastRows) {
  M().text.Put(1, 1, 'z', MakeAttr(13, 0));
  M().text.Put(2, 3, 'k', MakeAttr(8, 0));
  frontend->Present();
  pty.Output();
  termios during{};
  tcgetattr(pty.slave, &during);
  EXPECT_EQ(during.c_lflag & ICANON, 0u) << "raw while running";

  frontend->Shutdown();
  std::string out = pty.Output();
  size_t left = out.find("\x1b[?1049l");
  ASSERT_NE(left, std::string::npos) << "alternate screen left";
  EXPECT_NE(out.find("\x1b]104\x07"), std::string::npos) << "palette reset";
  std::string rows = out.substr(left);
  size_t z = rows.find("\x1b[0;38;5;207;48;5;16mz");
  size_t k = rows.find("\x1b[0;38;5;240;48;5;16mk");
  EXPECT_NE(z, std::string::npos) << rows;
  EXPECT_NE(k, std::string::npos) << rows;
  EXPECT_LT(z, k);
  EXPECT_TRUE(rows.size() >= 6 && rows.substr(rows.size() - 6) == "\x1b[0m\r\n") << rows;

  termios after{};
  tcgetattr(pty.slave, &after);
  // Field by field: the struct's tail past the kernel's control characters
  // is not written by every tcgetattr.
  EXPECT_EQ(after.c_iflag, initial_termios.c_iflag);
  EXPECT_EQ(after.c_oflag, initial_termios.c_oflag);
  EXPECT_EQ(after.c_cflag, initial_termios.c_cflag);
  EXPECT_EQ(after.c_lflag, initial_termios.c_lflag);
  EXPECT_EQ(cfgetispeed(&after), cfgetispeed(&initial_termios));
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&initial_termios));
  for (int i = 0; i < NCCS; ++i) EXPECT_EQ(after.c_cc[i], initial_termios.c_cc[i]) << "c_cc " << i;
  frontend->Shutdown();  // a second call does nothing
  EXPECT_EQ(pty.Output(), "");
}

TEST_F(TerminalFrontendTest, ASmallTerminalHoldsTheProgramAndKeepsItsKeys) {
  pty.Resize(20, 60);
  raise(SIGWINCH);
  std::thread grow([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    pty.Send("a");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    pty.Resize(25, 80);
    kill(getpid(), SIGWINCH);
  });
  M().text.Put(5, 5, 'Q', kNormalAttr);
  auto t0 = std::chrono::steady_clock::now();
  std::string notice;
  // The first pump notices the small size and waits for the terminal to grow.
  frontend->Pump(0);
  auto held = std::chrono::steady_clock::now() - t0;
  grow.join();
  EXPECT_GE(held, std::chrono::milliseconds(250));
  ASSERT_EQ(M().keys.size(), 1u);
  EXPECT_EQ(M().keys.front().ch, 'a');
  std::string out = pty.Output();
  size_t at = out.find("at least 80 x 25");
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(out.find("60 x 20"), std::string::npos);
  EXPECT_NE(out.find('Q', at), std::string::npos) << "redrawn after growing";
}

TEST_F(TerminalFrontendTest, SignalsBecomeTheQuitSignal) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    M().quit_signal = 0;
    raise(sig);
    frontend->Pump(1000);
    EXPECT_EQ(M().quit_signal, sig);
  }
}

TEST_F(TerminalFrontendTest, PumpWaitsNoLongerThanItsTimeout) {
  auto t0 = std::chrono::steady_clock::now();
  frontend->Pump(50);
  auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(took, std::chrono::milliseconds(45));
  EXPECT_LT(took, std::chrono::milliseconds(1000));
}

// The factory answers what keeps a front end from starting with the reason
// (a second one while one runs, a terminal that cannot place its cursor),
// never with an exception, and leaves the running one as it was.
TEST_F(TerminalFrontendTest, FactoryRefusesWithTheReason) {
  FrontendResult second = MakeTerminalFrontend({pty.slave, pty.slave, "xterm-256color"});
  EXPECT_FALSE(second);
  EXPECT_EQ(second.why(), "a terminal front end is already running");
  EXPECT_EQ(KeysAfter("\r", 1), (std::vector<BiosKey>{{13, 0x1C}}));
  frontend->Shutdown();
  FrontendResult dumb = MakeTerminalFrontend({pty.slave, pty.slave, "dumb"});
  EXPECT_FALSE(dumb);
  EXPECT_EQ(dumb.why(), "cannot show a screen on this terminal (type \"dumb\")");
  EXPECT_THROW(std::move(dumb).value(), std::runtime_error);
}

}  // namespace
}  // namespace pc
