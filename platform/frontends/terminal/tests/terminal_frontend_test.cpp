// The terminal front end on a pseudo-terminal of the test's own, as an
// xterm-256color terminal: keys as such a terminal sends them, the bytes the
// front end writes back, and the terminal's state after Shutdown.
#define NCURSES_WIDECHAR 1
#include "platform/frontends/terminal/terminal_frontend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <ncursesw/curses.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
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

// The output without its colour changes (SGR sequences), so that what a
// cell's place and glyph are reads as one string.
std::string WithoutSgr(const std::string& out) {
  std::string plain;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out.compare(i, 2, "\x1b[") == 0) {
      size_t end = out.find_first_not_of("0123456789;", i + 2);
      if (end != std::string::npos && out[end] == 'm') {
        i = end;
        continue;
      }
    }
    plain += out[i];
  }
  return plain;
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
  // Each broken sequence rings (the decoder's table holds that); four in
  // one burst are faster than a bell sounds, and the terminal gets one.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\a'), 1);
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
  // The pseudo-terminal told none of the colours: the entries the program
  // set, and only those, go back to the terminal's defaults.
  EXPECT_NE(out.find("\x1b]104;16;19;34;37;124;127;130;248;240;63;83;87;203;207;227;231\x1b\\"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("\x1b]104\x07"), std::string::npos) << "not the whole palette";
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
  size_t at = out.find("at least 80 x 24");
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

// ---------------------------------------------------------------------------
// The front end on a pseudo-terminal that the test sets up itself: a type
// of its choice, a size, and a terminal side that answers queries.

// Reads the terminal side in a thread of its own, keeps all of it, and
// answers what a terminal answers: the colours it is asked for (those it
// knows) and the status request; before the first answer it "types" what
// is given, as a user typing while the program starts.
class AnsweringTerminal {
 public:
  // end: how the terminal ends an answer (ST; BEL; rxvt-unicode's ESC alone).
  AnsweringTerminal(const Pty& pty, std::map<int, std::string> colours, std::string typed = "",
                    std::string end = "\x1b\\")
      : pty_(pty), colours_(std::move(colours)), typed_(std::move(typed)), end_(std::move(end)) {
    thread_ = std::thread([this] { Run(); });
  }
  ~AnsweringTerminal() {
    stop_ = true;
    thread_.join();
  }
  std::string Output() {
    std::lock_guard<std::mutex> lock(mutex_);
    return out_;
  }

 private:
  void Run() {
    size_t scanned = 0;
    while (!stop_) {
      std::string chunk = pty_.Output();
      if (chunk.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      std::lock_guard<std::mutex> lock(mutex_);
      out_ += chunk;
      for (size_t at; (at = out_.find('\x1b', scanned)) != std::string::npos;) {
        const std::string_view rest = std::string_view(out_).substr(at);
        if (rest.substr(0, 4) == "\x1b]4;") {
          const size_t end = rest.find("\x1b\\");
          if (end == std::string::npos) break;
          const int n = std::atoi(std::string(rest.substr(4)).c_str());
          if (!typed_.empty()) pty_.Send(std::exchange(typed_, std::string()));
          if (auto it = colours_.find(n); it != colours_.end())
            pty_.Send("\x1b]4;" + std::to_string(n) + ";" + it->second + end_);
          scanned = at + end + 2;
        } else if (rest.substr(0, 4) == "\x1b[5n") {
          pty_.Send("\x1b[0n");
          scanned = at + 4;
        } else {
          scanned = at + 1;
        }
      }
    }
  }
  const Pty& pty_;
  std::map<int, std::string> colours_;
  std::string typed_, end_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string out_;
  std::thread thread_;
};

// Everything the front end wrote to the terminal until it was shut down.
std::string ShutDown(std::unique_ptr<Frontend>& frontend) {
  frontend->Shutdown();
  frontend.reset();
  M().frontend = nullptr;
  return "";
}

// The colours the program changes are asked for first and given back as
// the terminal told them; only those it did not tell are reset, one by
// one, and no other entry (the whole palette's reset took a theme).
TEST(TerminalPalette, GivesBackExactlyWhatItChanged) {
  // However the terminal ends its answers: ST, BEL, or rxvt-unicode's ESC alone.
  for (const char* end : {"\x1b\\", "\x07", "\x1b"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(end)));
    ResetMachine();
    Pty pty;
    std::string out;
    {
      AnsweringTerminal terminal(pty, {{16, "rgb:0101/0202/0303"}, {207, "rgb:cdcd/0000/0000"}},
                                 "k", end);
      std::unique_ptr<Frontend> frontend =
          MakeTerminalFrontend({pty.slave, pty.slave, "xterm-256color"}).value();
      M().frontend = frontend.get();
      frontend->Present();
      frontend->Pump(50);
      ASSERT_EQ(M().keys.size(), 1u) << "the key typed while the colours were asked for";
      EXPECT_EQ(M().keys.front(), (BiosKey{'k', 0x25}));
      M().keys.clear();
      ShutDown(frontend);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      out = terminal.Output();
    }
    EXPECT_NE(out.find("\x1b]4;207;?\x1b\\"), std::string::npos);
    const size_t set = out.find("\x1b]4;207;rgb:FF/55/FF");
    ASSERT_NE(set, std::string::npos);
    EXPECT_LT(out.find("\x1b]4;207;?"), set) << "asked before it is changed";
    const size_t back = out.rfind("\x1b]4;207;rgb:cdcd/0000/0000\x1b\\");
    ASSERT_NE(back, std::string::npos) << out;
    EXPECT_GT(back, set);
    EXPECT_NE(out.find("\x1b]4;16;rgb:0101/0202/0303\x1b\\", set), std::string::npos);
    EXPECT_NE(out.find("\x1b]104;19;34;37;124;127;130;248;240;63;83;87;203;227;231\x1b\\"),
              std::string::npos)
        << "the entries it did not tell, and only those";
    EXPECT_EQ(out.find("\x1b]104\x07"), std::string::npos);
    EXPECT_EQ(out.find("\x1b]104\x1b"), std::string::npos);
  }
}

// TERM=xterm says 8 colours; a terminal that answers the colour query
// takes the palette's, and gets the VGA colours exactly, as under
// xterm-256color. One that does not answer keeps the 8 (brown the
// terminal's yellow).
TEST(TerminalPalette, PlainXtermGetsExactColoursWhenItAnswers) {
  for (bool answers : {true, false}) {
    SCOPED_TRACE(answers ? "answers" : "silent");
    ResetMachine();
    setenv("COLORTERM", "", 1);
    Pty pty;
    std::string out;
    {
      std::map<int, std::string> colours;
      if (answers) colours[130] = "rgb:cdcd/cdcd/0000";
      AnsweringTerminal terminal(pty, colours);
      std::unique_ptr<Frontend> frontend =
          MakeTerminalFrontend({pty.slave, pty.slave, "xterm"}).value();
      M().frontend = frontend.get();
      M().text.Put(3, 3, 'b', MakeAttr(6, 0));  // brown
      frontend->Present();
      ShutDown(frontend);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      out = terminal.Output();
    }
    if (answers) {
      EXPECT_NE(out.find("\x1b]4;130;rgb:AA/55/00"), std::string::npos);
      EXPECT_NE(out.find("\x1b[0;38;5;130;48;5;16mb"), std::string::npos) << out;
      EXPECT_NE(out.find("\x1b]4;130;rgb:cdcd/cdcd/0000\x1b\\"), std::string::npos);
    } else {
      EXPECT_EQ(out.find("\x1b]4;130;rgb:AA"), std::string::npos) << "the palette untouched";
      EXPECT_NE(out.find("\x1b[0;33;40mb"), std::string::npos) << out;
    }
  }
  unsetenv("COLORTERM");
}

// With COLORTERM=truecolor a plain xterm gets 24-bit colours, and nothing
// is asked or changed.
TEST(TerminalPalette, ColortermTruecolorGivesDirectColours) {
  ResetMachine();
  setenv("COLORTERM", "truecolor", 1);
  Pty pty;
  std::unique_ptr<Frontend> frontend =
      MakeTerminalFrontend({pty.slave, pty.slave, "xterm"}).value();
  M().frontend = frontend.get();
  M().text.Put(3, 3, 'b', MakeAttr(6, 0));
  frontend->Present();
  ShutDown(frontend);
  unsetenv("COLORTERM");
  const std::string out = pty.Output();
  EXPECT_NE(out.find("\x1b[0;38;2;170;85;0;48;2;0;0;0mb"), std::string::npos) << out;
  EXPECT_EQ(out.find("\x1b]4;"), std::string::npos);
}

// Descriptions whose strings carry padding ($<5> in the VT100's cup, $<2>
// in its sgr0): the terminal gets the strings, never the padding as text.
TEST(TerminalPadding, IsNeverWrittenAsText) {
  for (const char* type : {"vt100", "vt102", "vt420"}) {
    SCOPED_TRACE(type);
    ResetMachine();
    Pty pty;
    std::unique_ptr<Frontend> frontend = MakeTerminalFrontend({pty.slave, pty.slave, type}).value();
    M().frontend = frontend.get();
    M().text.Put(5, 5, 'x', MakeAttr(14, 1));
    M().text.cursor = {9, 9, true, CursorShape::kUnderline};
    frontend->Present();
    M().text.cursor.visible = false;
    frontend->Present();
    ShutDown(frontend);
    const std::string out = pty.Output();
    EXPECT_NE(out.find("\x1b[5;5H"), std::string::npos) << out;
    EXPECT_EQ(out.find("$<"), std::string::npos) << out;
  }
}

// curses turns the keypad's application mode on (smkx); right after, it
// is turned off again (rmkx): the keypad types its digits.
TEST(TerminalKeypad, StaysNumeric) {
  ResetMachine();
  Pty pty;
  std::unique_ptr<Frontend> frontend =
      MakeTerminalFrontend({pty.slave, pty.slave, "xterm-256color"}).value();
  M().frontend = frontend.get();
  frontend->Present();
  frontend->Pump(10);
  const std::string out = pty.Output();
  const size_t on = out.rfind("\x1b[?1h\x1b=");
  ASSERT_NE(on, std::string::npos);
  EXPECT_NE(out.find("\x1b[?1l\x1b>", on), std::string::npos) << out;
  ShutDown(frontend);
}

// Bells that come faster than a bell sounds (a paste past an answer's end)
// ring once; the next, later, rings again.
TEST_F(TerminalFrontendTest, BellsCloserThanABellSoundAsOne) {
  for (int i = 0; i < 50; ++i) frontend->Bell();
  std::string out = pty.Output();
  EXPECT_EQ(std::count(out.begin(), out.end(), '\a'), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  frontend->Bell();
  out = pty.Output();
  EXPECT_EQ(std::count(out.begin(), out.end(), '\a'), 1);
}

// While the notice shows, the keys it names (and those a user tries to
// get out with) end the program at once; other keys are kept for later.
TEST_F(TerminalFrontendTest, WaysOutWorkWhileTheNoticeShows) {
  const std::pair<const char*, std::string> ways[] = {
      {"Ctrl+C", "\x03"}, {"Esc", "\x1b"}, {"q", "q"}, {"Ctrl+\\", "\x1c"}, {"Ctrl+D", "\x04"}};
  for (const auto& [name, bytes] : ways) {
    SCOPED_TRACE(name);
    M().quit_signal = 0;
    M().keys.clear();
    pty.Resize(20, 60);
    raise(SIGWINCH);
    std::thread typist([this, bytes = bytes] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      pty.Send("x");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      pty.Send(bytes);
    });
    auto t0 = std::chrono::steady_clock::now();
    frontend->Pump(0);  // held by the notice until a way out
    auto held = std::chrono::steady_clock::now() - t0;
    typist.join();
    EXPECT_EQ(M().quit_signal, SIGINT);
    EXPECT_LT(held, std::chrono::milliseconds(1000));
    ASSERT_EQ(M().keys.size(), 1u);
    EXPECT_EQ(M().keys.front().ch, 'x');
    const std::string out = pty.Output();
    EXPECT_NE(out.find("Ctrl+C ends the program."), std::string::npos);
    pty.Resize(25, 80);
    raise(SIGWINCH);
    frontend->Pump(50);
  }
  M().quit_signal = 0;
}

// A terminal of 24 rows shows 24 of the screen's 25: rows 1-24, and rows
// 2-25 while the cursor is on row 25 or what is drawn is there, until it
// is on row 1 again.
TEST_F(TerminalFrontendTest, TwentyFourRowsFollowTheCursor) {
  for (int r = 1; r <= kTextRows; ++r)
    M().text.Put(r, 1, static_cast<uint8_t>('A' + r - 1), kNormalAttr);
  pty.Resize(24, 80);
  raise(SIGWINCH);
  frontend->Pump(50);
  std::string out = WithoutSgr(pty.Output());
  EXPECT_EQ(out.find("at least"), std::string::npos) << "no notice at 80 x 24";
  EXPECT_NE(out.find("\x1b[1;1HA"), std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[24;1HX"), std::string::npos) << "row 24 on the terminal's last";
  EXPECT_EQ(out.find('Y'), std::string::npos) << "row 25 out of view";

  M().text.cursor = {25, 5, true, CursorShape::kUnderline};
  frontend->Present();
  out = WithoutSgr(pty.Output());
  EXPECT_NE(out.find("\x1b[1;1HB"), std::string::npos) << "row 2 on the terminal's first";
  EXPECT_NE(out.find("\x1b[24;1HY"), std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[24;5H"), std::string::npos) << "the cursor on the last row";

  M().text.cursor = {10, 5, true, CursorShape::kUnderline};
  frontend->Present();
  out = WithoutSgr(pty.Output());
  EXPECT_NE(out.find("\x1b[9;5H"), std::string::npos) << "the view stays" << out;

  M().text.cursor.visible = false;
  M().text.Put(1, 2, 'z', kNormalAttr);  // drawn on row 1: the view goes back up
  frontend->Present();
  out = WithoutSgr(pty.Output());
  EXPECT_NE(out.find("\x1b[1;1HAz"), std::string::npos) << out;

  M().text.Put(25, 2, 'y', kNormalAttr);  // and down for a line drawn on row 25
  frontend->Present();
  out = WithoutSgr(pty.Output());
  EXPECT_NE(out.find("\x1b[24;1HYy"), std::string::npos) << out;
}

// Sizes up to 65535 x 65535 are the terminal's to claim: curses is never
// larger than the screen, and the screen is drawn as on 80 x 25.
TEST_F(TerminalFrontendTest, HugeSizesKeepCursesSmall) {
  for (int side : {32768, 65535, 10000}) {
    SCOPED_TRACE(side);
    pty.Resize(side, side);
    raise(SIGWINCH);
    frontend->Pump(50);
    pty.Send("\x1b[0n");  // the terminal has read the repaint
    frontend->Pump(50);
    EXPECT_LE(LINES, kTextRows);
    EXPECT_LE(COLS, kTextCols);
    M().text.Put(25, 80, 'e', kNormalAttr);
    frontend->Present();
    const std::string out = WithoutSgr(pty.Output());
    EXPECT_NE(out.find("\x1b[25;80He"), std::string::npos) << out.substr(0, 200);
    M().text.Put(25, 80, ' ', kNormalAttr);
    frontend->Present();
  }
  pty.Resize(25, 80);
}

// A SIGWINCH without a new size (kill -WINCH) draws nothing; resizes that
// come before the terminal has read the last repaint (its answer to the
// status request sent after it) make one repaint together.
TEST_F(TerminalFrontendTest, ResizesRepaintOncePerAnswer) {
  raise(SIGWINCH);
  frontend->Pump(50);
  EXPECT_EQ(pty.Output(), "") << "the same size: nothing drawn";

  for (int i = 0; i < 6; ++i) {
    pty.Resize(i % 2 ? 25 : 30, i % 2 ? 80 : 100);
    raise(SIGWINCH);
    frontend->Pump(5);
  }
  std::string out = pty.Output();
  size_t asks = 0;
  for (size_t at = 0; (at = out.find("\x1b[5n", at)) != std::string::npos; ++at) ++asks;
  EXPECT_EQ(asks, 1u) << "one repaint while the first is not answered";
  pty.Send("\x1b[0n");  // the terminal has read it
  frontend->Pump(50);
  out = pty.Output();
  EXPECT_NE(out.find("\x1b[5n"), std::string::npos) << "the resizes meanwhile, drawn once";
  pty.Send("\x1b[0n");
  frontend->Pump(50);
  EXPECT_EQ(pty.Output(), "") << "and then nothing more";
}

// With a locale of another character set than UTF-8 (LANG=C) the terminal
// is one of code page 437: each cell goes out as its byte, and typed
// bytes from 128 up are its characters.
TEST(TerminalCp437, BytesAsTheDosScreenHadThem) {
  ResetMachine();
  const char* lang = std::getenv("LANG");
  const std::string saved = lang ? lang : "";
  setenv("LANG", "C", 1);
  unsetenv("LC_ALL");
  unsetenv("LC_CTYPE");
  Pty pty;
  std::unique_ptr<Frontend> frontend =
      MakeTerminalFrontend({pty.slave, pty.slave, "xterm-256color"}).value();
  M().frontend = frontend.get();
  const uint8_t glyphs[] = {0xDB, 0xB0, 0xC4, 0xF9, 0x82, 0x01, 0x10};
  for (int i = 0; i < 7; ++i) M().text.Put(2, 1 + i, glyphs[i], kNormalAttr);
  frontend->Present();
  std::string out = pty.Output();
  EXPECT_NE(out.find("\xdb\xb0\xc4\xf9\x82o>"), std::string::npos)
      << "the bytes, the controls' pictures as look-alikes";
  EXPECT_EQ(out.find("\xe2\x96\x88"), std::string::npos) << "no UTF-8";
  pty.Send("\x82\x9c");
  for (int i = 0; i < 20 && M().keys.size() < 2; ++i) frontend->Pump(20);
  ASSERT_EQ(M().keys.size(), 2u);
  EXPECT_EQ(M().keys[0], (BiosKey{0x82, 0}));
  EXPECT_EQ(M().keys[1], (BiosKey{0x9C, 0}));
  M().keys.clear();
  ShutDown(frontend);
  out = pty.Output();
  EXPECT_NE(out.find("\xdb\xb0\xc4\xf9\x82o>"), std::string::npos) << "the rows left behind too";
  if (lang)
    setenv("LANG", saved.c_str(), 1);
  else
    unsetenv("LANG");
}

}  // namespace
}  // namespace pc
