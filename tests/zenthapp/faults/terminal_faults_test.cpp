// ZENTHAPP in a pseudo-terminal that misbehaves the way real ones do: it is
// resized below 80 x 24 and back on every screen, it goes away (SIGHUP, or
// its side closed) on every screen, and it stops reading for seconds and
// then takes the output in small slices. The program must not crash or
// hang, must show the right screen once the terminal is 80 x 25 again, must
// lose no key and must leave the application file whole.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/pty_harness.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

constexpr int kStepMs = 15000;  // a pause prompt plays for about two seconds
constexpr int kExitMs = 10000;

// The screens of a run, in the order a user meets them.
enum class Screen { kTitle, kPause, kMenu, kInfo, kQuestions, kFreeText, kExit };

const char* ScreenName(Screen s) {
  switch (s) {
    case Screen::kTitle: return "Title";
    case Screen::kPause: return "Pause";
    case Screen::kMenu: return "Menu";
    case Screen::kInfo: return "Info";
    case Screen::kQuestions: return "Questions";
    case Screen::kFreeText: return "FreeText";
    case Screen::kExit: return "Exit";
  }
  return "?";
}

void PrintTo(Screen s, std::ostream* os) { *os << ScreenName(s); }

using zenth::testing::Slurp;

std::string Line(const std::vector<std::string>& fields) {
  return zenth::testing::RecordLine(fields);
}

// What the process is doing: the number of the system call it is in (1 is
// write on x86-64), -1 when running or unknown.
long SyscallOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long nr = -1;
  if (!(in >> nr)) return -1;
  return nr;
}

