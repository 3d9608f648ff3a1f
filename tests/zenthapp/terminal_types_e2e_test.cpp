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
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/pty_harness.h"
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
};

// With a reference walk, each screen is taken once its text is the
// reference's (or 15 s have passed); without, once its colours are final.
// (and its colours too, with same_colours).
Walk WalkThrough(const std::string& term, const std::string& dir, const Walk* ref = nullptr,
                 bool same_colours = false) {
  Walk walk;
  RunOptions o;
  o.program = ZENTHAPP_PATH;
  o.cwd = dir;
  o.term = term;
  o.delay_unit_us = kQuickDelayUnitUs;
  PtySession s(o);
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

}  // namespace
}  // namespace e2e
