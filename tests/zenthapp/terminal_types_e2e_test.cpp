// ZENTHAPP under terminal types this machine may have no description of
// (TERM unset, xterm-kitty, alacritty, xterm-direct, an invented one) and
// under one whose wrap rules are not the terminal's (ansi, which wraps at
// once, on a terminal that wraps at the next character): every
// screen as under xterm-256color, and one line at the end saying which
// description stood in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/pty_harness.h"
#include "tests/support/scratch.h"
#include "tests/support/scratch_dir.h"

namespace e2e {
namespace {

constexpr int kStepMs = 15000;

// The screen a user sees: every row's text and every cell's colours.
struct Shot {
  std::vector<std::string> rows;
  std::vector<std::pair<int, int>> colours;  // nearest VGA colours, fg and bg
};

Shot Take(const PtySession& s) {
  Shot shot;
  for (int r = 1; r <= 25; ++r) {
    shot.rows.push_back(s.RowText(r));
    for (int c = 1; c <= 80; ++c)
      shot.colours.push_back({NearestVgaColour(s.At(r, c).fg), NearestVgaColour(s.At(r, c).bg)});
  }
  return shot;
}

// The screens on the way through: title, menu with the bar on entry 2,
// the courier form with a handle typed, and the rows left after SIGTERM;
// with the whole transcript for the failure message.
struct Walk {
  std::vector<Shot> shots;
  std::string failure;
  std::string transcript;  // everything the program wrote
};

// How a walk's terminal is set up beyond its type.
struct WalkSetup {
  std::vector<std::pair<std::string, std::string>> env;
  std::vector<std::string> args;
  bool cp437_terminal = false;
};

// With a reference walk, each screen is taken once its text is the
// reference's (or 15 s have passed); without, once its colours are final.
// (and its colours too, with same_colours).
Walk WalkThrough(const std::string& term, const std::string& dir, const Walk* ref = nullptr,
                 bool same_colours = false, const WalkSetup& setup = {}) {
  Walk walk;
  RunOptions o;
  o.program = ZENTHAPP_PATH;
  o.cwd = dir;
  o.term = term;
  o.delay_unit_us = kQuickDelayUnitUs;
  o.env = setup.env;
  o.args = setup.args;
  o.cp437_terminal = setup.cp437_terminal;
  PtySession s(o);
  struct KeepTranscript {
    const PtySession& s;
    Walk& walk;
    ~KeepTranscript() { walk.transcript = s.transcript(); }
  } keep{s, walk};
  auto shows = [&](int row, const std::string& text) {
    if (s.WaitForText(row, text, kStepMs)) return true;
    walk.failure =
        "row " + std::to_string(row) + " never showed \"" + text + "\": \"" + s.RowText(row) + "\"";
    return false;
  };
  auto settle = [&](const std::function<bool()>& final_colours) {
    size_t i = walk.shots.size();
    if (ref)
      s.WaitFor(
          [&] {
            Shot now = Take(s);
            return now.rows == ref->shots[i].rows &&
                   (!same_colours || now.colours == ref->shots[i].colours);
          },
          kStepMs);
    else
      s.WaitFor(final_colours, kStepMs);
    walk.shots.push_back(Take(s));
  };
  if (!shows(17, "[PAUSE]")) return walk;
  // The prompt's last step: its letters light green.
  settle([&] { return NearestVgaColour(s.At(17, 38).fg) == 10; });
  s.Char(' ');
  if (!shows(14, "apply as a courier")) return walk;
  s.Key(VTERM_KEY_DOWN);
  settle([&] { return NearestVgaColour(s.At(14, 32).fg) == 10; });
  s.Key(VTERM_KEY_ENTER);
  if (!shows(1, "courier application generator")) return walk;
  for (char c : std::string("vexel")) s.Char(static_cast<unsigned char>(c));
  if (!shows(6, "handle :vexel")) return walk;
  settle([] { return true; });
  s.Signal(SIGTERM);
  auto status = s.WaitExit(kStepMs);
  if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
    walk.failure = "no clean exit after SIGTERM";
    return walk;
  }
  s.Pump(100);  // the note on standard error comes last
  walk.shots.push_back(Take(s));
  return walk;
}

struct TypeCase {
  const char* name;
  const char* term;  // "": TERM unset
};

// Whether this machine has a terminfo description of the type (Debian's
// places; ncurses-term adds alacritty and xterm-direct).
bool Described(const std::string& term) {
  if (term.empty()) return false;
  for (const char* dir : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"})
    if (access((std::string(dir) + "/" + term[0] + "/" + term).c_str(), R_OK) == 0) return true;
  return false;
}

class TerminalTypes : public ::testing::TestWithParam<TypeCase> {
 protected:
  pc::test::ScratchDir scratch_{"zenth-term-types"};
};

TEST_P(TerminalTypes, ScreensAsUnderXterm256Color) {
  const TypeCase& c = GetParam();
  const std::string term = c.term;
  const char* colorterm = std::getenv("COLORTERM");
  // A stand-in is told at the end; one in 256 colours shows the same colours.
  const bool stand_in = !Described(term);
  const bool wide = term.find("256") != std::string::npos ||
                    term.find("direct") != std::string::npos ||
                    term.find("kitty") != std::string::npos ||
                    term.find("alacritty") != std::string::npos || (colorterm && *colorterm);
  Walk want = WalkThrough("xterm-256color", scratch_.str());
  ASSERT_EQ(want.shots.size(), 4u) << want.failure;
  Walk got = WalkThrough(c.term, scratch_.str(), &want, stand_in && wide);
  ASSERT_EQ(got.shots.size(), 4u) << got.failure;

  const char* names[] = {"title", "menu", "form", "exit"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    for (int r = 0; r < 25; ++r) EXPECT_EQ(got.shots[i].rows[r], want.shots[i].rows[r]) << r + 1;
    if (stand_in && wide) {
      EXPECT_TRUE(got.shots[i].colours == want.shots[i].colours);
    }
  }
  // The exit screen's rows, then (only for a stand-in) the line that says
  // which description was used, then nothing. Without an alternate screen
  // (ansi) they come below what the last screen left, from the bottom row.
  const std::vector<std::string>& left = want.shots[3].rows;
  const std::vector<std::string>& rows = got.shots[3].rows;
  int n = 0;
  while (n < 25 && !left[n].empty()) ++n;
  ASSERT_GT(n, 2) << "the exit screen's rows";
  for (int k = n; k < 25; ++k) EXPECT_EQ(left[k], "") << k + 1;
  int at = 0;
  while (at + n <= 25 && !std::equal(left.begin(), left.begin() + n, rows.begin() + at)) ++at;
  ASSERT_LE(at + n, 25) << "the exit rows, from \"" << left[0] << "\"; row 1 is \"" << rows[0]
                        << "\"";
  int r = at + n;
  if (stand_in) {
    ASSERT_LT(r, 25);
    std::string note = rows[r];
    std::string used = wide ? "\"xterm-256color\"" : "\"xterm\"";
    EXPECT_NE(note.find(term.empty() ? "TERM is not set" : "Unknown TERM \"" + term + "\""),
              std::string::npos)
        << note;
    EXPECT_NE(note.find("drawn as " + used), std::string::npos) << note;
    ++r;
  }
  for (; r < 25; ++r) EXPECT_EQ(rows[r], "") << r + 1;
}

INSTANTIATE_TEST_SUITE_P(Types, TerminalTypes,
                         ::testing::Values(TypeCase{"Unset", ""}, TypeCase{"Kitty", "xterm-kitty"},
                                           TypeCase{"Alacritty", "alacritty"},
                                           TypeCase{"XtermDirect", "xterm-direct"},
                                           TypeCase{"Invented", "zenth-no-such-terminal"},
                                           // Known, with wrap rules other than the terminal's.
                                           TypeCase{"AnsiWrapRules", "ansi"}),
                         [](const ::testing::TestParamInfo<TypeCase>& p) {
                           return std::string(p.param.name);
                         });

// ---------------------------------------------------------------------------
// Descriptions whose strings carry padding, and those without an
// alternate screen.

// The terminal types the tests run ZENTHAPP and the front end under.
const char* const kTestTypes[] = {"xterm-256color",  "xterm",         "linux",
                                  "screen-256color", "tmux-256color", "rxvt-unicode-256color",
                                  "vt220",           "vt100",         "vt102",
                                  "vt420",           "ansi",          "putty",
                                  "putty-256color",  "xterm-direct",  "alacritty"};

// The description as infocmp prints it; empty where this machine has none.
std::string Description(const std::string& term) {
  std::string out;
  FILE* p = popen(("infocmp -1 '" + term + "' 2>/dev/null").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// Every type of the test set whose description has padding in it: the
// screens as under xterm-256color, and no padding written as text (the
// VT100's cup ends in $<5>, its sgr0 in $<2>).
TEST(PaddedTypes, NeverShowTheirPadding) {
  pc::test::ScratchDir scratch("zenth-padded");
  Walk want = WalkThrough("xterm-256color", scratch.str());
  ASSERT_EQ(want.shots.size(), 4u) << want.failure;
  int padded = 0;
  for (const char* term : kTestTypes) {
    const std::string description = Description(term);
    if (description.find("$<") == std::string::npos) continue;
    SCOPED_TRACE(term);
    ++padded;
    Walk got = WalkThrough(term, scratch.str(), &want);
    ASSERT_EQ(got.shots.size(), 4u) << got.failure;
    for (int i = 0; i < 3; ++i)
      for (int r = 0; r < 25; ++r) EXPECT_EQ(got.shots[i].rows[r], want.shots[i].rows[r]) << r + 1;
    const size_t at = got.transcript.find("$<");
    EXPECT_EQ(at, std::string::npos) << got.transcript.substr(at == std::string::npos ? 0 : at, 40);
  }
  EXPECT_GE(padded, 3) << "vt100, vt102 and vt420 at least";
}

// Types without an alternate screen (the Linux console, ANSI, the VT220):
// the rows left at the end go over the last screen from the top, the
// cursor on the row after them, and nothing scrolls away into the
// scroll-back (where the last screen once showed twice).
class NoAlternateScreen : public ::testing::TestWithParam<const char*> {
 protected:
  pc::test::ScratchDir scratch_{"zenth-no-altscreen"};
};

TEST_P(NoAlternateScreen, LeavesTheRowsAtTheTop) {
  for (bool by_break : {false, true}) {
    SCOPED_TRACE(by_break ? "Ctrl+C in the form" : "quit from the menu");
    RunOptions o;
    o.program = ZENTHAPP_PATH;
    o.cwd = scratch_.str();
    o.term = GetParam();
    o.delay_unit_us = kQuickDelayUnitUs;
    PtySession s(o);
    ASSERT_TRUE(s.WaitForText(17, "[PAUSE]", kStepMs)) << s.RowText(17);
    s.Char(' ');
    ASSERT_TRUE(s.WaitForText(14, "apply as a courier", kStepMs));
    std::vector<std::string> want;
    if (by_break) {
      s.Key(VTERM_KEY_ENTER);
      ASSERT_TRUE(s.WaitForText(1, "artist application generator", kStepMs));
      for (char c : std::string("vexel")) s.Char(static_cast<unsigned char>(c));
      ASSERT_TRUE(s.WaitForText(6, "handle :vexel", kStepMs));
      s.Char(U'c', VTERM_MOD_CTRL);
      ASSERT_TRUE(s.WaitForText(6, "*Break*", kStepMs)) << s.RowText(6);
      int last = 25;
      while (last > 1 && s.RowText(last).empty()) --last;
      for (int r = 1; r <= last; ++r) want.push_back(s.RowText(r));
    } else {
      for (char c : std::string("4\r")) s.Char(static_cast<unsigned char>(c));
    }
    auto status = s.WaitExit(kStepMs);
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_FALSE(s.AltScreenWasUsed());
    if (!by_break) {
      EXPECT_EQ(s.RowText(1), "zenth \u2219 application generator version 1.0");
      want = {s.RowText(1), s.RowText(2), s.RowText(3), s.RowText(4)};
      EXPECT_NE(s.RowText(4).find("kid tested, mother approved!"), std::string::npos)
          << s.RowText(4);
    }
    for (size_t r = 0; r < want.size(); ++r) EXPECT_EQ(s.RowText(static_cast<int>(r) + 1), want[r]);
    const int after = static_cast<int>(want.size()) + 1;
    EXPECT_EQ(s.CursorRow(), after);
    EXPECT_EQ(s.CursorCol(), 1);
    for (int r = after; r <= 25; ++r) EXPECT_EQ(s.RowText(r), "") << "row " << r;
    EXPECT_EQ(s.ScrolledOff(), 0) << "rows went into the scroll-back";
  }
}

INSTANTIATE_TEST_SUITE_P(Types, NoAlternateScreen, ::testing::Values("linux", "ansi", "vt220"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           return std::string(p.param);
                         });

// The rows left at the end are cleared to the terminal's edge in their own
// colour (black), so that a terminal of light colours shows them whole
// and not ragged: the cells after a row's text have the screen's black.
TEST(RowsLeftBehind, AreTheirColourToTheEdge) {
  pc::test::ScratchDir scratch("zenth-rows-left");
  RunOptions o;
  o.program = ZENTHAPP_PATH;
  o.cwd = scratch.str();
  o.delay_unit_us = kQuickDelayUnitUs;
  o.cols = 100;  // wider than the screen: to the terminal's edge
  PtySession s(o);
  ASSERT_TRUE(s.WaitForText(17, "[PAUSE]", kStepMs));
  s.Char(' ');
  ASSERT_TRUE(s.WaitForText(14, "apply as a courier", kStepMs));
  for (char c : std::string("4\r")) s.Char(static_cast<unsigned char>(c));
  auto status = s.WaitExit(kStepMs);
  ASSERT_TRUE(status && WIFEXITED(*status));
  int row = 0;
  for (int r = 1; r <= 25 && !row; ++r)
    if (s.RowText(r).find("kid tested, mother approved!") != std::string::npos) row = r;
  ASSERT_GT(row, 2);
  for (int r = row - 2; r <= row; ++r) {
    for (int c : {60, 80, 100}) {
      const ScreenCell cell = s.At(r, c);
      EXPECT_EQ(NearestVgaColour(cell.bg), 0) << "row " << r << " col " << c;
      EXPECT_GE(cell.bg_index, 16)
          << "the screen's black, not the terminal's default: row " << r << " col " << c;
    }
  }
  EXPECT_EQ(s.At(row + 1, 1).bg_index, -1) << "after the rows, the terminal's own colours";
}

// ---------------------------------------------------------------------------
// A terminal of code page 437.

// With LANG=C (a locale of another character set), or with --cp437 in a
// UTF-8 locale, the terminal is taken to show code page 437: the screens
// are the same on it as UTF-8 ones are on theirs, no UTF-8 goes out, and a
// character typed as its code page byte (e acute, 0x82) is stored as such.
void PrintTo(const WalkSetup& setup, std::ostream* os) {
  *os << (setup.args.empty() ? "LANG=C" : "--cp437");
}

class Cp437Terminal : public ::testing::TestWithParam<WalkSetup> {};

TEST_P(Cp437Terminal, ShowsTheScreensAndReadsItsBytes) {
  const WalkSetup& cp437 = GetParam();
  pc::test::ScratchDir scratch("zenth-cp437");
  Walk want = WalkThrough("xterm-256color", scratch.str());
  ASSERT_EQ(want.shots.size(), 4u) << want.failure;
  Walk got = WalkThrough("xterm-256color", scratch.str(), &want, true, cp437);
  ASSERT_EQ(got.shots.size(), 4u) << got.failure;
  const char* names[] = {"title", "menu", "form", "exit"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(names[i]);
    for (int r = 0; r < 25; ++r) EXPECT_EQ(got.shots[i].rows[r], want.shots[i].rows[r]) << r + 1;
    for (size_t c = 0; c < want.shots[i].colours.size(); ++c) {
      EXPECT_EQ(got.shots[i].colours[c], want.shots[i].colours[c])
          << "row " << c / 80 + 1 << " col " << c % 80 + 1;
      if (got.shots[i].colours[c] != want.shots[i].colours[c]) break;
    }
  }
  EXPECT_EQ(got.transcript.find("\xe2\x96"), std::string::npos) << "UTF-8 block elements";

  RunOptions o;
  o.program = ZENTHAPP_PATH;
  o.args = cp437.args;
  o.cwd = scratch.str();
  o.delay_unit_us = kQuickDelayUnitUs;
  o.env = cp437.env;
  o.cp437_terminal = true;
  PtySession s(o);
  ASSERT_TRUE(s.WaitForText(17, "[PAUSE]", kStepMs));
  s.Char(' ');
  ASSERT_TRUE(s.WaitForText(14, "apply as a courier", kStepMs));
  s.Key(VTERM_KEY_DOWN);
  s.Key(VTERM_KEY_ENTER);
  ASSERT_TRUE(s.WaitForText(1, "courier application generator", kStepMs));
  s.Char(U'r');
  s.Char(U'\u00e9');
  s.Char(U'n');
  ASSERT_TRUE(s.WaitForText(6, "handle :r\u00e9n", kStepMs)) << s.RowText(6);
  for (int i = 0; i < 16; ++i) s.Key(VTERM_KEY_ENTER);  // the courier form's 16 questions
  ASSERT_TRUE(s.WaitFor([&] { return s.CursorRow() == 10 && s.CursorCol() == 2; }, kStepMs));
  for (int i = 0; i < 10; ++i) s.Key(VTERM_KEY_ENTER);
  ASSERT_TRUE(s.WaitFor(
      [&] {
        for (int r = 1; r <= 25; ++r)
          if (s.RowText(r).find("[PAUSE]") != std::string::npos) return true;
        return false;
      },
      kStepMs));
  const std::string record = zenth::testing::Slurp(scratch.path() / "COURIER.APP");
  EXPECT_EQ(record.substr(0, 5), "\"r\x82n\"") << record.substr(0, 12);
}

INSTANTIATE_TEST_SUITE_P(Ways, Cp437Terminal,
                         ::testing::Values(WalkSetup{.env = {{"LANG", "C"}},
                                                     .cp437_terminal = true},
                                           WalkSetup{.args = {"--cp437"}, .cp437_terminal = true}),
                         [](const ::testing::TestParamInfo<WalkSetup>& p) {
                           return std::string(p.param.args.empty() ? "LangC" : "Option");
                         });

}  // namespace
}  // namespace e2e