// Resizes the terminal back and forth without reading its output: each size
// has the whole screen drawn anew, more than the pty holds, so the program
// ends up waiting in a write. False when it cannot be seen to wait.
bool FillTheTerminal(e2e::PtySession& s) {
  for (int i = 0; i < 40; ++i) {
    s.Resize(i % 2 ? 25 : 30, i % 2 ? 80 : 100);
    std::this_thread::sleep_for(std::chrono::milliseconds(75));
  }
#if defined(__x86_64__)
  for (int i = 0; i < 100; ++i) {
    if (SyscallOf(s.pid()) == 1) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
#endif
  return false;
}

// Whether the program has ended within the time, looked for without reading
// the terminal and without reaping (ExitCode does that afterwards).
bool EndsWithin(const e2e::PtySession& s, std::chrono::milliseconds limit) {
  auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < limit) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(s.pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == s.pid())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Everything a user sees: every cell's character and colours, and the cursor.
struct Snapshot {
  std::vector<std::string> rows;
  std::vector<int> colours;  // foreground * 16 + background, nearest VGA colour
  int cursor_row = 0, cursor_col = 0;
  bool cursor_visible = false;
  bool operator==(const Snapshot&) const = default;
};

class ZenthSession {
 public:
  // detached: in a session of its own, so that no SIGHUP reaches it when
  // the terminal closes (a shell that ignores SIGHUP runs it and passes its
  // exit status on). real_pace: the pause prompts play at their own pace,
  // else at the harness's quick one; detached, always at their own, since
  // setsid starts the program as a process of its own, which the harness's
  // knob does not reach.
  explicit ZenthSession(const fs::path& dir, int rows = 25, int cols = 80, bool detached = false,
                        bool real_pace = false) {
    e2e::RunOptions o;
    o.program = ZENTHAPP_PATH;
    if (detached) {
      o.program = "/bin/sh";
      o.args = {"-c", std::string("trap '' HUP; exec setsid -w '") + ZENTHAPP_PATH + "'"};
    } else if (!real_pace) {
      o.delay_unit_us = e2e::kQuickDelayUnitUs;
    }
    o.cwd = dir.string();
    o.rows = rows;
    o.cols = cols;
    s = std::make_unique<e2e::PtySession>(o);
  }

  // Anything else in the terminal (a shell that starts the program).
  explicit ZenthSession(const e2e::RunOptions& o) : s(std::make_unique<e2e::PtySession>(o)) {}

  int Fg(int row, int col) const { return e2e::NearestVgaColour(s->At(row, col).fg); }
  int Find(const std::string& text, int rows = 25) const {
    for (int r = 1; r <= rows; ++r)
      if (s->RowText(r).find(text) != std::string::npos) return r;
    return 0;
  }
  Snapshot Take(int rows = 25) const {
    Snapshot snap;
    for (int r = 1; r <= rows; ++r) {
      snap.rows.push_back(s->RowText(r));
      for (int c = 1; c <= 80; ++c) {
        e2e::ScreenCell cell = s->At(r, c);
        snap.colours.push_back(e2e::NearestVgaColour(cell.fg) * 16 +
                               e2e::NearestVgaColour(cell.bg));
      }
    }
    snap.cursor_row = s->CursorRow();
    snap.cursor_col = s->CursorCol();
    snap.cursor_visible = s->CursorVisible();
    return snap;
  }
  // The pause prompt on the row has played to its end: magenta brackets,
  // light green letters, the cursor at the start of the next row.
  bool PauseDone(int row) const {
    return s->RowText(row).find("[PAUSE]") != std::string::npos && s->At(row, 37).ch == U'[' &&
           Fg(row, 37) == 5 && Fg(row, 38) == 10 && Fg(row, 42) == 10 && Fg(row, 43) == 5 &&
           CursorAt(row + 1, 1);
  }
  bool MenuBarOn(int entry) const {
    for (int i = 1; i <= 4; ++i)
      if (s->RowText(12 + i).size() < 40) return false;
    return Fg(12 + entry, 32) == 10 && e2e::NearestVgaColour(s->At(12 + entry, 32).bg) == 0;
  }
  bool CursorAt(int row, int col) const { return s->CursorRow() == row && s->CursorCol() == col; }
  bool Wait(const std::function<bool()>& pred) { return s->WaitFor(pred, kStepMs); }
  void Type(const std::string& text) { s->Send(text); }

  std::unique_ptr<e2e::PtySession> s;
};

std::string PrintSnapshotDiff(const Snapshot& want, const Snapshot& got) {
  std::string out;
  for (size_t r = 0; r < want.rows.size() && r < got.rows.size(); ++r)
    if (want.rows[r] != got.rows[r])
      out += "row " + std::to_string(r + 1) + ": want \"" + want.rows[r] + "\"\n         got \"" +
             got.rows[r] + "\"\n";
  for (size_t i = 0; i < want.colours.size() && i < got.colours.size(); ++i)
    if (want.colours[i] != got.colours[i]) {
      out += "colours differ first at row " + std::to_string(i / 80 + 1) + " column " +
             std::to_string(i % 80 + 1) + "\n";
      break;
    }
  if (want.cursor_row != got.cursor_row || want.cursor_col != got.cursor_col)
    out += "cursor want " + std::to_string(want.cursor_row) + "," +
           std::to_string(want.cursor_col) + " got " + std::to_string(got.cursor_row) + "," +
           std::to_string(got.cursor_col) + "\n";
  if (want.cursor_visible != got.cursor_visible) out += "cursor visibility differs\n";
  return out;
}

class TerminalFaults : public ::testing::Test {
 protected:
  void SetUp() override { dir = scratch.path(); }
  void TearDown() override { app.reset(); }

  void Start() { app = std::make_unique<ZenthSession>(dir, 25, 80, detached, real_pace); }
  e2e::PtySession& S() { return *app->s; }

  // From the start to the given screen, as a user goes there; the screen is
  // then still and waits for a key (the title and the pause prompt are
  // reached while they are being drawn).
  void GoTo(Screen target) {
    Start();
    if (target == Screen::kTitle) {
      ASSERT_TRUE(S().WaitFor([&] { return !S().transcript().empty(); }, kStepMs));
      return;
    }
    ASSERT_TRUE(app->Wait([&] { return app->Find("z e n t h  :") == 14; })) << S().RowText(14);
    if (target == Screen::kPause) return;
    ASSERT_TRUE(app->Wait([&] { return app->PauseDone(17); })) << S().RowText(17);
    app->Type(" ");
    ASSERT_TRUE(app->Wait([&] { return app->MenuBarOn(1); })) << S().RowText(13);
    if (target == Screen::kMenu) return;
    if (target == Screen::kInfo) {
      app->Type("3\r");
      ASSERT_TRUE(app->Wait([&] { return app->PauseDone(22); })) << S().RowText(22);
      return;
    }
    if (target == Screen::kExit) return;  // the quit key is the test's to send
    app->Type("\r");
    ASSERT_TRUE(app->Wait([&] {
      return S().RowText(1).find("artist application generator") != std::string::npos &&
             app->CursorAt(6, 9);
    })) << S().RowText(1);
    app->Type("abc");
    ASSERT_TRUE(app->Wait([&] { return app->CursorAt(6, 12); }));
    if (target == Screen::kQuestions) return;
    app->Type(std::string(17, '\r'));
    ASSERT_TRUE(app->Wait([&] {
      return S().RowText(6).rfind("now", 0) == 0 && app->CursorAt(10, 2);
    })) << S().RowText(6);
    app->Type("xyz");
    ASSERT_TRUE(app->Wait([&] { return app->CursorAt(10, 5); }));
  }

  // The screen the user saw before, once the program has drawn it again.
  void ExpectSameScreen(const Snapshot& before) {
    bool same = app->Wait([&] { return app->Take() == before; });
    EXPECT_TRUE(same) << PrintSnapshotDiff(before, app->Take());
  }

  int ExitCode() {
    auto status = S().WaitExit(kExitMs);
    if (!status) return -1000;
    if (WIFSIGNALED(*status)) return -WTERMSIG(*status);
    return WEXITSTATUS(*status);
  }

  pc::test::ScratchDir scratch{"zenth-term-faults"};
  fs::path dir;
  bool detached = false;
  // The pause prompts at their own pace: for the tests that do something
  // while the title or the prompt is being drawn.
  bool real_pace = false;
  std::unique_ptr<ZenthSession> app;
};

// ---------------------------------------------------------------------------
// Resizes.

struct Size {
  int rows, cols;
};

// Each sequence ends at 80 x 25; in a burst the program is not waited for
// between the steps.
struct ResizeSequence {
  const char* name;
  std::vector<Size> steps;
  bool burst;
};

const ResizeSequence kSequences[] = {
    {"60x20", {{20, 60}, {25, 80}}, false},
    {"80x24", {{24, 80}, {25, 80}}, false},
    {"79x25", {{25, 79}, {25, 80}}, false},
    {"larger", {{30, 100}, {25, 80}}, false},
    {"burst", {{22, 70}, {30, 100}, {20, 60}, {24, 80}, {25, 79}, {25, 80}}, true},
    {"tiny", {{1, 1}, {2, 10}, {1, 80}, {25, 1}, {25, 80}}, true},
};

class Resized : public TerminalFaults, public ::testing::WithParamInterface<Screen> {
 protected:
  // Goes through the sequence; while the terminal is too small the program
  // says so. At 80 x 24 it shows 24 of the screen's rows (those of before,
  // when given: the first 24, or the last 24).
  void Play(const ResizeSequence& seq, const Snapshot* before = nullptr) {
    for (const Size& size : seq.steps) {
      S().Resize(size.rows, size.cols);
      if (seq.burst) continue;
      if (size.rows < 24 || size.cols < 80) {
        EXPECT_TRUE(app->Wait([&] {
          return app->Find("needs a terminal of at least 80 x 24", size.rows) > 0;
        })) << seq.name
            << ": no notice at " << size.cols << " x " << size.rows;
      } else if (size.rows == 24) {
        EXPECT_TRUE(app->Wait([&] {
          if (app->Find("needs a terminal", 24) > 0 || S().transcript().empty()) return false;
          if (!before) return true;
          std::vector<std::string> shown = app->Take(24).rows;
          return std::equal(shown.begin(), shown.end(), before->rows.begin()) ||
                 std::equal(shown.begin(), shown.end(), before->rows.begin() + 1);
        })) << seq.name
            << ": not 24 rows of the screen at 80 x 24";
      } else {
        S().Pump(50);
      }
    }
  }
  // The screen the user saw before, once the program has drawn it again.
  void ExpectSame(const Snapshot& before, const char* after) {
    bool same = app->Wait([&] { return app->Take() == before; });
    EXPECT_TRUE(same) << "after " << after << ":\n" << PrintSnapshotDiff(before, app->Take());
  }
};

// The title and the pause prompt are still being drawn when the terminal
// changes; once the prompt has played, the screen is the one a run without
// resizes shows.
TEST_P(Resized, ScreenComesBackAndKeysWork) {
  const Screen screen = GetParam();
  if (screen == Screen::kTitle || screen == Screen::kPause) {
    real_pace = true;
    Start();
    ASSERT_TRUE(app->Wait([&] { return app->PauseDone(17); }));
    const Snapshot clean = app->Take();
    app.reset();
    GoTo(screen);
    if (screen == Screen::kPause) S().WaitFor([] { return false; }, 600);  // into the animation
    for (const auto& seq : kSequences) {
      if (screen == Screen::kTitle && !seq.burst) continue;  // the title draws in a moment
      Play(seq);
    }
    ASSERT_TRUE(app->Wait([&] { return app->PauseDone(17); })) << S().RowText(17);
    ExpectSame(clean, "resizes while it was drawn");
    app->Type(" ");
    EXPECT_TRUE(app->Wait([&] { return app->MenuBarOn(1); })) << "the pause key was lost";
    return;
  }
  if (screen == Screen::kExit) {
    GoTo(Screen::kExit);
    app->Type("4\r");
    Play(kSequences[4]);
    EXPECT_EQ(ExitCode(), 0);
    EXPECT_GT(app->Find("kid tested, mother approved!"), 0);
    return;
  }

  GoTo(screen);
  const Snapshot before = app->Take();
  for (const auto& seq : kSequences) {
    Play(seq, &before);
    ExpectSame(before, seq.name);
  }
  // Keys typed while the terminal is too small are kept for when it is big
  // enough again.
  S().Resize(20, 60);
  ASSERT_TRUE(app->Wait([&] { return app->Find("needs a terminal", 20) > 0; }));
  switch (screen) {
    case Screen::kMenu:
      app->Type("2");
      S().Resize(25, 80);
      EXPECT_TRUE(app->Wait([&] { return app->MenuBarOn(2); })) << S().RowText(14);
      break;
    case Screen::kInfo:
      app->Type(" ");
      S().Resize(25, 80);
      EXPECT_TRUE(app->Wait([&] { return app->MenuBarOn(1); })) << S().RowText(13);
      break;
    case Screen::kQuestions:
      app->Type("def\r");
      S().Resize(25, 80);
      EXPECT_TRUE(app->Wait([&] {
        return S().RowText(6).rfind("handle :abcdef..", 0) == 0 && app->CursorAt(7, 13);
      })) << S().RowText(6);
      break;
    default:  // the free-text page
      app->Type("uvw\r");
      S().Resize(25, 80);
      EXPECT_TRUE(app->Wait([&] {
        return S().RowText(10).rfind("[xyzuvw..", 0) == 0 && app->CursorAt(11, 2);
      })) << S().RowText(10);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, Resized,
                         ::testing::Values(Screen::kTitle, Screen::kPause, Screen::kMenu,
                                           Screen::kInfo, Screen::kQuestions, Screen::kFreeText,
                                           Screen::kExit),
                         [](const ::testing::TestParamInfo<Screen>& p) {
                           return std::string(ScreenName(p.param));
                         });

// ---------------------------------------------------------------------------
// The terminal goes away.

enum class Hangup { kSighup, kClosed };

void PrintTo(const std::pair<Screen, Hangup>& p, std::ostream* os) {
  *os << ScreenName(p.first) << (p.second == Hangup::kSighup ? ", SIGHUP" : ", closed");
}

class HungUp : public TerminalFaults,
               public ::testing::WithParamInterface<std::pair<Screen, Hangup>> {};

// The program ends as after Ctrl+Break, with 0, at once, and the record an
// earlier run left is as it was.
TEST_P(HungUp, EndsAndKeepsTheRecord) {
  const auto [screen, how] = GetParam();
  const std::string earlier = Line(std::vector<std::string>(27, "earlier"));
  { std::ofstream(dir / "ARTIST.APP", std::ios::binary) << earlier; }
  real_pace = screen == Screen::kTitle || screen == Screen::kPause;
  GoTo(screen);
  if (screen == Screen::kExit) app->Type("4\r");
  auto start = std::chrono::steady_clock::now();
  if (how == Hangup::kSighup)
    S().Signal(SIGHUP);
  else
    S().CloseTerminal();
  int code = ExitCode();
  // On the exit screen the program is already ending: once it has given the
  // terminal back, a hang-up takes the default action, which is as good.
  if (screen == Screen::kExit && code == -SIGHUP) code = 0;
  EXPECT_EQ(code, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(Slurp(dir / "ARTIST.APP"), earlier);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"ARTIST.APP"});
}

// While the terminal is too small the program holds; it still ends at once
// when the terminal goes away or a SIGTERM comes, and keeps the record.
class EndedWhileTooSmall : public TerminalFaults, public ::testing::WithParamInterface<int> {};

TEST_P(EndedWhileTooSmall, EndsAndKeepsTheRecord) {
  const std::string earlier = Line(std::vector<std::string>(27, "earlier"));
  { std::ofstream(dir / "ARTIST.APP", std::ios::binary) << earlier; }
  GoTo(Screen::kQuestions);
  S().Resize(20, 60);
  ASSERT_TRUE(app->Wait([&] { return app->Find("needs a terminal", 20) > 0; }));
  if (GetParam() == 0)
    S().CloseTerminal();
  else
    S().Signal(GetParam());
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_EQ(Slurp(dir / "ARTIST.APP"), earlier);
}

INSTANTIATE_TEST_SUITE_P(Ways, EndedWhileTooSmall, ::testing::Values(SIGTERM, SIGHUP, 0),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return std::string(p.param == SIGTERM  ? "Sigterm"
                                              : p.param == SIGHUP ? "Sighup"
                                                                  : "Closed");
                         });

