/*
 * Feeds key sequences to ReadLine() through the headless front end's script and checks the
 * returned text, the bells and the screen left behind. A test first lays out a question with its
 * leader of dots, then queues keys ending in Enter, and only then calls ReadLine(), which runs
 * through them in one go. What happens between two keys is therefore seen through the on_present
 * hook, which samples the cursor or the rows while the editor waits. The break tests run under
 * pc::RunProgram instead, because there the editor ends the program and does not return.
 */
#include "zenthapp/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless_fixture.h"
#include "platform/exit_chain.h"

namespace zenth {
namespace {

using pc::BiosKey;

// Keys as the BIOS gives them.
BiosKey Ch(uint8_t c) { return {c, 0}; }
// A character code of 0 marks a key that has no character, so the scan code alone tells which one
// it is.
BiosKey Ext(uint8_t scan) { return {0, scan}; }
const BiosKey kEnter{13, 0x1C}, kBackspace{8, 0x0E}, kTab{9, 0x0F}, kEsc{27, 0x01};
const BiosKey kLeft = Ext(75), kRight = Ext(77), kHome = Ext(71), kEnd = Ext(79), kIns = Ext(82),
              kDel = Ext(83);
const BiosKey kCtrlLeft = Ext(115), kCtrlRight = Ext(116), kCtrlEnd = Ext(117);
// Takes capital letters only: 'R' gives 18. Ctrl('H') and Ctrl('I') yield the same character codes
// as kBackspace and kTab but with scan code 0, so cases using them show that the character
// decides.
BiosKey Ctrl(char letter) { return {static_cast<uint8_t>(letter - 'A' + 1), 0}; }

std::vector<BiosKey> Str(std::string_view s) {
  std::vector<BiosKey> keys;
  for (char c : s) keys.push_back(Ch(static_cast<uint8_t>(c)));
  return keys;
}

// A key sequence built from pieces: Seq({Str("ab"), {kHome}, Str("x")}).
std::vector<BiosKey> Seq(std::initializer_list<std::vector<BiosKey>> parts) {
  std::vector<BiosKey> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The two attributes must differ: tests tell a dot that was given back from a cell the answer has
// written by its colour as well as its character.
constexpr uint8_t kDotAttr = 0x08;     // dark grey leader
constexpr uint8_t kAnswerAttr = 0x0D;  // light magenta on black

class LineEditor : public testing::HeadlessTest {
 protected:
  // A question's leader of dots from the column to 80, and the cursor on
  // its first dot, in the answers' colour.
  void Question(int row, int col) {
    for (int c = col; c <= 80; ++c) pc::M().text.Put(row, c, '.', kDotAttr);
    Locate(row, col);
    SetColor(pc::TextColor::kLightMagenta);
  }
  // Only queues the keys; nothing is read until ReadLine() runs. Repeated calls append, so a
  // sequence can be built in steps.
  void Keys(const std::vector<BiosKey>& keys) {
    for (BiosKey k : keys) fe_.script.emplace_back(k);
  }
  // Adds the closing Enter itself, so the keys passed in should not end with one. Anything already
  // in the script is read first.
  std::string Answer(const std::vector<BiosKey>& keys) {
    Keys(keys);
    Key(13, 0x1C);
    return ReadLine();
  }
  std::string Repeat(char c, size_t n) { return std::string(n, c); }
};

struct EditCase {
  const char* name;
  std::vector<BiosKey> keys;  // Enter follows
  std::string answer;
  int bells = 0;
  // The Enter that Answer() adds counts too. In CtrlMEnds the answer ends at Ctrl-M, which leaves
  // 'z', 'z' and that Enter: 3.
  size_t keys_left = 0;  // keys after the one that ended the answer
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of a dump
// of its bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class EditKeys : public LineEditor, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditKeys, GiveTheAnswer) {
  const EditCase& c = GetParam();
  // From column 9 the row has 72 cells left, so the 255-character cases also run over rows 7 to 9
  // (72 + 80 + 80 + 23).
  Question(6, 9);
  EXPECT_EQ(Answer(c.keys), c.answer);
  EXPECT_EQ(fe_.bells, c.bells);
  EXPECT_EQ(fe_.script.size(), c.keys_left) << "the answer ended at the wrong key";
}

// Some cases need tracing. CtrlRTogglesLikeIns: after Home, X is inserted to give "Xabc", then Y
// overtypes the 'a', giving "XYbc". TabStopsAtLimit: from 250 the next stop is 256, but only five
// blanks fit below the limit of 255, so Tab rings once and the 'b' rings again. Code 0xE0 is an
// ordinary character with scan code 0, but with a scan code it marks a grey key:
// GreyKeysLikeTheirTwins moves left onto 'c' and deletes it.
INSTANTIATE_TEST_SUITE_P(
    Table, EditKeys,
    ::testing::Values(
        EditCase{"Plain", Str("say hi"), "say hi"}, EditCase{"EnterAtOnce", {}, ""},
        EditCase{"BlanksKept", Str("  a  "), "  a  "},
        EditCase{"OvertypeIsTheStartMode", Seq({Str("abc"), {kHome}, Str("X")}), "Xbc"},
        EditCase{"InsWithInsertMode", Seq({Str("abc"), {kHome, kIns}, Str("XY")}), "XYabc"},
        EditCase{"CtrlRTogglesLikeIns",
                 Seq({Str("abc"), {kHome, Ctrl('R')}, Str("X"), {Ctrl('R')}, Str("Y")}), "XYbc"},
        EditCase{"Backspace", Seq({Str("abc"), {kBackspace}}), "ab"},
        EditCase{"CtrlHIsBackspace", Seq({Str("abc"), {kLeft, Ctrl('H')}}), "ac"},
        EditCase{"BackspaceAtStartTakesFirst", Seq({Str("abc"), {kHome, kBackspace}}), "bc"},
        EditCase{"BackspaceOnEmpty", {kBackspace, kBackspace}, ""},
        EditCase{"DelUnderCursor", Seq({Str("abc"), {kLeft, kLeft, kDel}}), "ac"},
        EditCase{"DelAtEndDoesNothing", Seq({Str("abc"), {kDel}}), "abc"},
        EditCase{"LeftRight", Seq({Str("abc"), {kLeft, kLeft, kRight}, Str("X")}), "abX"},
        EditCase{"RightAtEndAddsBlank", Seq({Str("ab"), {kRight, kRight}, Str("c")}), "ab  c"},
        EditCase{"HomeEnd", Seq({Str("abc"), {kHome, kEnd}, Str("d")}), "abcd"},
        EditCase{"CtrlKCtrlN", Seq({Str("abc"), {Ctrl('K')}, Str("X"), {Ctrl('N')}, Str("Y")}),
                 "XbcY"},
        EditCase{"CtrlLeftToPreviousWord", Seq({Str("foo bar-baz"), {kCtrlLeft}, Str("X")}),
                 "foo bar-Xaz"},
        EditCase{"CtrlLeftTwice", Seq({Str("foo bar-baz"), {kCtrlLeft, kCtrlLeft}, Str("X")}),
                 "foo Xar-baz"},
        EditCase{"CtrlBAtStartStays", Seq({Str("  ab"), {kHome, Ctrl('B')}, Str("X")}), "X ab"},
        EditCase{"CtrlRightToNextWord", Seq({Str("foo  bar"), {kHome, kCtrlRight}, Str("X")}),
                 "foo  Xar"},
        EditCase{"CtrlFPastLastWordToEnd",
                 Seq({Str("foo bar"), {kHome, Ctrl('F'), Ctrl('F')}, Str("X")}), "foo barX"},
        // Only ASCII letters and digits make words: the accented letter splits.
        EditCase{"WordIsAsciiOnly",
                 Seq({Str("ab\x82"
                          "cd"),
                      {kCtrlLeft},
                      Str("X")}),
                 "ab\x82Xd"},
        EditCase{"CtrlEndCutsTheRest", Seq({Str("abcdef"), {kLeft, kLeft, kLeft, kCtrlEnd}}),
                 "abc"},
        EditCase{"CtrlECutsTheRest", Seq({Str("abcdef"), {kHome, Ctrl('E')}, Str("z")}), "z"},
        EditCase{"EscErases", Seq({Str("abc"), {kEsc}, Str("d")}), "d"},
        EditCase{"CtrlUErases", Seq({Str("abc"), {kLeft, Ctrl('U')}, Str("d")}), "d"},
        EditCase{"TabToEight", Seq({Str("ab"), {kTab}, Str("c")}), "ab      c"},
        EditCase{"TabAtEightToSixteen", Seq({Str("abcdefgh"), {Ctrl('I')}, Str("c")}),
                 "abcdefgh        c"},
        EditCase{"TabInsertsInInsertMode", Seq({Str("abc"), {kHome, kIns, kTab}}), "        abc"},
        EditCase{"TabOverwritesInOvertype", Seq({Str("abcdefghij"), {kHome, kTab}}), "        ij"},
        EditCase{"CtrlLettersAreCharacters",
                 {Ctrl('A'), Ctrl('D'), Ctrl('O'), Ctrl('Z')},
                 "\x01\x04\x0F\x1A"},
        EditCase{"HighAndDelCodes", {Ch(0x82), Ch(0x7F), Ch(0xFE), Ch(0xE0)}, "\x82\x7F\xFE\xE0"},
        EditCase{"GreyKeysLikeTheirTwins",
                 Seq({Str("abc"), {BiosKey{0xE0, 75}, BiosKey{0xE0, 83}}}), "ab"},
        EditCase{"CtrlMEnds", Seq({Str("ab"), {BiosKey{13, 0x32}}, Str("zz")}), "ab", 0, 3},
        EditCase{"BellKeys",
                 Seq({Str("ab"),
                      {Ext(72), Ext(80), Ext(119), Ext(118), Ext(45), Ext(16), Ext(84), Ext(94),
                       Ext(104), Ext(113), Ext(135), Ctrl('G'), Ctrl('L')},
                      Str("c")}),
                 "abc", 13},
        EditCase{"UnlistedKeysRing",
                 Seq({Str("ab"), {Ext(15), Ext(132), Ext(120), Ch(28), Ch(31)}}), "ab", 5},
        EditCase{"IgnoredKeys",
                 Seq({Str("ab"),
                      {Ext(59), Ext(63), Ext(68), Ext(133), Ext(134), Ext(73), Ext(81)},
                      Str("c")}),
                 "abc"},
        EditCase{"HomeEndsInsert", Seq({Str("abc"), {kIns, kHome}, Str("X")}), "Xbc"},
        EditCase{"CtrlJOnlyEndsInsert",
                 Seq({Str("abc"), {kLeft, kLeft, kIns, Ctrl('J')}, Str("X")}), "aXc"},
        EditCase{"BackspaceKeepsInsert", Seq({Str("abc"), {kLeft, kIns, kBackspace}, Str("X")}),
                 "aXc"},
        EditCase{"TooLongRings", Str(std::string(257, 'a')), std::string(255, 'a'), 2},
        EditCase{"InsertAtLimitRings", Seq({Str(std::string(255, 'a')), {kHome, kIns}, Str("x")}),
                 std::string(255, 'a'), 1},
        EditCase{"OvertypeAtLimitInside", Seq({Str(std::string(255, 'a')), {kHome}, Str("x")}),
                 "x" + std::string(254, 'a')},
        EditCase{"RightAtLimitRings", Seq({Str(std::string(255, 'a')), {kRight}}),
                 std::string(255, 'a'), 1},
        EditCase{"TabStopsAtLimit", Seq({Str(std::string(250, 'a')), {kTab}, Str("b")}),
                 std::string(250, 'a') + "     ", 2}),
    [](const ::testing::TestParamInfo<EditCase>& p) { return std::string(p.param.name); });

TEST_F(LineEditor, TypedTextReplacesDotsAndGivesThemBack) {
  Question(6, 9);
  Keys(Str("abcd"));
  // The two backspaces leave "ab", and Home with Del takes the 'a'. The 'b' moves to column 9, and
  // the cells it and the others had must get back both dot and dot colour.
  Keys({kBackspace, kBackspace, kHome, kDel});
  Key(13, 0x1C);
  EXPECT_EQ(ReadLine(), "b");
  EXPECT_EQ(Text(6, 9, 5), "b....");
  EXPECT_EQ(Attr(6, 9), kAnswerAttr);
  for (int c = 10; c <= 80; ++c) EXPECT_EQ(Attr(6, c), kDotAttr) << c;
  // Enter leaves the cursor at column 1 of the next row.
  EXPECT_EQ(pc::M().text.cursor.row, 7);
  EXPECT_EQ(pc::M().text.cursor.col, 1);
}

TEST_F(LineEditor, CursorVisibleAndShapedWhileTyping) {
  Question(6, 9);
  // Starts with the cursor hidden, so that the end of the test can tell whether the editor put
  // back the state it found.
  Locate(6, 9, 0);
  pc::M().text.cursor.shape = pc::CursorShape::kUnderline;
  struct Seen {
    int col;
    bool visible;
    pc::CursorShape shape;
  };
  std::vector<Seen> seen;
  // The hook refers to the local vector, so it is valid only while this test body runs.
  fe_.on_present = [&] {
    const pc::Cursor& c = pc::M().text.cursor;
    seen.push_back({c.col, c.visible, c.shape});
  };
  Keys({Ch('a'), kIns, Ch('b'), kLeft});
  Key(13, 0x1C);
  ReadLine();
  using S = pc::CursorShape;
  // One present per key wait: before a, after a, after Ins, after b, after Left.
  ASSERT_GE(seen.size(), 5u);
  // Ins changes the shape but not the column. Left both steps back from 11 to 10 and ends insert
  // mode, hence the underline in the last entry.
  const Seen want[] = {{9, true, S::kUnderline},
                       {10, true, S::kUnderline},
                       {10, true, S::kHalfBlock},
                       {11, true, S::kHalfBlock},
                       {10, true, S::kUnderline}};
  // Only the first five are compared, since the size check above allows further presents.
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(seen[i].col, want[i].col) << i;
    EXPECT_EQ(seen[i].visible, want[i].visible) << i;
    EXPECT_EQ(seen[i].shape, want[i].shape) << i;
  }
  EXPECT_FALSE(pc::M().text.cursor.visible);
  EXPECT_EQ(pc::M().text.cursor.shape, S::kUnderline);
}

// Which keys leave insert mode, seen by the cursor shape after them.
struct ModeCase {
  BiosKey key;
  // True if the cursor is back to the underline after the key, false if it is still the half
  // block.
  bool ends_insert;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
  *os << "key " << int(c.key.ch) << "/" << int(c.key.scan)
      << (c.ends_insert ? " ends insert" : " keeps insert");
}

class InsertMode : public LineEditor, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(InsertMode, EndsOnlyOnMovesAndErases) {
  Question(6, 9);
  std::vector<pc::CursorShape> shapes;
  fe_.on_present = [&] { shapes.push_back(pc::M().text.cursor.shape); };
  // Two Lefts put the cursor on the 'c' of "cd", so there is text on both sides for the moves and
  // erases to work on. Five letters, two Lefts and Ins make 8 keys, so shapes[8] shows insert mode
  // switched on and shapes[9] shows the effect of the key under test. Changing this prefix means
  // changing both indexes.
  Keys(Seq({Str("ab cd"), {kLeft, kLeft, kIns, GetParam().key}}));
  Key(13, 0x1C);
  ReadLine();
  // shapes[i]: the cursor after the first i keys.
  ASSERT_GE(shapes.size(), 10u);
  EXPECT_EQ(shapes[8], pc::CursorShape::kHalfBlock);
  EXPECT_EQ(shapes[9],
            GetParam().ends_insert ? pc::CursorShape::kUnderline : pc::CursorShape::kHalfBlock);
}

// Taking out single characters with Backspace or Del keeps insert mode, while cutting the rest or
// erasing the whole answer ends it. Keys that add nothing keep it as well: Ext(72) rings, Ext(59)
// is ignored and Ctrl-T switches the key line. Ctrl-J is the odd one, as ending insert mode is its
// whole effect.
INSTANTIATE_TEST_SUITE_P(Keys, InsertMode,
                         ::testing::Values(ModeCase{kLeft, true}, ModeCase{kRight, true},
                                           ModeCase{kHome, true}, ModeCase{kEnd, true},
                                           ModeCase{kCtrlLeft, true}, ModeCase{kCtrlRight, true},
                                           ModeCase{kCtrlEnd, true}, ModeCase{kEsc, true},
                                           ModeCase{Ctrl('J'), true}, ModeCase{Ctrl('K'), true},
                                           ModeCase{Ctrl('N'), true}, ModeCase{Ctrl('B'), true},
                                           ModeCase{Ctrl('F'), true}, ModeCase{Ctrl('E'), true},
                                           ModeCase{Ctrl('U'), true}, ModeCase{kBackspace, false},
                                           ModeCase{kDel, false}, ModeCase{kTab, false},
                                           ModeCase{Ch('x'), false}, ModeCase{Ctrl('A'), false},
                                           ModeCase{Ext(72), false}, ModeCase{Ext(59), false},
                                           ModeCase{Ctrl('T'), false}));

TEST_F(LineEditor, EachAnswerStartsInOvertype) {
  Question(6, 9);
  // The first answer ends with insert mode still on. Had it carried over, the second would be
  // "Xab" instead of "Xb".
  Keys({kIns});
  Key(13, 0x1C);
  ReadLine();
  Question(7, 9);
  EXPECT_EQ(Answer(Seq({Str("ab"), {kHome}, Str("X")})), "Xb");
}

TEST_F(LineEditor, VisibleCursorStaysVisible) {
  Question(6, 9);
  // Counterpart of the hidden cursor above: the editor must restore the visibility it found, not
  // simply hide the cursor at the end.
  Locate(6, 9, 1);
  Answer(Str("a"));
  EXPECT_TRUE(pc::M().text.cursor.visible);
}

// An answer near the end of a row runs on at column 1 of the next, over
// the next label; the next question still starts at its own place.
TEST_F(LineEditor, WrapPastColumn80LeavesNextQuestionInPlace) {
  // Columns 75 to 80 hold six characters, so "ghij" lands on columns 1 to 4 of row 7. The label
  // there fills columns 1 to 12 and the next answer's dots begin at 13.
  Question(6, 75);
  for (int c = 1; c <= 80; ++c) pc::M().text.Put(7, c, c < 13 ? 'L' : '.', 0x07);
  EXPECT_EQ(Answer(Str("abcdefghij")), "abcdefghij");
  EXPECT_EQ(Text(6, 75, 6), "abcdef");
  EXPECT_EQ(Text(7, 1, 6), "ghijLL");
  EXPECT_EQ(pc::M().text.cursor.row, 8);
  // The next question is placed by its own coordinates and not from where the last answer ended,
  // which is row 8 here. The label stays damaged: four answer letters, then its eight remaining
  // L's.
  Locate(7, 13);
  EXPECT_EQ(Answer(Str("xy")), "xy");
  EXPECT_EQ(Text(7, 1, 16), "ghijLLLLLLLLxy..");
}

TEST_F(LineEditor, EditingAcrossTheRowBreak) {
  Question(6, 75);
  for (int c = 1; c <= 80; ++c) pc::M().text.Put(7, c, '-', 0x07);
  // Back over the break, overtype on row 6, then delete there so that the
  // rest moves back from row 7 and the freed cell shows its dash again.
  Keys(Str("abcdefghij"));
  // Five Lefts go from behind 'j' to 'f', which becomes 'Z'. The backspaces then take 'Z' and 'e',
  // leaving "abcdghij": six characters on row 6 and two on row 7, with dashes again in columns 3
  // and 4.
  Keys({kLeft, kLeft, kLeft, kLeft, kLeft, Ch('Z'), kBackspace, kBackspace});
  Key(13, 0x1C);
  EXPECT_EQ(ReadLine(), "abcdghij");
  EXPECT_EQ(Text(6, 75, 6), "abcdgh");
  EXPECT_EQ(Text(7, 1, 4), "ij--");
}

TEST_F(LineEditor, PastRow24TheTextAreaScrolls) {
  // Markers for the scrolling: 'S' must rise from row 2 to row 1 and push out the T's, while 'K'
  // on row 25 must stay, as that row is not part of the text area.
  for (int c = 1; c <= 80; ++c) pc::M().text.Put(1, c, 'T', 0x07);
  pc::M().text.Put(2, 1, 'S', 0x07);
  pc::M().text.Put(25, 1, 'K', 0x07);
  Question(24, 70);
  // Eleven a's fill columns 70 to 80 of row 24, so the first 'b' needs a new row and forces the
  // scroll.
  Keys(Str(Repeat('a', 11) + Repeat('b', 9)));
  // Before Enter: one scroll, the text on rows 23 and 24.
  fe_.on_present = [&] {
    // One key left in the script means that the whole text has been typed and only Enter is still
    // waiting.
    if (fe_.script.size() == 1) {
      EXPECT_EQ(Text(23, 70, 11), Repeat('a', 11));
      EXPECT_EQ(Text(24, 1, 10), Repeat('b', 9) + " ");
      EXPECT_EQ(Text(1, 1, 1), "S");
    }
  };
  Key(13, 0x1C);
  EXPECT_EQ(ReadLine(), Repeat('a', 11) + Repeat('b', 9));
  // Enter on row 24 scrolls once more, as a line end of the own output does.
  EXPECT_EQ(Text(22, 70, 11), Repeat('a', 11));
  EXPECT_EQ(Text(23, 1, 9), Repeat('b', 9));
  EXPECT_EQ(Text(25, 1, 1), "K");
  EXPECT_EQ(pc::M().text.cursor.row, 24);
  EXPECT_EQ(pc::M().text.cursor.col, 1);
}

// The longest answer of the last artist question runs from row 22, column
// 45 down past row 24; every character is kept and shown.
TEST_F(LineEditor, LongestAnswerFromRow22) {
  Question(22, 45);
  std::string text;
  // A running alphabet, unlike one repeated letter, makes a lost, doubled or swapped character
  // show up in the comparison.
  for (int i = 0; i < 255; ++i) text += static_cast<char>('a' + i % 26);
  // The text takes 36 cells on row 22, 80 each on the next two rows and 59 on the last. The two
  // scrolls move its start from row 22 to row 20, which is where the pieces are read below.
  EXPECT_EQ(Answer(Str(text)), text);
  // 44 + 255 cells from row 22 reach row 25 and scroll once; Enter on row 24 again.
  std::string shown = Text(20, 45, 36) + Text(21, 1, 80) + Text(22, 1, 80) + Text(23, 1, 59);
  EXPECT_EQ(shown, text);
}

TEST_F(LineEditor, CtrlTShowsAndHidesTheKeyLine) {
  // A fill with its own character and colour, so that hiding the key line can be checked to
  // restore both.
  for (int c = 1; c <= 80; ++c) pc::M().text.Put(25, c, 'r', 0x1E);
  Question(6, 9);
  std::vector<std::string> row25;
  fe_.on_present = [&] { row25.push_back(Row(25)); };
  Keys({Ch('a'), Ctrl('T'), Ch('b'), Ctrl('T')});
  Key(13, 0x1C);
  EXPECT_EQ(ReadLine(), "ab");
  ASSERT_GE(row25.size(), 4u);
  EXPECT_EQ(row25[0], std::string(80, 'r'));
  // Entry 2 is the wait after the first Ctrl-T, with the key line showing. Its labels stand 8
  // columns apart, so the tenth starts at column 1 + 9 * 8 = 73, which is index 72 in the string.
  EXPECT_EQ(row25[2].substr(0, 9), "1       2");
  EXPECT_EQ(row25[2].substr(72, 2), "10");
  EXPECT_EQ(Row(25), std::string(80, 'r'));
  EXPECT_EQ(Attr(25, 80), 0x1E);
  EXPECT_EQ(fe_.bells, 0);
}

class LineEditorBreak : public LineEditor, public ::testing::WithParamInterface<BiosKey> {};

TEST_P(LineEditorBreak, PrintsBreakAfterTheTextAndEndsWithZero) {
  // RunProgram needs a front end it can own, so this test builds one and fills its script
  // directly; Keys() would write to fe_ instead.
  auto fe = std::make_unique<pc::HeadlessFrontend>();
  for (BiosKey k : Seq({Str("abc"), {kLeft, kLeft}, {GetParam()}, Str("never")}))
    fe->script.emplace_back(k);
  // Remains false only if the program ends inside ReadLine(), which is also why the "never" keys
  // must not be read.
  bool returned = false;
  int code = pc::RunProgram(std::move(fe), [&] {
    Question(6, 9);
    ReadLine();
    returned = true;
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(returned);
  // The two Lefts had put the cursor on 'b', yet the message comes after the whole text, so the
  // editor must go to the end of the answer before printing. The last cell is an untouched dot.
  EXPECT_EQ(Text(6, 9, 11), "abc*Break*.");
}

// Besides the two named break keys, a plain character code 3 without a scan code must end the
// program in the same way.
INSTANTIATE_TEST_SUITE_P(Keys, LineEditorBreak,
                         ::testing::Values(pc::kCtrlC, pc::kCtrlBreak, BiosKey{3, 0}));

}  // namespace
}  // namespace zenth
