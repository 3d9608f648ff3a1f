// ZENTHAPP as a user runs it, in an 80 x 25 pseudo-terminal: title, pause,
// menu, the information screen, pause, menu, quit; then the exit screen's
// rows left on the terminal and the terminal given back. One route plays
// the pause prompts at their real pace, the other at the harness's quick one.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/pty_harness.h"
#include "tests/support/scratch_dir.h"

namespace e2e {
namespace {

constexpr int kScreenMs = 15000;  // a pause prompt plays for about two seconds

const char* const kEntries[4] = {"apply as an artist", "apply as a courier", "zenth information",
                                 "quit application"};

// One key press: a vterm key, or a character when key is VTERM_KEY_NONE.
struct Press {
  VTermKey key;
  char32_t ch;
};
constexpr Press kDown{VTERM_KEY_DOWN, 0};
constexpr Press kUp{VTERM_KEY_UP, 0};
constexpr Press kEnter{VTERM_KEY_ENTER, 0};
constexpr Press Digit(char32_t d) { return {VTERM_KEY_NONE, d}; }

struct Route {
  const char* name;
  std::vector<Press> to_info;  // from the fresh menu to entry 3, before Enter
  std::vector<Press> to_quit;  // from the fresh menu to entry 4, before Enter
  // The pause prompts at their real pace (else at the harness's quick one).
  bool real_pace = false;
};

class ZenthappTest : public ::testing::TestWithParam<Route> {
 protected:
  void Start(bool real_pace) {
    RunOptions o;
    o.program = ZENTHAPP_PATH;
    o.cwd = scratch.str();
    if (real_pace) {
      // A knob value meant for another process leaves the real pace.
      o.env = {{"ZENTH_TEST_DELAY_UNIT", "1:" + std::to_string(kQuickDelayUnitUs)}};
    } else {
      o.delay_unit_us = kQuickDelayUnitUs;
    }
    s = std::make_unique<PtySession>(o);
  }
  void Do(const Press& p) {
    if (p.key == VTERM_KEY_NONE)
      s->Char(p.ch);
    else
      s->Key(p.key);
  }
  int Fg(int row, int col) const { return NearestVgaColour(s->At(row, col).fg); }
  int Bg(int row, int col) const { return NearestVgaColour(s->At(row, col).bg); }

  // The pause prompt on the given row has finished its animation: magenta
  // brackets and light green letters, which only its last step shows.
  bool PauseDone(int row) const {
    return s->RowText(row).find("[PAUSE]") != std::string::npos && Fg(row, 37) == 5 &&
           Fg(row, 38) == 10 && Fg(row, 42) == 10 && Fg(row, 43) == 5;
  }
  // The menu with the light bar on entry `bar`.
  bool MenuWithBarOn(int bar) const {
    for (int i = 1; i <= 4; ++i) {
      int row = 12 + i;
      if (s->RowText(row).find(kEntries[i - 1]) == std::string::npos) return false;
      bool lit = Fg(row, 32) == 10 && Bg(row, 32) == 0 && Bg(row, 27) == 0;
      bool plain = Fg(row, 32) == 15 && Bg(row, 32) == 7;
      if (i == bar ? !lit : !plain) return false;
    }
    return true;
  }