// Started in a terminal that is too small: the program says so, keeps the
// key typed meanwhile, and shows the title once the terminal is big enough.
TEST_F(TerminalFaults, StartedTooSmallWaitsForTheRightSize) {
  // At the real pace: the title stays until the key typed ends the pause.
  app = std::make_unique<ZenthSession>(dir, 20, 60, false, true);
  ASSERT_TRUE(app->Wait([&] { return app->Find("needs a terminal of at least 80 x 24", 20) > 0; }))
      << S().RowText(10);
  EXPECT_GT(app->Find("This one is 60 x 20", 20), 0);
  app->Type(" ");
  S().Resize(25, 80);
  ASSERT_TRUE(app->Wait([&] { return app->Find("z e n t h  :") == 14; })) << S().RowText(14);
  EXPECT_TRUE(app->Wait([&] { return app->MenuBarOn(1); })) << "the key typed while small was lost";
}

// The same while the terminal takes no output at all and the program waits
// in a write: it still ends at once, with 0, and the record stays.
class HungUpWhileWriting : public TerminalFaults, public ::testing::WithParamInterface<int> {};

TEST_P(HungUpWhileWriting, EndsAtOnce) {
  const std::string earlier = Line(std::vector<std::string>(27, "earlier"));
  { std::ofstream(dir / "ARTIST.APP", std::ios::binary) << earlier; }
  GoTo(Screen::kQuestions);
  if (!FillTheTerminal(S())) GTEST_SKIP() << "cannot see the program wait in a write here";
  if (GetParam() == 0)
    S().CloseTerminal();
  else
    S().Signal(GetParam());
  // Nothing is read until the program has ended.
  ASSERT_TRUE(EndsWithin(S(), std::chrono::seconds(5)))
      << "still running 5 s after the terminal went away; system call " << SyscallOf(S().pid());
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_EQ(Slurp(dir / "ARTIST.APP"), earlier);
}

