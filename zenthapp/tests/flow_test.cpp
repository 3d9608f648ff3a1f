/*
 * Runs the program's screens on the headless front end and checks the characters, colours and
 * cursor position they leave in the emulated text memory. Keys for a screen must be queued before
 * it is called, either in the front end's script through Key() or in the BIOS buffer through
 * TypeAhead(). The exit test catches pc::ProgramEnd itself, while the last test lets
 * pc::RunProgram turn the end of the flow into a code.
 */
#include "zenthapp/flow.h"

#include "headless_fixture.h"
#include "platform/exit_chain.h"
#include "zenthapp/menu.h"
#include "zenthapp/pause.h"
#include "zenthapp/screens/screens.h"

namespace zenth {
namespace {

using Screens = testing::HeadlessTest;

TEST_F(Screens, TitleRow14AndCursorBelow) {
  TitleScreen();
  EXPECT_EQ(Row(14),
            "   z e n t h  :  a p p l i c a t i o n  :  g e n e r a t o r  :  v e r 1 . 0    ");
  // Columns are inclusive. Blanks between the spaced letters are skipped below, so {4, 12, 10}
  // checks columns 4, 6, 8, 10 and 12.
  struct Span {
    int from, to, fg;
  } spans[] = {{4, 12, 10},  {15, 15, 5}, {18, 38, 13}, {41, 41, 5},
               {44, 60, 13}, {63, 63, 5}, {66, 76, 5}};
  for (const Span& s : spans)
    for (int c = s.from; c <= s.to; ++c)
      if (pc::M().text.At(14, c).ch != ' ') {
        EXPECT_EQ(pc::AttrFg(Attr(14, c)), s.fg) << c;
      }
  EXPECT_EQ(pc::M().text.cursor.row, 16);
  EXPECT_EQ(pc::M().text.cursor.col, 1);
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(Row(r), std::string(80, ' ')) << r;
}

TEST_F(Screens, PauseAfterTitleOnRow17AndEndsOnAKey) {
  TitleScreen();
  Key('x');
  PausePrompt();
  EXPECT_EQ(Text(17, 37, 7), "[PAUSE]");
  EXPECT_EQ(Attr(17, 37), 0x05);
  EXPECT_EQ(Attr(17, 43), 0x05);
  for (int c = 38; c <= 42; ++c) EXPECT_EQ(Attr(17, c), 0x0A) << c;
  EXPECT_EQ(pc::M().text.cursor.row, 18);
  EXPECT_EQ(pc::M().text.cursor.col, 1);
  // The key that ended the pause must be used up, or the next screen would take it as its own.
  EXPECT_TRUE(pc::M().keys.empty());
}

TEST_F(Screens, PauseFromRow25ScrollsAndStaysOnRow24) {
  Locate(25, 1);
  Key(0, 59);  // F1 ends it like any key
  PausePrompt();
  EXPECT_EQ(Text(24, 37, 7), "[PAUSE]");
  EXPECT_EQ(pc::M().text.cursor.row, 25);
}

TEST_F(Screens, SecondTypedKeyStaysForTheMenu) {
  TypeAhead({'a', 0x1E});
  TypeAhead({0, 80});
  PausePrompt();
  // The pause took 'a' and left the down arrow (scan 80). The menu reads that first, moving from
  // entry 1 to 2, then takes Enter from the script.
  ASSERT_EQ(pc::M().keys.size(), 1u);
  Key(13, 0x1C);
  EXPECT_EQ(MainMenu(), 2);
}

TEST_F(Screens, InfoScreenTextsWithTheSettings) {
  InfoScreen();
  EXPECT_EQ(Row(9),
            "after you complete the application zip it up with at LEAST three samples of your");
  std::string row10 = "work and upload them to " + std::string(screens::BoardName) + " at " +
                      std::string(screens::BoardNumber) + ".  You will be contacted within";
  EXPECT_EQ(Row(10).substr(0, row10.size()), row10);
  std::string row11 = "a week or two with a reply either on IRC, " +
                      std::string(screens::BoardName) + ", or through a courier.";
  EXPECT_EQ(Row(11).substr(0, row11.size()), row11);
  EXPECT_EQ(Row(13),
            "the application will be saved in the same directory as ZENTHAPP.EXE under either");
  EXPECT_EQ(Row(14).substr(0, 62),
            "COURIER.APP or ARTIST.APP depending on what your applying for.");
  EXPECT_EQ(Row(16).substr(0, 49), "save the zip name as (your abbreviation)-APP.ZIP.");
  EXPECT_EQ(Text(18, 50, 1), "-");
  EXPECT_EQ(Attr(9, 1), 0x07);
  EXPECT_EQ(pc::M().text.cursor.row, 21);
  EXPECT_EQ(pc::M().text.cursor.col, 1);
}

TEST_F(Screens, ExitScreenRowsAndCode) {
  ClearScreen();
  SetColor(pc::TextColor::kLightGrey, pc::TextColor::kBlack);
  // Stays -1 if ExitScreen() returns instead of throwing, so the check for 0 fails then too.
  int code = -1;
  try {
    ExitScreen();
  } catch (const pc::ProgramEnd& end) {
    code = end.code;
  }
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Text(1, 1, 5), "zenth");
  EXPECT_EQ(Attr(1, 1), 0x0D);
  EXPECT_EQ(Text(1, 6, 37), " \xF9 application generator version 1.0 ");
  EXPECT_EQ(Attr(1, 6), 0x06);
  EXPECT_NE(Row(2).find("(zenth)"), std::string::npos);
  EXPECT_EQ(Attr(2, 1), 0x06);
  EXPECT_EQ(Row(3), std::string(80, ' '));
  EXPECT_EQ(Text(4, 1, 28), "kid tested, mother approved!");
  EXPECT_EQ(Attr(4, 1), 0x08);
  EXPECT_EQ(pc::M().text.cursor.row, 5);
  EXPECT_EQ(pc::M().text.cursor.col, 1);
}

// Fifty rounds through the information screen, then quit: the same screen
// each time, and the run ends through the exit screen with code 0.
TEST_F(Screens, ManyRoundsThroughInfoThenQuit) {
  Key(' ');  // title pause
  // Each round uses three keys: '3' picks the entry, Enter opens it and the blank ends its pause.
  // With the title's key and the two for quitting, the script holds 153.
  for (int i = 0; i < 50; ++i) {
    Key('3');
    Key(13, 0x1C);
    Key(' ');
  }
  Key(0, 72);  // up from entry 1 is quit
  Key(13, 0x1C);
  // RunProgram takes ownership of its front end, so fe_ is moved from and can't be scripted after
  // this. The screen can still be read, as it lives in pc::M().
  int code =
      pc::RunProgram(std::make_unique<pc::HeadlessFrontend>(std::move(fe_)), [] { RunFlow(); });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Text(4, 1, 28), "kid tested, mother approved!");
}

}  // namespace
}  // namespace zenth