  pc::test::ScratchDir scratch{"zenthapp-e2e"};
  std::unique_ptr<PtySession> s;
};

TEST_P(ZenthappTest, TitlePauseInformationAndQuit) {
  const Route& route = GetParam();
  const auto started = std::chrono::steady_clock::now();
  Start(route.real_pace);

  // Title on the alternate screen, with its title line on row 14.
  ASSERT_TRUE(s->WaitForText(
      14, "z e n t h  :  a p p l i c a t i o n  :  g e n e r a t o r  :  v e r 1 . 0", kScreenMs))
      << s->RowText(14);
  EXPECT_TRUE(s->AltScreen());
  EXPECT_EQ(Fg(14, 4), 10);   // "z" light green
  EXPECT_EQ(Fg(14, 18), 13);  // "a" light magenta
  EXPECT_EQ(Fg(14, 66), 5);   // "v" magenta

  // The first pause prompt on row 17; any key ends it.
  ASSERT_TRUE(s->WaitFor([&] { return PauseDone(17); }, kScreenMs)) << s->RowText(17);
  if (route.real_pace) {
    // Its animation takes about two seconds however fast the machine is.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
  }
  EXPECT_EQ(s->RowText(17).find("[PAUSE]"), 36u);
  Do(Digit(U' '));

  ASSERT_TRUE(s->WaitFor([&] { return MenuWithBarOn(1); }, kScreenMs)) << s->RowText(13);
  EXPECT_FALSE(s->CursorVisible()) << "the menu hides the cursor";
  for (const Press& p : route.to_info) Do(p);
  ASSERT_TRUE(s->WaitFor([&] { return MenuWithBarOn(3); }, kScreenMs)) << s->RowText(15);
  Do(kEnter);

  // The information screen, then its pause prompt on row 22.
  ASSERT_TRUE(s->WaitForText(
      9, "after you complete the application zip it up with at LEAST three samples of your",
      kScreenMs))
      << s->RowText(9);
  EXPECT_EQ(s->RowText(14), "COURIER.APP or ARTIST.APP depending on what your applying for.");
  ASSERT_TRUE(s->WaitFor([&] { return PauseDone(22); }, kScreenMs)) << s->RowText(22);
  Do(kEnter);

  // The menu again, from entry 1 whatever was chosen before.
  ASSERT_TRUE(s->WaitFor([&] { return MenuWithBarOn(1); }, kScreenMs)) << s->RowText(13);
  for (const Press& p : route.to_quit) Do(p);
  ASSERT_TRUE(s->WaitFor([&] { return MenuWithBarOn(4); }, kScreenMs)) << s->RowText(16);
  Do(kEnter);

  auto status = s->WaitExit(kScreenMs);
  ASSERT_TRUE(status.has_value()) << "ZENTHAPP did not end";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);

  // The terminal is its own again, with the exit screen's rows left on it.
  EXPECT_TRUE(s->AltScreenWasUsed());
  EXPECT_FALSE(s->AltScreen());
  EXPECT_TRUE(s->CursorVisible());
  EXPECT_EQ(s->RowText(1), "zenth \u2219 application generator version 1.0");
  for (int c = 1; c <= 5; ++c) EXPECT_EQ(Fg(1, c), 13) << c;
  for (int c = 6; c <= 41; ++c) EXPECT_EQ(Fg(1, c), 6) << c;
  EXPECT_NE(s->RowText(2), "") << "the credit line";
  EXPECT_EQ(Fg(2, 1), 6);
  EXPECT_EQ(s->RowText(3), "");
  EXPECT_EQ(s->RowText(4), "kid tested, mother approved!");
  for (int c = 1; c <= 28; ++c) EXPECT_EQ(Fg(4, c), 8) << c;
  EXPECT_EQ(s->RowText(5), "");
  EXPECT_EQ(s->CursorRow(), 5);
  EXPECT_EQ(s->CursorCol(), 1);
  EXPECT_EQ(s->At(5, 1).fg_index, -1) << "colours reset for the shell";
  // Only the information screen was visited: no application file is made.
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "ARTIST.APP"));
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "COURIER.APP"));
}

INSTANTIATE_TEST_SUITE_P(Routes, ZenthappTest,
                         ::testing::Values(Route{"Digits", {Digit(U'3')}, {Digit(U'4')}},
                                           Route{.name = "CursorKeys",
                                                 .to_info = {kDown, kDown},
                                                 .to_quit = {kUp},
                                                 .real_pace = true}),
                         [](const ::testing::TestParamInfo<Route>& route) {
                           return std::string(route.param.name);
                         });

}  // namespace
}  // namespace e2e