// A terminal that was only slow: it reads again soon after the SIGTERM and
// gets its own screen back, the cursor shown.
TEST_F(TerminalFaults, TerminalBehindAtSigtermIsGivenBack) {
  GoTo(Screen::kQuestions);
  if (!FillTheTerminal(S())) GTEST_SKIP() << "cannot see the program wait in a write here";
  S().Signal(SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_FALSE(S().AltScreen());
  EXPECT_TRUE(S().CursorVisible());
}

// The terminal still takes output when the SIGTERM comes, and stops only
// afterwards, while the program still has a lot to draw (a window resized
// again and again just before): it ends all the same.
TEST_F(TerminalFaults, TerminalStuckAfterSigtermStillEnds) {
  GoTo(Screen::kQuestions);
  for (int i = 0; i < 24; ++i) S().Resize(i % 2 ? 25 : 30, i % 2 ? 80 : 100);
  S().Signal(SIGTERM);
  ASSERT_TRUE(EndsWithin(S(), std::chrono::seconds(5)))
      << "still running 5 s after SIGTERM; system call " << SyscallOf(S().pid());
  EXPECT_EQ(ExitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, HungUpWhileWriting, ::testing::Values(SIGTERM, SIGHUP, 0),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return std::string(p.param == SIGTERM  ? "Sigterm"
                                              : p.param == SIGHUP ? "Sighup"
                                                                  : "Closed");
                         });

// A terminal that closes without a SIGHUP for the program (it is not in the
// terminal's session): the program sees the end of its input and ends the
// same way.
TEST_F(TerminalFaults, ClosedWithoutHangupSignal) {
  const std::string earlier = Line(std::vector<std::string>(27, "earlier"));
  { std::ofstream(dir / "ARTIST.APP", std::ios::binary) << earlier; }
  detached = true;
  GoTo(Screen::kQuestions);
  S().CloseTerminal();
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_EQ(Slurp(dir / "ARTIST.APP"), earlier);
}

std::vector<std::pair<Screen, Hangup>> AllHangups() {
  std::vector<std::pair<Screen, Hangup>> all;
  for (Screen s : {Screen::kTitle, Screen::kPause, Screen::kMenu, Screen::kInfo, Screen::kQuestions,
                   Screen::kFreeText, Screen::kExit})
    for (Hangup h : {Hangup::kSighup, Hangup::kClosed}) all.emplace_back(s, h);
  return all;
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, HungUp, ::testing::ValuesIn(AllHangups()),
                         [](const ::testing::TestParamInfo<std::pair<Screen, Hangup>>& p) {
                           return std::string(ScreenName(p.param.first)) +
                                  (p.param.second == Hangup::kSighup ? "Sighup" : "Closed");
                         });

// ---------------------------------------------------------------------------
// A terminal that reads slowly.

// The terminal takes nothing for three seconds while the title and the
// pause prompt are drawn, keys are typed and the window is resized again
// and again (each size draws the whole screen anew: more than the pty can
// hold, so the program waits in its writes). Then it takes the output 64
// bytes at a time: every key arrives, the screens come out right, and the
// record holds the answers.
TEST_F(TerminalFaults, SlowReaderLosesNoKeys) {
  real_pace = true;
  Start();
  ASSERT_TRUE(S().WaitFor([&] { return !S().transcript().empty(); }, kStepMs));
  std::vector<std::string> answers;
  for (int i = 0; i < 27; ++i) answers.push_back("slow " + std::to_string(i));
  // Typed while nothing is read: the pause key, the artist form, the first answer.
  app->Type(" \r" + answers[0] + "\r");
  bool waited = FillTheTerminal(S());
  if (SyscallOf(S().pid()) >= 0) {
    EXPECT_TRUE(waited) << "the program was not waiting to write";
  }
  auto slowly = [&](const std::function<bool()>& pred) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      if (!S().PumpAtMost(64, 2)) return pred();
      // Only a screen that stays put counts: a pause in the output.
      if (pred() && (!S().PumpAtMost(64, 40) || pred())) return pred();
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return false;
  };
  // The rest of the answers, each typed while the output trickles in.
  for (int i = 1; i < 27; ++i) {
    app->Type(answers[i] + "\r");
    for (int k = 0; k < 3; ++k) S().PumpAtMost(64, 1);
  }
  ASSERT_TRUE(slowly([&] { return app->PauseDone(21); })) << S().RowText(21);
  for (int r = 10; r <= 19; ++r)
    EXPECT_EQ(S().RowText(r).substr(0, 8), "[" + answers[r + 7]) << "row " << r;
  EXPECT_EQ(S().RowText(6).substr(0, 3), "now");
  EXPECT_EQ(S().RowText(1).substr(0, 5), "zenth");
  app->Type(" 4\r");
  EXPECT_TRUE(slowly([&] { return app->Find("kid tested, mother approved!") > 0; }));
  EXPECT_EQ(ExitCode(), 0);
  // The exit screen's rows, left on the terminal's own screen.
  int last = app->Find("kid tested, mother approved!");
  ASSERT_GT(last, 3);
  EXPECT_EQ(S().RowText(last - 3), "zenth \u2219 application generator version 1.0");
  EXPECT_EQ(S().RowText(last - 1), "");
  EXPECT_FALSE(S().AltScreen());
  EXPECT_EQ(Slurp(dir / "ARTIST.APP"), Line(answers));
}

// ---------------------------------------------------------------------------
// The default size of a terminal, 80 x 24, and smaller ones.

// The artist form's questions, as the screen asks them.
const char* const kArtistQuestions[] = {"handle :",
                                        "first name :",
                                        "current affiliations :",
                                        "past affiliations :",
                                        "area code :",
                                        "state :",
                                        "phone number :",
                                        "age :",
                                        "years modeming :",
                                        "years drawing :",
                                        "board name (if any) :",
                                        "board number :",
                                        "other board info (optional) :",
                                        "position applying for (ans/asc/rip/vga/etc) :",
                                        "can you release every month :",
                                        "if so, how many (average) :",
                                        "do you need a courier to pick up your work :"};

// The terminal's row that holds the text, 0 for none, looking at rows rows.
int RowOf(const e2e::PtySession& s, const std::string& text, int rows) {
  for (int r = 1; r <= rows; ++r)
    if (s.RowText(r).find(text) != std::string::npos) return r;
  return 0;
}

// The whole way through in the size xterm, PuTTY and a tmux pane with its
// status bar have by default: the title and its pause prompt, the menu,
// the artist form with every answer shown where it is typed, the
// function-key line (on the screen's row 25) seen when it is called up,
// the free-text page, the record and the exit screen.
TEST_F(TerminalFaults, RunsWholeInEightyByTwentyFour) {
  app = std::make_unique<ZenthSession>(dir, 24, 80);
  e2e::PtySession& s = S();
  ASSERT_TRUE(app->Wait([&] { return RowOf(s, "z e n t h  :", 24) == 14; })) << s.RowText(14);
  EXPECT_EQ(RowOf(s, "needs a terminal", 24), 0);
  ASSERT_TRUE(app->Wait([&] { return app->PauseDone(17); })) << s.RowText(17);
  app->Type(" ");
  ASSERT_TRUE(app->Wait([&] { return app->MenuBarOn(1); })) << s.RowText(13);
  app->Type("\r");
  ASSERT_TRUE(app->Wait([&] { return RowOf(s, "artist application generator", 24) == 1; }));
  std::vector<std::string> answers;
  for (int i = 0; i < 27; ++i) answers.push_back("a" + std::to_string(i));
  for (int i = 0; i < 17; ++i) {
    SCOPED_TRACE(kArtistQuestions[i]);
    app->Type(answers[i]);
    // The answer shows beside its question, the cursor after it, on a row
    // of the terminal.
    ASSERT_TRUE(app->Wait([&] {
      int row = RowOf(s, std::string(kArtistQuestions[i]) + answers[i], 24);
      return row > 0 && s.CursorRow() == row && s.CursorVisible();
    })) << s.RowText(s.CursorRow());
    if (i == 16) {
      // Ctrl+T: the function-key line on the screen's last row, in view.
      app->Type("\x14");
      EXPECT_TRUE(app->Wait([&] {
        return s.RowText(24).rfind("1       2       3       4", 0) == 0 &&
               RowOf(s, std::string(kArtistQuestions[i]) + answers[i], 24) > 0;
      })) << s.RowText(24);
      app->Type("\x14");
      EXPECT_TRUE(app->Wait([&] { return s.RowText(24).find("1       2") == std::string::npos; }));
    }
    app->Type("\r");
  }
  for (int i = 17; i < 27; ++i) {
    app->Type(answers[i]);
    ASSERT_TRUE(app->Wait([&] {
      int row = RowOf(s, "[" + answers[i], 24);
      return row > 0 && s.CursorRow() == row;
    })) << "free-text line "
        << i - 16;
    app->Type("\r");
  }
  ASSERT_TRUE(app->Wait([&] {
    int row = RowOf(s, "[PAUSE]", 24);
    return row > 0 && app->PauseDone(row);
  })) << "the pause prompt after the form";
  EXPECT_EQ(Slurp(dir / "ARTIST.APP"), Line(answers));
  app->Type(" ");
  ASSERT_TRUE(app->Wait([&] { return RowOf(s, "quit application", 24) > 0; }));
  app->Type("4\r");
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_GT(RowOf(s, "kid tested, mother approved!", 24), 0);
}

// Below 24 rows the notice says how to get out, and the keys a user tries
// end the program at once, as Ctrl+Break: with 0, the terminal given back.
class WayOutOfTheNotice
    : public TerminalFaults,
      public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(WayOutOfTheNotice, EndsAtOnce) {
  const std::string earlier = Line(std::vector<std::string>(27, "earlier"));
  { std::ofstream(dir / "ARTIST.APP", std::ios::binary) << earlier; }
  app = std::make_unique<ZenthSession>(dir, 23, 80, false, true);
  ASSERT_TRUE(app->Wait([&] { return app->Find("needs a terminal of at least 80 x 24", 23) > 0; }));
  EXPECT_GT(app->Find("Ctrl+C ends the program.", 23), 0);
  auto start = std::chrono::steady_clock::now();
  app->Type(GetParam().second);
  ASSERT_TRUE(EndsWithin(S(), std::chrono::seconds(2))) << "still running with the notice";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_FALSE(S().AltScreen());
  EXPECT_TRUE(S().CursorVisible());
  EXPECT_EQ(Slurp(dir / "ARTIST.APP"), earlier);
}

INSTANTIATE_TEST_SUITE_P(Keys, WayOutOfTheNotice,
                         ::testing::Values(std::pair{"CtrlC", "\x03"}, std::pair{"Esc", "\x1b"},
                                           std::pair{"Q", "q"}, std::pair{"CtrlBackslash", "\x1c"},
                                           std::pair{"CtrlD", "\x04"}),
                         [](const auto& p) { return std::string(p.param.first); });

// ---------------------------------------------------------------------------
// Signals.

// The peak memory of a process, in kB (VmHWM); -1 when it cannot be read.
long PeakKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  long value = -1;
  while (in >> key) {
    if (key == "VmHWM:") {
      in >> value;
      break;
    }
    std::getline(in, key);
  }
  return value;
}

// Suspended with SIGTSTP from a shell with job control, and continued with
// fg: while stopped the terminal is the shell's (no alternate screen, the
// cursor shown); afterwards the form is there as it was and takes keys.
TEST_F(TerminalFaults, SuspendAndContinueInAShell) {
  if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no bash for job control";
  e2e::RunOptions o;
  o.program = "/bin/bash";
  o.args = {"--norc", "--noprofile", "-i"};
  o.cwd = dir.string();
  o.env = {{"PS1", "shell$ "}, {"HISTFILE", "/dev/null"}};
  app = std::make_unique<ZenthSession>(o);
  e2e::PtySession& s = S();
  ASSERT_TRUE(s.WaitFor([&] { return app->Find("shell$") > 0; }, kStepMs));
  app->Type(std::string(ZENTHAPP_PATH) + "\r");
  ASSERT_TRUE(app->Wait([&] { return app->PauseDone(17); })) << s.RowText(17);
  app->Type(" \r");
  ASSERT_TRUE(app->Wait([&] {
    return s.RowText(1).find("artist application generator") != std::string::npos &&
           app->CursorAt(6, 9);
  }));
  app->Type("abc");
  ASSERT_TRUE(app->Wait([&] { return app->CursorAt(6, 12); }));
  const Snapshot before = app->Take();
  // The program is the shell's one child.
  std::ifstream children("/proc/" + std::to_string(s.pid()) + "/task/" + std::to_string(s.pid()) +
                         "/children");
  pid_t program = 0;
  children >> program;
  ASSERT_GT(program, 0);

  kill(program, SIGTSTP);
  ASSERT_TRUE(s.WaitFor([&] { return app->Find("Stopped") > 0; }, kStepMs))
      << "the shell did not see it stop";
  EXPECT_FALSE(s.AltScreen()) << "the terminal's own screen while stopped";
  EXPECT_TRUE(s.CursorVisible());
  app->Type("fg\r");
  EXPECT_TRUE(app->Wait([&] { return app->Take() == before; }))
      << "after fg:\n"
      << PrintSnapshotDiff(before, app->Take());
  EXPECT_TRUE(s.AltScreen());
  app->Type("def\r");
  EXPECT_TRUE(app->Wait([&] {
    return s.RowText(6).rfind("handle :abcdef..", 0) == 0 && app->CursorAt(7, 13);
  })) << s.RowText(6);
  kill(program, SIGTERM);
  EXPECT_TRUE(s.WaitFor([&] { return app->Find("shell$") > 0 && !s.AltScreen(); }, kStepMs));
}

// Signals whose default action ends a program end ZENTHAPP as before (by
// the signal), but with the terminal given back first: its own screen,
// the cursor, the line's modes (canonical, echoing) and the record kept.
class EndingSignal : public TerminalFaults, public ::testing::WithParamInterface<int> {};

TEST_P(EndingSignal, GivesTheTerminalBack) {
  const std::string earlier = Line(std::vector<std::string>(27, "earlier"));
  { std::ofstream(dir / "ARTIST.APP", std::ios::binary) << earlier; }
  GoTo(Screen::kQuestions);
  S().Signal(GetParam());
  EXPECT_EQ(ExitCode(), -GetParam()) << "ended by the signal";
  EXPECT_FALSE(S().AltScreen());
  EXPECT_TRUE(S().CursorVisible());
  const termios t = S().Settings();
  EXPECT_TRUE(t.c_lflag & ICANON) << "canonical input again";
  EXPECT_TRUE(t.c_lflag & ECHO) << "echo again";
  EXPECT_EQ(Slurp(dir / "ARTIST.APP"), earlier);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal,
                         ::testing::Values(SIGQUIT, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return std::string(sigabbrev_np(p.param));
                         });

// ---------------------------------------------------------------------------
// Sizes no screen has, and resizes.

// A terminal may claim up to 65535 x 65535: the program keeps its memory
// and its screen, and the answers typed so far.
TEST_F(TerminalFaults, HugeSizesChangeNothing) {
  GoTo(Screen::kQuestions);
  const Snapshot before = app->Take();
  const long peak_before = PeakKb(S().pid());
  for (int side : {32768, 65535, 10000, 2000}) {
    SCOPED_TRACE(side);
    S().ClaimSize(side, side);
    S().Pump(300);
    siginfo_t info{};
    ASSERT_NE(waitid(P_PID, static_cast<id_t>(S().pid()), &info, WEXITED | WNOHANG | WNOWAIT), -1);
    ASSERT_EQ(info.si_pid, 0) << "the program ended at " << side << " x " << side;
  }
  const long peak = PeakKb(S().pid());
  if (peak_before > 0 && peak > 0) EXPECT_LT(peak - peak_before, 20 * 1024) << "kB more";
  S().ClaimSize(25, 80);
  ExpectSameScreen(before);
  app->Type("def\r");
  EXPECT_TRUE(app->Wait([&] {
    return S().RowText(6).rfind("handle :abcdef..", 0) == 0 && app->CursorAt(7, 13);
  })) << S().RowText(6);
}

// A SIGWINCH that brings no new size (kill -WINCH) draws nothing.
TEST_F(TerminalFaults, SigwinchWithoutNewSizeDrawsNothing) {
  GoTo(Screen::kQuestions);
  S().Pump(200);
  const size_t before = S().transcript().size();
  for (int i = 0; i < 50; ++i) S().Signal(SIGWINCH);
  S().Pump(500);
  EXPECT_EQ(S().transcript().size(), before)
      << S().transcript().size() - before << " bytes for 50 signals";
}

// Resizes while the terminal has not read the last repaint make one
// repaint together, and keys typed meanwhile do not wait for repaints. A
// terminal that reads 100 KB a second, dragged to another size and back
// 60 times a second for two seconds, the rest of the form typed ahead:
// the form gets to its end after a few repaints (each begins by clearing
// the screen), not after one for each key it took (which took more than
// the 15 s waited for here).
TEST_F(TerminalFaults, ResizesWhileBehindRepaintOnce) {
  GoTo(Screen::kQuestions);
  S().Pump(200);
  const size_t start = S().transcript().size();
  std::vector<std::string> answers{"abc"};
  for (int i = 1; i < 27; ++i) answers.push_back("t" + std::to_string(i));
  std::string typed = "\r";
  for (int i = 1; i < 27; ++i) typed += answers[i] + "\r";
  using Clock = std::chrono::steady_clock;
  const auto t0 = Clock::now();
  auto next_resize = t0;
  int resizes = 0;
  for (auto tick = t0; tick - t0 < std::chrono::seconds(2); tick += std::chrono::milliseconds(10)) {
    while (next_resize <= Clock::now()) {
      S().ClaimSize(resizes % 2 ? 25 : 30, resizes % 2 ? 80 : 100);
      ++resizes;
      next_resize += std::chrono::microseconds(16667);
    }
    if (!typed.empty() && tick - t0 >= std::chrono::milliseconds(200))
      app->Type(std::exchange(typed, std::string()));  // in the middle of the drag
    S().PumpAtMost(1000, 0);                           // 1000 bytes each 10 ms
    std::this_thread::sleep_until(tick + std::chrono::milliseconds(10));
  }
  S().Resize(25, 80);
  ASSERT_TRUE(app->Wait([&] { return app->PauseDone(21); })) << S().RowText(21);
  EXPECT_EQ(Slurp(dir / "ARTIST.APP"), Line(answers));
  // The free-text page's pause prompt: the form's end.
  const std::string out = S().transcript().substr(start);
  const size_t end = out.find("PAUSE");
  ASSERT_NE(end, std::string::npos);
  size_t repaints = 0;
  for (size_t at = 0; (at = out.find("\x1b[2J", at)) < end; ++at) ++repaints;
  // About one for each time the terminal caught up (a repaint takes it
  // 60 ms) until the keys have gone through: far fewer than the resizes.
  EXPECT_LE(repaints, static_cast<size_t>(resizes / 3))
      << "repaints before the form's end, for " << resizes << " resizes";
}

// ---------------------------------------------------------------------------
// Odd surroundings.

// An unknown TERM, and standard error a pipe whose reader is gone: the note
// on the description that stood in is lost, the program ends as ever.
TEST_F(TerminalFaults, TypeNoteIntoAClosedPipe) {
  e2e::RunOptions o;
  o.program = "/bin/sh";
  const std::string status = (dir / "status").string();
  o.args = {"-c", "( '" + std::string(ZENTHAPP_PATH) + "' 2>&1 >/dev/tty; echo $? >'" + status +
                      "' ) | true"};
  o.cwd = dir.string();
  o.term = "zenth-no-such-terminal";
  app = std::make_unique<ZenthSession>(o);
  ASSERT_TRUE(app->Wait([&] { return app->Find("z e n t h  :") == 14; }));
  app->Type("\x03");
  auto code = S().WaitExit(kExitMs);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(Slurp(dir / "status"), "0\n") << "128 + 13 is SIGPIPE";
}

// A paste of 10 KB into one answer: the answer takes 255, the rest rings,
// and the terminal gets a bell for each tenth of a second, not thousands.
TEST_F(TerminalFaults, PastePastTheAnswerRingsFewBells) {
  GoTo(Screen::kQuestions);
  const size_t before = S().transcript().size();
  const auto start = std::chrono::steady_clock::now();
  app->Type(std::string(10000, 'x'));
  ASSERT_TRUE(app->Wait([&] { return S().RowText(9).find("xxxxxxxx") != std::string::npos; }));
  S().Pump(300);
  const auto took = std::chrono::steady_clock::now() - start;
  const std::string out = S().transcript().substr(before);
  const long bells = std::count(out.begin(), out.end(), '\a');
  EXPECT_GE(bells, 1) << "the bell rule stays";
  EXPECT_LE(bells, std::chrono::duration_cast<std::chrono::milliseconds>(took).count() / 100 + 1);
}

}  // namespace
