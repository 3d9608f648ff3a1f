// The screen scripts: the cutting rules every chunk must keep, and what the
// console driver draws from them.
#include "zenthapp/screens/screens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/ansi_driver.h"
#include "platform/text_screen.h"
#include "zenthapp/form.h"

namespace zenth::screens {
namespace {

// These are colour numbers as a screen cell's attribute holds them, not in the order of the escape
// sequences: blue is 1 here, while the sequence code for a blue foreground is 34.
constexpr int kBlack = 0, kBlue = 1, kGreen = 2, kMagenta = 5, kLightGrey = 7, kDarkGrey = 8,
              kYellow = 14, kLightGreen = 10, kLightMagenta = 13, kWhite = 15;

// One escape sequence or one glyph of a chunk.
struct Piece {
  // Tells which other fields count: params and final for an escape sequence, glyph for a printed
  // byte.
  bool escape = false;
  std::vector<int> params;  // -1 for a missing one
  char final = 0;
  unsigned char glyph = 0;
};

// Splits a chunk; nullopt when an escape sequence is cut off or malformed.
std::optional<std::vector<Piece>> Split(std::string_view chunk) {
  // Bytes other than ESC become one glyph piece each. A sequence becomes one piece: ESC[0;35m
  // gives params {0, 35} and final 'm', and ESC[A gives an empty list and final 'A'.
  std::vector<Piece> out;
  for (size_t i = 0; i < chunk.size();) {
    if (chunk[i] != '\x1B') {
      out.push_back({false, {}, 0, static_cast<unsigned char>(chunk[i])});
      ++i;
      continue;
    }
    // An ESC as the last byte, or one not followed by '[', makes the whole chunk malformed.
    if (i + 1 >= chunk.size() || chunk[i + 1] != '[') return std::nullopt;
    Piece p{true, {}, 0, 0};
    size_t j = i + 2;
    int value = -1;
    for (; j < chunk.size(); ++j) {
      char c = chunk[j];
      if (c >= '0' && c <= '9') {
        // The value -1 means that no digit has come yet, so "36" runs from -1 over 3 to 36, and a
        // written 0 stays distinct from a missing parameter.
        value = (value < 0 ? 0 : value * 10) + (c - '0');
      } else if (c == ';') {
        p.params.push_back(value);
        value = -1;
      } else {
        break;
      }
    }
    // The chunk ended before a final byte came, so the sequence was cut in two.
    if (j >= chunk.size()) return std::nullopt;
    // The last parameter has no ';' behind it and is stored here. ESC[;5m gives {-1, 5} and
    // ESC[5;m gives {5, -1}, but ESC[s keeps an empty list, which the tests use to demand a
    // sequence without parameters.
    if (value >= 0 || !p.params.empty()) p.params.push_back(value);
    // Whatever is neither a digit nor ';' is taken as the final byte, so an unknown sequence still
    // splits and is left to the caller to reject.
    p.final = chunk[j];
    out.push_back(p);
    i = j + 1;
  }
  return out;
}

// Turns a piece back into its bytes, with a missing parameter written as nothing: {-1, 5} and 'm'
// become ESC[;5m. The result serves for failure messages and comparisons, and
// DrawsRowByRowWithoutRedundantOutput also feeds it to the driver, so it has to stay a valid
// sequence.
std::string Seq(const Piece& p) {
  std::string s = "\x1B[";
  for (size_t i = 0; i < p.params.size(); ++i) {
    if (i) s += ';';
    if (p.params[i] >= 0) s += std::to_string(p.params[i]);
  }
  return s + p.final;
}

// A driver on its own screen, fed the way PrintChunk feeds the console.
struct Console {
  pc::TextScreen screen;
  pc::AnsiDriver driver{screen};

  void Print(std::string_view chunk) {
    // The line end moves the cursor away after the chunk. That is why a row continued in the next
    // chunk has to save the position at its end and restore it at the start of the next.
    driver.Write(chunk);
    driver.Write("\r\n");
  }
  void Print(ScreenScript script, int empty_lines = 0) {
    for (std::string_view chunk : script) Print(chunk);
    // An empty chunk sends just the line end, so it moves the cursor down and draws nothing.
    for (int i = 0; i < empty_lines; ++i) Print("");
  }
  // Rows and columns count from 1, so Text(14, 1, 80) reads the whole of row 14. The bytes come
  // back as code page 437, without conversion, which is why expected strings hold escapes such as
  // \xFA.
  std::string Text(int row, int col, int len) const {
    std::string s;
    for (int c = col; c < col + len; ++c) s += static_cast<char>(screen.At(row, c).ch);
    return s;
  }
  int Fg(int row, int col) const { return pc::AttrFg(screen.At(row, col).attr); }
  int Bg(int row, int col) const { return pc::AttrBg(screen.At(row, col).attr); }
  // A cell that looks empty: a blank on black.
  bool Empty(int row, int col) const {
    const pc::Cell& c = screen.At(row, col);
    // A black full block (0xDB) does not count as empty although it looks so. The free-text page
    // depends on such blocks to cover old rows.
    return (c.ch == ' ' || c.ch == 0) && pc::AttrBg(c.attr) == kBlack;
  }
  bool RowEmpty(int row) const {
    for (int c = 1; c <= pc::kTextCols; ++c)
      if (!Empty(row, c)) return false;
    return true;
  }
};

// ------------------------------------------------------------ cutting rules

struct ScriptCase {
  // Also the suffix of the generated test names, so it must be unique within its table and made of
  // letters, digits or underscores, as GoogleTest requires.
  const char* name;
  const ScreenScript* script;
  // The exact size of the script: a picture that is cut into more or fewer chunks needs a new
  // number here.
  size_t chunks;
  bool full_screen;  // begins by clearing the screen
  bool relative;     // the pause prompt: drawn around the cursor
};

// The order matters: kPictures below picks its cases by index and leaves out index 1, the pause
// prompt. A new case put in the middle would shift that choice.
const ScriptCase kScripts[] = {
    {"title", &kTitle, 25, true, false},
    {"pause", &kPausePrompt, 93, false, true},
    {"menu", &kMenu, 42, true, false},
    {"info", &kInfo, 30, true, false},
    {"artist", &kArtistPage, 45, true, false},
    {"courier", &kCourierPage, 44, true, false},
    {"freetext", &FreeTextPage, 28, false, false},
};

// GoogleTest finds this function by the argument's type and prints the name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const ScriptCase& sc, std::ostream* os) { *os << sc.name; }

// The full-screen pictures and the free-text page: everything but the prompt.
const ScriptCase kPictures[] = {kScripts[0], kScripts[2], kScripts[3],
                                kScripts[4], kScripts[5], kScripts[6]};

// Two empty fixtures, because cases are attached to a fixture: the pause prompt runs through
// CuttingRules but not through PictureRules, whose rules on blanks it breaks on purpose.
class CuttingRules : public testing::TestWithParam<ScriptCase> {};
class PictureRules : public testing::TestWithParam<ScriptCase> {};

TEST_P(CuttingRules, ChunksAreShortCompleteAndUseOnlyTheKnownSequences) {
  const ScriptCase& sc = GetParam();
  const ScreenScript script = *sc.script;
  EXPECT_EQ(script.size(), sc.chunks);
  for (size_t i = 0; i < script.size(); ++i) {
    std::string_view chunk = script[i];
    SCOPED_TRACE("chunk " + std::to_string(i));
    EXPECT_LE(chunk.size(), 75u);
    // CR and LF would fail the glyph check below as well, but 0xFF is above 0x20 and is caught
    // only here.
    EXPECT_EQ(chunk.find_first_of(std::string_view("\r\n\xFF", 3)), std::string_view::npos);
    auto pieces = Split(chunk);
    ASSERT_TRUE(pieces) << "escape sequence split or malformed";
    for (const Piece& p : *pieces) {
      if (!p.escape) {
        EXPECT_GE(p.glyph, 0x20) << "control byte in a chunk";
        continue;
      }
      // The first parameter, or -1 when it is missing. A bare ESC[C therefore fails the range
      // check instead of passing as a move by one.
      const int n = p.params.empty() ? -1 : p.params[0];
      switch (p.final) {
        case 'H':
          // Stops the test before params[1] is read from a shorter list. Rows are addressed at
          // column 1 only; the way to a later column is left to ESC[nC.
          ASSERT_EQ(p.params.size(), 2u) << Seq(p);
          EXPECT_TRUE(n >= 1 && n <= 22) << Seq(p);
          EXPECT_EQ(p.params[1], 1) << Seq(p);
          break;
        case 'C': EXPECT_TRUE(n >= 1 && n <= 49) << Seq(p); break;
        // 255 is wider than the 80 columns, so such a move ends at column 1 wherever the cursor
        // was. The first chunk of the pause prompt uses it that way.
        case 'D': EXPECT_TRUE((n >= 1 && n <= 9) || n == 255) << Seq(p); break;
        case 'A': EXPECT_TRUE(p.params.empty()) << Seq(p); break;
        // The 0 has to be written out. It still moves down one row, as the prompt started on row
        // 16 is drawn on row 17.
        case 'B': EXPECT_EQ(n, 0) << Seq(p); break;
        case 'J': EXPECT_EQ(n, 2) << Seq(p); break;
        case 's':
        case 'u': EXPECT_TRUE(p.params.empty()) << Seq(p); break;
        case 'm':
          // The codes are checked one by one, and a missing one counts as -1 and fails. Bright
          // colours come from code 1 with 30 to 37; background 41 is the one of 40 to 47 that is
          // refused.
          for (int code : p.params)
            EXPECT_TRUE(code == 0 || code == 1 || (code >= 30 && code <= 37) || code == 40 ||
                        (code >= 42 && code <= 47))
                << Seq(p);
          break;
        default: ADD_FAILURE() << "unexpected sequence " << Seq(p);
      }
    }
  }
  // Must come before back() and front(), which are undefined for an empty script.
  ASSERT_FALSE(script.empty());
  // The closing reset keeps the picture's last colour from running into whatever is printed next.
  EXPECT_TRUE(script.back().ends_with("\x1B[0m"));
  if (sc.full_screen) {
    // The background is set to black before the clear, since a clear may fill the screen with the
    // current background.
    EXPECT_TRUE(script.front().starts_with("\x1B[40m\x1B[2J"));
  }
}

// A continued row is saved and restored across the line end; any other
// chunk starts at a row position (or, for the prompt, goes back up to it).
TEST_P(CuttingRules, EveryChunkStartsWhereThePreviousStopped) {
  const ScriptCase& sc = GetParam();
  const ScreenScript script = *sc.script;
  // Starts at 1 because the first chunk has none before it; how a full-screen script opens is
  // checked in the test above.
  for (size_t i = 1; i < script.size(); ++i) {
    SCOPED_TRACE("chunk " + std::to_string(i));
    auto prev = Split(script[i - 1]);
    auto cur = Split(script[i]);
    // A chunk that splits into no pieces would make front() undefined, so the test stops here
    // first.
    ASSERT_TRUE(prev && cur && !cur->empty());
    const Piece& first = cur->front();
    if (sc.relative) {
      ASSERT_GE(cur->size(), 2u);
      // After the line end the cursor is at column 1, one row too low. ESC[A goes back up and
      // ESC[nC moves right from column 1, so 36 leads to column 37, where the opening bracket
      // stands.
      EXPECT_EQ(Seq(first), "\x1B[A");
      EXPECT_EQ((*cur)[1].final, 'C');
      EXPECT_TRUE((*cur)[1].params[0] >= 34 && (*cur)[1].params[0] <= 46);
      continue;
    }
    // A save as the last thing in a chunk promises that the next one goes on in the same row. The
    // restore has to come first there, or the text would start at column 1 of the row below.
    const bool continued = script[i - 1].ends_with("\x1B[s");
    if (continued)
      EXPECT_EQ(Seq(first), "\x1B[u");
    else
      EXPECT_EQ(first.final, 'H') << Seq(first);
  }
}

// Drawn through the driver: no row is skipped or visited twice, no blank is
// printed on black, no colour change is redundant, no line end lands on row
// 25 and nothing spends a delay unit. (The prompt writes blanks and saves on
// purpose.)
TEST_P(PictureRules, DrawsRowByRowWithoutRedundantOutput) {
  const ScriptCase& sc = GetParam();
  Console con;
  // 0 means that no row position has been seen yet. Restored rows send no ESC[n;1H and so leave
  // the number as it is.
  int last_row = 0;
  for (size_t i = 0; i < sc.script->size(); ++i) {
    SCOPED_TRACE("chunk " + std::to_string(i));
    auto pieces = Split((*sc.script)[i]);
    ASSERT_TRUE(pieces);
    for (const Piece& p : *pieces) {
      if (!p.escape) {
        const uint8_t attr = con.driver.attr();
        // The test looks at the driver's live attribute, because a colour may have been set
        // several chunks earlier. Gaps on black are to be skipped with a cursor move; black full
        // blocks pass, as they do cover something.
        EXPECT_FALSE(p.glyph == ' ' && pc::AttrBg(attr) == kBlack)
            << "blank printed at row " << con.screen.cursor.row << " column "
            << con.screen.cursor.col;
        con.driver.Put(p.glyph);
        continue;
      }
      const uint8_t before = con.driver.attr();
      // The sequence goes in whole, so that the attribute before and after it can be compared.
      con.driver.Write(Seq(p));
      // The opening black background and the closing reset are always there.
      const bool opening = i == 0 && sc.full_screen && p.params == std::vector<int>{40};
      // Compares addresses, so p has to stay a reference into pieces; a copy would never match,
      // and a closing reset that changes nothing would then be reported.
      const bool closing = i + 1 == sc.script->size() && &p == &pieces->back();
      if (p.final == 'm' && !opening && !closing) {
        // Judged by the effect of the whole sequence: one with several codes passes as long as the
        // attribute ends up different.
        EXPECT_NE(con.driver.attr(), before) << "redundant " << Seq(p);
      }
      if (p.final == 'H') {
        if (last_row == 0 && sc.full_screen) {
          // Row 1 needs no position, because the clear leaves the cursor there. The free-text page
          // is not a full-screen script, so its first row is not checked here but in
          // FreeTextPageCoversRows6To22AndKeepsTheHeader.
          EXPECT_EQ(p.params[0], 2) << "rows after the clear start at 2";
        } else if (last_row != 0) {
          EXPECT_EQ(p.params[0], last_row + 1);
        }
        last_row = p.params[0];
      }
    }
    con.driver.Write("\r\n");
    EXPECT_LT(con.screen.cursor.row, 25);
  }
  // The pictures save the cursor as well, where a row is continued. Saves repeated on one cell are
  // what the prompt spends its time on, and a picture must not cause such a delay.
  EXPECT_EQ(con.driver.delay_units, 0u);
}

INSTANTIATE_TEST_SUITE_P(AllScripts, CuttingRules, testing::ValuesIn(kScripts),
                         [](const testing::TestParamInfo<ScriptCase>& p) {
                           return std::string(p.param.name);
                         });
INSTANTIATE_TEST_SUITE_P(Pictures, PictureRules, testing::ValuesIn(kPictures),
                         [](const testing::TestParamInfo<ScriptCase>& p) {
                           return std::string(p.param.name);
                         });

// ------------------------------------------------------------ title

// Expected colour of each run of a row: [first, last] columns.
struct ColourRun {
  int first, last, fg;
};

TEST(TitleScreen, TitleLineOnRow14InItsColours) {
  Console con;
  con.Print(kTitle, 1);
  EXPECT_EQ(con.Text(14, 1, 80),
            "   z e n t h  :  a p p l i c a t i o n  :  g e n e r a t o r  :  v e r 1 . 0    ");
  // The columns follow from the text above: "z e n t h" takes nine columns, 4 to 12, then come two
  // blanks, and the colon stands at 15.
  const ColourRun runs[] = {{4, 12, kLightGreen}, {15, 15, kMagenta},      {18, 38, kLightMagenta},
                            {41, 41, kMagenta},   {44, 60, kLightMagenta}, {63, 63, kMagenta},
                            {66, 76, kMagenta}};
  for (const ColourRun& r : runs)
    for (int c = r.first; c <= r.last; ++c)
      if (con.Text(14, c, 1) != " ") {
        // Blanks inside a run are left out, since their foreground cannot be seen.
        EXPECT_EQ(con.Fg(14, c), r.fg) << "column " << c;
      }
  for (int row : {1, 2, 3, 4, 13}) EXPECT_TRUE(con.RowEmpty(row)) << "row " << row;
  for (int row = 5; row <= 12; ++row) EXPECT_FALSE(con.RowEmpty(row)) << "row " << row;
  for (int row = 15; row <= 25; ++row) EXPECT_TRUE(con.RowEmpty(row)) << "row " << row;
  // The last row drawn is 14; its line end leads to row 15 and the one empty line to row 16.
  EXPECT_EQ(con.screen.cursor.row, 16);
  EXPECT_EQ(con.screen.cursor.col, 1);
}

TEST(TitleScreen, LogoIsBuiltFromHalfFullAndShadeBlocks) {
  Console con;
  con.Print(kTitle, 1);
  std::set<int> kinds;  // 0 half block, 1 full block, 2 shade
  for (int row = 5; row <= 12; ++row)
    for (int c = 1; c <= 80; ++c) {
      const uint8_t ch = con.screen.At(row, c).ch;
      if (ch == 0xDC || ch == 0xDF) kinds.insert(0);
      if (ch == 0xDB) kinds.insert(1);
      if (ch >= 0xB0 && ch <= 0xB2) kinds.insert(2);
    }
  // Each kind must occur at least once in rows 5 to 12. Other glyphs there are ignored, not
  // refused.
  EXPECT_EQ(kinds, (std::set<int>{0, 1, 2}));
}

// ------------------------------------------------------------ menu

TEST(MenuPicture, BoxFrameAndVersionLine) {
  Console con;
  con.Print(kMenu, 1);
  const std::string version = "a p p l i c a t i o n \xF9 g e n e r a t o r \xF9 v e r 1 . 0";
  // The version text is 55 characters long; with two dots and three blanks on both sides that
  // makes 65, columns 9 to 73. The text itself therefore starts at 9 + 2 + 3 = 14, the offset used
  // in the loop below.
  EXPECT_EQ(con.Text(19, 9, 65), "\xFA\xFA   " + version + "   \xFA\xFA");
  for (int c : {9, 10, 72, 73}) EXPECT_EQ(con.Fg(19, c), kMagenta) << c;
  for (int c = 14; c < 14 + static_cast<int>(version.size()); ++c)
    if (version[c - 14] != ' ') {
      EXPECT_EQ(con.Fg(19, c), kLightMagenta) << c;
    }

  // The frame's corners on rows 12 and 17 leave rows 13 to 16 inside. MainMenu writes its entries
  // there, at kMenuFirstRow (12) + 1 to 4, so the box and those constants have to move together.
  EXPECT_EQ(con.Text(12, 10, 1), "\xDA");
  EXPECT_EQ(con.Text(12, 72, 1), "\xBF");
  EXPECT_EQ(con.Text(17, 10, 1), "\xC0");
  EXPECT_EQ(con.Text(17, 72, 1), "\xD9");
  for (int c = 11; c <= 71; ++c) {
    EXPECT_EQ(con.Text(12, c, 1), "\xC4") << c;
    EXPECT_EQ(con.Text(17, c, 1), "\xC4") << c;
    EXPECT_EQ(con.screen.At(12, c).attr, pc::MakeAttr(kWhite, kLightGrey)) << c;
    EXPECT_EQ(con.screen.At(17, c).attr, pc::MakeAttr(kBlack, kLightGrey)) << c;
  }
  for (int row = 13; row <= 16; ++row) {
    EXPECT_EQ(con.Text(row, 10, 1), "\xB3");
    EXPECT_EQ(con.Text(row, 72, 1), "\xB3");
    for (int c = 11; c <= 71; ++c) {
      // Grey blanks and grey full blocks look alike.
      const pc::Cell& cell = con.screen.At(row, c);
      const bool grey = (cell.ch == ' ' && pc::AttrBg(cell.attr) == kLightGrey) ||
                        (cell.ch == 0xDB && pc::AttrFg(cell.attr) == kLightGrey);
      EXPECT_TRUE(grey) << "row " << row << " column " << c;
    }
  }
  for (int row = 4; row <= 11; ++row) {
    EXPECT_FALSE(con.RowEmpty(row)) << row;
    for (int c : {1, 8, 74, 80}) EXPECT_TRUE(con.Empty(row, c)) << row << "," << c;
  }
  for (int row : {1, 2, 3, 18}) EXPECT_TRUE(con.RowEmpty(row)) << row;
  // Row 19 is the last one drawn; its line end and the one empty line lead to row 21.
  EXPECT_EQ(con.screen.cursor.row, 21);
}

// ------------------------------------------------------------ information

TEST(InfoScreen, InstructionsWithTheSettings) {
  // Row 10 must fill the 80 columns exactly: 24 characters before the name, 4 for " at ", 31 after
  // the number, and so 21 for both settings. Other lengths would shift or cut the line, so the
  // test stops here.
  ASSERT_EQ(BoardName.size() + BoardNumber.size(), 21u) << "row 10 is laid out for 21 characters";
  Console con;
  con.Print(kInfo, 2);
  const std::string name(BoardName), number(BoardNumber);
  const std::string rows[10] = {
      "after you complete the application zip it up with at LEAST three samples of your",
      "work and upload them to " + name + " at " + number + ".  You will be contacted within",
      "a week or two with a reply either on IRC, " + name + ", or through a courier.",
      "",
      "the application will be saved in the same directory as ZENTHAPP.EXE under either",
      "COURIER.APP or ARTIST.APP depending on what your applying for.",
      "",
      "save the zip name as (your abbreviation)-APP.ZIP.",
      "",
      "",
  };
  // Entry i belongs to row 9 + i, so this covers rows 9 to 17. Row 18 holds the signature and is
  // checked separately below.
  for (int i = 0; i < 9; ++i) {
    std::string want = rows[i];
    // Padding to 80 columns makes the comparison fail on stray characters behind the text too.
    want.resize(80, ' ');
    EXPECT_EQ(con.Text(9 + i, 1, 80), want) << "row " << 9 + i;
    for (int c = 1; c <= static_cast<int>(rows[i].size()); ++c)
      EXPECT_EQ(con.screen.At(9 + i, c).attr, pc::kNormalAttr) << 9 + i << "," << c;
  }
  // The signature starts at column 50 with a hyphen.
  for (int c = 1; c < 50; ++c) EXPECT_TRUE(con.Empty(18, c)) << c;
  EXPECT_EQ(con.Text(18, 50, 1), "-");
  // The program's name is split round the logo: 15 characters in columns 1 to 15 and the other 13
  // in columns 68 to 80.
  EXPECT_EQ(con.Text(7, 1, 15), "application gen");
  EXPECT_EQ(con.Text(7, 68, 13), "erator ver1.0");
  for (int c : {1, 15, 68, 80}) EXPECT_EQ(con.Fg(7, c), kMagenta) << c;
  EXPECT_EQ(con.Text(1, 1, 32), std::string(32, ' '));
  EXPECT_FALSE(con.Empty(1, 33));
  // From the last drawn row, 18, the line end and the two empty lines lead to row 21.
  EXPECT_EQ(con.screen.cursor.row, 21);
  EXPECT_EQ(con.screen.cursor.col, 1);
}

// ------------------------------------------------------------ places and colours

// Where a picture may draw: rows first..last, columns from..to.
struct Area {
  // Both ends belong to the area, and counting starts at 1: {5, 12, 1, 80} is eight full rows.
  int row0, row1, col0, col1;
};

// One matching area is enough, so areas may overlap; with an empty list the answer is false.
bool InAreas(const std::vector<Area>& areas, int row, int col) {
  return std::any_of(areas.begin(), areas.end(), [&](const Area& a) {
    return row >= a.row0 && row <= a.row1 && col >= a.col0 && col <= a.col1;
  });
}

// The colours a cell shows: the background of a blank, the foreground of a
// full block, both of a half block or a shade, the foreground of any other
// glyph (and its background unless black).
std::set<int> Shown(const pc::Cell& cell) {
  const int fg = pc::AttrFg(cell.attr), bg = pc::AttrBg(cell.attr);
  switch (cell.ch) {
    case ' ':
    case 0: return {bg};
    // The background behind a full block cannot be seen and is left out. A light grey block on
    // blue counts as light grey only, so a hidden colour neither breaks the logo's colour set nor
    // helps to fill it.
    case 0xDB: return {fg};
    case 0xB0:
    case 0xB1:
    case 0xB2:
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF: return {fg, bg};
    default: return bg == kBlack ? std::set<int>{fg} : std::set<int>{fg, bg};
  }
}

struct PlaceCase {
  const char* name;
  const ScreenScript* script;
  std::vector<Area> areas;  // everything the picture draws lies in these
  Area logo;                // the logo, whose colours are fixed
  // Checked both ways: another colour in the logo fails, and so does a listed one that does not
  // occur.
  std::set<int> colours;    // the colours the logo shows (besides black)
};

const int kCyan = 3, kBrown = 6;

// The information screen's areas overlap on purpose: its logo keeps to columns 13 to 68, while
// rows 6 and 7 run across the full width for the band and the program's name. The free-text page
// and the prompt have no logo and no entry here.
const PlaceCase kPlaces[] = {
    {"title",
     &kTitle,
     {{5, 12, 1, 80}, {14, 14, 1, 80}},
     {5, 12, 1, 80},
     {kBlue, kGreen, kLightGrey, kLightGreen, kLightMagenta}},
    {"menu",
     &kMenu,
     {{4, 17, 9, 73}, {19, 19, 9, 73}},
     {4, 11, 9, 73},
     {kGreen, kBrown, kCyan, kLightMagenta, kDarkGrey, kLightGrey}},
    {"info",
     &kInfo,
     {{1, 1, 33, 68}, {2, 8, 13, 68}, {6, 7, 1, 80}, {9, 18, 1, 80}},
     {1, 8, 13, 68},
     {kWhite, kLightGrey, kMagenta, kLightGreen, kYellow}},
    {"artist",
     &kArtistPage,
     {{1, 22, 1, 80}},
     {2, 5, 1, 80},
     {kLightGrey, kWhite, kDarkGrey, kLightGreen, kMagenta}},
    {"courier",
     &kCourierPage,
     {{1, 22, 1, 80}},
     {2, 5, 1, 80},
     {kLightGrey, kWhite, kDarkGrey, kLightGreen, kMagenta}},
};

void PrintTo(const PlaceCase& pc_, std::ostream* os) { *os << pc_.name; }

class PicturePlaces : public testing::TestWithParam<PlaceCase> {};

TEST_P(PicturePlaces, CellsStayInTheirRowsAndColumns) {
  const PlaceCase& p = GetParam();
  Console con;
  con.Print(*p.script);
  for (int row = 1; row <= pc::kTextRows; ++row)
    for (int c = 1; c <= pc::kTextCols; ++c)
      if (!con.Empty(row, c)) {
        // Only stray cells fail. An area may have empty cells or be wider than what is drawn in
        // it.
        EXPECT_TRUE(InAreas(p.areas, row, c)) << "row " << row << " column " << c;
      }
}

TEST_P(PicturePlaces, LogoShowsExactlyItsColours) {
  const PlaceCase& p = GetParam();
  Console con;
  con.Print(*p.script);
  std::set<int> seen;
  const Area& a = p.logo;
  for (int row = a.row0; row <= a.row1; ++row)
    for (int c = a.col0; c <= a.col1; ++c) {
      // The logo's area begins at column 13, so this leaves out just columns 13 to 15 and 68 of
      // row 7.
      if (p.script == &kInfo && row == 7 && (c <= 15 || c >= 68)) continue;  // the name beside it
      for (int colour : Shown(con.screen.At(row, c))) {
        // Black is tolerated but not required, because half blocks and shades report their
        // background even when it is black.
        EXPECT_TRUE(colour == kBlack || p.colours.count(colour))
            << "colour " << colour << " at " << row << "," << c;
        seen.insert(colour);
      }
    }
  for (int colour : p.colours)
    EXPECT_TRUE(seen.count(colour)) << "colour " << colour << " not used";
}

INSTANTIATE_TEST_SUITE_P(Pictures, PicturePlaces, testing::ValuesIn(kPlaces),
                         [](const testing::TestParamInfo<PlaceCase>& p) {
                           return std::string(p.param.name);
                         });

// Cells of one look somewhere in a rectangle: glyph (0 for any shade),
// foreground and background.
bool Has(const Console& con, const Area& a, int glyph, int fg, int bg) {
  for (int row = a.row0; row <= a.row1; ++row)
    for (int c = a.col0; c <= a.col1; ++c) {
      const pc::Cell& cell = con.screen.At(row, c);
      const bool shade = cell.ch >= 0xB0 && cell.ch <= 0xB2;
      // A negative glyph matches whatever the cell holds, 0 matches the three shades and other
      // values one exact code. Both colours must match as well, and the first such cell ends the
      // search.
      if ((glyph == 0 ? shade : cell.ch == glyph || glyph < 0) && pc::AttrFg(cell.attr) == fg &&
          pc::AttrBg(cell.attr) == bg)
        return true;
    }
  return false;
}

TEST(MenuPicture, ShadesAreCyanOnBrownAndLightMagentaSitsOnCyan) {
  Console con;
  con.Print(kMenu, 1);
  const Area logo{4, 11, 9, 73};
  EXPECT_TRUE(Has(con, logo, 0, kCyan, kBrown));
  // The pair must not be swapped: a light shade of cyan on brown looks much like a dark shade of
  // brown on cyan, so only the attributes tell them apart.
  EXPECT_FALSE(Has(con, logo, 0, kBrown, kCyan));
  EXPECT_TRUE(Has(con, logo, -1, kLightMagenta, kCyan));
}

TEST(InfoScreen, YellowOnMagentaInRowFiveAndTheBandAcrossRowSix) {
  Console con;
  con.Print(kInfo, 2);
  EXPECT_TRUE(Has(con, {5, 5, 13, 68}, -1, kYellow, kMagenta));
  // These columns lie outside the logo's 13 to 68 and show that the band reaches both edges of the
  // screen.
  for (int c : {1, 2, 79, 80}) {
    const pc::Cell& cell = con.screen.At(6, c);
    EXPECT_TRUE(cell.ch >= 0xB0 && cell.ch <= 0xB2) << c;
    EXPECT_EQ(pc::AttrFg(cell.attr), kMagenta) << c;
  }
}

TEST(FormPages, LogoHasLightGreenBelowItsTipsAndCellsOnMagenta) {
  Console con;
  con.Print(kArtistPage);
  // The header row's light green tips continue into the logo below them.
  for (int c : {19, 20, 21, 32, 33, 34})
    EXPECT_TRUE(Shown(con.screen.At(2, c)).count(kLightGreen)) << c;
  // Each comparison adds 1 or 0. Cells whose foreground is magenta too are not counted, as their
  // glyph would not stand out.
  int on_magenta = 0;
  for (int row = 2; row <= 5; ++row)
    for (int c = 1; c <= 80; ++c)
      on_magenta += con.Bg(row, c) == kMagenta && con.Fg(row, c) != kMagenta;
  EXPECT_GT(on_magenta, 0);
}

// ------------------------------------------------------------ forms

// What the first page shows left of each question, in asking order, and
// the last column of its dot leader. Where each answer goes (row, column)
// is the form's own table.
struct Label {
  // The label without its " :", which LabelsByTheLabelRule adds before comparing.
  const char* text;
  int leader_end;
};

// Entry i is compared with question i of the form, so a question added or moved there needs the
// same change here. One leader ends at column 79 instead of 80.
const Label kArtistLabels[] = {
    {"handle", 80},
    {"first name", 80},
    {"current affiliations", 80},
    {"past affiliations", 80},
    {"area code", 80},
    {"state", 80},
    {"phone number", 80},
    {"age", 80},
    {"years modeming", 80},
    {"years drawing", 80},
    {"board name (if any)", 80},
    {"board number", 80},
    {"other board info (optional)", 79},
    {"position applying for (ans/asc/rip/vga/etc)", 80},
    {"can you release every month", 80},
    {"if so, how many (average)", 80},
    {"do you need a courier to pick up your work", 80},
};

const Label kCourierLabels[] = {
    {"handle", 80},
    {"first name", 80},
    {"current affiliations", 80},
    {"past affiliations", 80},
    {"area code", 80},
    {"state", 80},
    {"phone number", 80},
    {"age", 80},
    {"years modeming", 80},
    {"board name (if any)", 80},
    {"board number", 80},
    {"other board info (optional)", 80},
    {"do you have internet access", 80},
    {"will you be able to call the WHQ AT LEAST 3 times a month", 80},
    {"can you call out of the country", 80},
    {"how do you make your calls (pbx/cards/pay/etc)", 80},
};

struct FormCase {
  const char* name;
  // Stored as a function and called inside the tests, so the forms are not needed yet while the
  // static tables here are being set up.
  const ApplicationForm& (*form)();
  std::span<const Label> labels;
};

const FormCase kForms[] = {
    {"artist", ArtistForm, kArtistLabels},
    {"courier", CourierForm, kCourierLabels},
};

void PrintTo(const FormCase& fc, std::ostream* os) { *os << fc.name; }

class FormPage : public testing::TestWithParam<FormCase> {};

TEST_P(FormPage, HeaderAndLogoRows) {
  const ApplicationForm& form = GetParam().form();
  Console con;
  con.Print(form.first_page);
  EXPECT_EQ(con.Text(1, 1, 9), "zenth \xFA\xFA\xFA");
  for (int c : {1, 5, 7, 9}) EXPECT_EQ(con.Fg(1, c), kLightMagenta) << c;
  for (int c : {19, 20, 21, 32, 33, 34}) {
    EXPECT_EQ(con.Text(1, c, 1), "\xDC") << c;
    EXPECT_EQ(con.Fg(1, c), kLightGreen) << c;
  }
  const std::string title(form.title);
  EXPECT_EQ(con.Text(1, form.title_column, static_cast<int>(title.size())), title);
  // The title is flush right: one of 20 characters has to start at column 61 to end at 80.
  EXPECT_EQ(form.title_column + static_cast<int>(title.size()) - 1, 80);
  for (int c = form.title_column; c <= 80; ++c)
    if (title[c - form.title_column] != ' ') {
      EXPECT_EQ(con.Fg(1, c), kLightMagenta) << c;
    }
  for (int row = 2; row <= 5; ++row) EXPECT_FALSE(con.RowEmpty(row)) << row;
}

// Label in light grey (brackets and slashes dark grey), a blank, a light
// green colon, then dark grey dots from the input column to the leader's end.
TEST_P(FormPage, LabelsByTheLabelRule) {
  const ApplicationForm& form = GetParam().form();
  const std::span<const Label> labels = GetParam().labels;
  // The loop below uses one index for both lists, so their lengths have to agree before it starts.
  ASSERT_EQ(labels.size(), form.questions.size());
  Console con;
  con.Print(form.first_page);
  int last_row = 0;
  for (size_t i = 0; i < labels.size(); ++i) {
    const Label& l = labels[i];
    const int row = form.questions[i].row;
    const int input_col = form.questions[i].column;
    SCOPED_TRACE(l.text);
    const std::string text = l.text;
    const int colon = input_col - 1;
    // Ties the form's input column to the printed label: "handle" has 6 characters, column 7 is
    // blank, the colon is at 8 and the answer starts at 9. A wrong column in the form's table
    // stops the test here.
    ASSERT_EQ(static_cast<int>(text.size()) + 2, colon);
    EXPECT_EQ(con.Text(row, 1, static_cast<int>(text.size()) + 2), text + " :");
    // Seven characters, found in just one of the courier labels, are white instead of grey. In the
    // other labels find gives npos and the rule is not applied.
    const size_t bold = text.find("LEAST 3");
    for (int c = 1; c <= static_cast<int>(text.size()); ++c) {
      const char ch = text[c - 1];
      if (ch == ' ') continue;
      int want = (ch == '(' || ch == ')' || ch == '/') ? kDarkGrey : kLightGrey;
      // bold counts from 0 and the columns from 1, hence c - 1.
      if (bold != std::string::npos && c - 1 >= static_cast<int>(bold) &&
          c - 1 < static_cast<int>(bold) + 7)
        want = kWhite;
      EXPECT_EQ(con.Fg(row, c), want) << "column " << c;
    }
    EXPECT_EQ(con.Fg(row, colon), kLightGreen);
    // The dots begin at the input column itself, so a typed answer overwrites them.
    for (int c = input_col; c <= l.leader_end; ++c) {
      EXPECT_EQ(con.Text(row, c, 1), ".") << "column " << c;
      EXPECT_EQ(con.Fg(row, c), kDarkGrey) << "column " << c;
    }
    for (int c = l.leader_end + 1; c <= 80; ++c) EXPECT_TRUE(con.Empty(row, c)) << "column " << c;
    // Ends as the row of the last question asked. The check after the loop expects empty rows from
    // there to 25, so the questions have to run down the page in order.
    last_row = row;
  }
  for (int row = last_row + 1; row <= 25; ++row) EXPECT_TRUE(con.RowEmpty(row)) << row;
}

INSTANTIATE_TEST_SUITE_P(BothForms, FormPage, testing::ValuesIn(kForms),
                         [](const testing::TestParamInfo<FormCase>& p) {
                           return std::string(p.param.name);
                         });

TEST(FormPages, ShareTheirLogo) {
  Console artist, courier;
  artist.Print(kArtistPage);
  courier.Print(kCourierPage);
  for (int row = 2; row <= 5; ++row)
    for (int c = 1; c <= 80; ++c)
      EXPECT_EQ(artist.screen.At(row, c), courier.screen.At(row, c)) << row << "," << c;
  // Only columns 1 to 50 of the header are compared, as the titles at its right end belong to each
  // form.
  for (int c = 1; c <= 50; ++c) EXPECT_EQ(artist.screen.At(1, c), courier.screen.At(1, c)) << c;
}

// ------------------------------------------------------------ free text

TEST_P(FormPage, FreeTextPageCoversRows6To22AndKeepsTheHeader) {
  Console con;
  con.Print(GetParam().form().first_page);
  pc::TextScreen first = con.screen;
  // Answers typed past the page's rows must survive too.
  con.screen.Put(23, 1, 'x', pc::MakeAttr(kLightMagenta, 0));
  // Leaves the cursor behind the answer on row 23. The page must not depend on it, since its first
  // chunk sets an absolute position.
  con.screen.cursor = {23, 2};
  con.Print(FreeTextPage);
  for (int row = 1; row <= 5; ++row)
    for (int c = 1; c <= 80; ++c)
      EXPECT_EQ(con.screen.At(row, c), first.At(row, c)) << row << "," << c;
  EXPECT_EQ(con.Text(23, 1, 1), "x");

  const char* request[3] = {
      "now that you have filled out the main application, just give me a little idea",
      "of what your looking for in the group, and how you can contribute, as well as",
      "other information you might think is important.",
  };
  for (int i = 0; i < 3; ++i) {
    const int row = 6 + i;
    std::string want = request[i];
    want.resize(80, ' ');
    for (int c = 1; c <= 80; ++c) {
      const pc::Cell& cell = con.screen.At(row, c);
      if (want[c - 1] == ' ') {
        // Gaps between the words are black full blocks, not skipped cells: the first page is still
        // on the screen, and a skipped cell would let its old character show through.
        EXPECT_EQ(cell, (pc::Cell{0xDB, pc::MakeAttr(kBlack, kBlack)})) << row << "," << c;
      } else {
        EXPECT_EQ(cell, (pc::Cell{static_cast<uint8_t>(want[c - 1]), pc::kNormalAttr}))
            << row << "," << c;
      }
    }
  }
  for (int c = 1; c <= 80; ++c) {
    EXPECT_EQ(con.screen.At(9, c), (pc::Cell{0xC4, pc::MakeAttr(kDarkGrey, 0)})) << c;
    for (int row = 10; row <= 19; ++row) {
      // Ten answer rows, 10 to 19, with brackets at columns 1 and 80 and 78 dots between them.
      const uint8_t ch = c == 1 ? '[' : c == 80 ? ']' : '.';
      EXPECT_EQ(con.screen.At(row, c), (pc::Cell{ch, pc::MakeAttr(kDarkGrey, 0)}))
          << row << "," << c;
    }
    for (int row = 20; row <= 22; ++row)
      EXPECT_EQ(con.screen.At(row, c), (pc::Cell{0xDB, pc::MakeAttr(kBlack, kBlack)}))
          << row << "," << c;
  }
  // The page has no clear, so it has to begin at row 6 by itself to keep the header and the logo
  // above.
  EXPECT_TRUE(FreeTextPage.front().starts_with("\x1B[6;1H"));
}

// ------------------------------------------------------------ pause prompt

// One visible write of the prompt: the column, the glyph, its colour, and
// how many save-cursor sequences came before it since the previous write.
struct Write {
  int col;
  char ch;
  int fg;
  // Counts the saves before this write, not after it; the saves after the last write are left in
  // PauseRun's saves_since.
  int wait;
  // Lets EXPECT_EQ compare whole lists of writes.
  bool operator==(const Write&) const = default;
};

// The prompt's writes, built from its steps: letters or brackets at their
// columns in a colour, or idle blanks; waits of 10 unless marked.
std::vector<Write> ExpectedPauseWrites() {
  std::vector<Write> w;
  auto pause = [&](int fg) {
    // The five letters go to columns 38 to 42 from left to right, with a wait of 10 before each.
    for (int i = 0; i < 5; ++i) w.push_back({38 + i, "PAUSE"[i], fg, 10});
  };
  auto put = [&](int col, char ch, int fg) { w.push_back({col, ch, fg, 10}); };
  // Blanks carry whatever colour is current; they show nothing.
  auto idle = [&](std::initializer_list<int> cols, std::initializer_list<int> long_waits = {}) {
    // Takes the colour of the last write, so idle cannot be the first step of the list.
    const int fg = w.back().fg;
    int i = 0;
    for (int col : cols) {
      // long_waits holds positions in cols, not screen columns: {6} makes the seventh blank wait
      // 20 instead of 10.
      const bool twenty = std::find(long_waits.begin(), long_waits.end(), i) != long_waits.end();
      w.push_back({col, ' ', fg, twenty ? 20 : 10});
      ++i;
    }
  };
  const int kLightBlue = 9, kLightRed = 12, kLightCyan = 11;
  // Nothing is saved before the first bracket, so its wait is 0; put would have given it 10.
  w.push_back({37, '[', kMagenta, 0});
  pause(kBlue);
  put(43, ']', kMagenta);
  pause(kLightBlue);
  idle({45, 45, 45, 45, 44, 45, 45, 45, 45, 44, 44, 44, 44}, {6});
  pause(kLightRed);
  idle({45, 45, 45, 45, 45, 45, 45, 45}, {0});
  put(37, '[', kLightCyan), put(43, ']', kLightCyan);
  pause(kLightGreen);
  idle({45, 46, 45, 45, 46, 46, 46});
  pause(kLightMagenta);
  put(43, ']', kLightGreen), put(37, '[', kLightGreen);
  idle({45, 45, 45, 45, 45, 45});
  put(43, ']', kLightBlue), put(37, '[', kLightBlue);
  pause(kYellow);
  idle({45, 45, 45, 45, 45, 45, 45});
  pause(kWhite);
  // Here a bracket lands on column 38, over the P, and the next write puts the P back. The
  // sequence is part of what the script plays and must be kept.
  put(43, ']', kLightMagenta), put(38, '[', kLightMagenta), put(38, 'P', kWhite),
      put(37, '[', kLightMagenta);
  idle({35, 35, 35, 35, 35, 35, 34, 34});
  put(37, '[', kLightBlue), put(43, ']', kLightBlue);
  pause(kLightRed);
  idle({46, 46, 46, 46, 46, 46, 46, 46, 46}, {8});
  put(43, ']', kLightGreen), put(37, '[', kLightGreen);
  pause(kLightCyan);
  idle({46, 46, 46, 46, 46, 46, 45, 45, 45});
  pause(kLightBlue);
  idle({45, 45, 45, 45, 44}, {1});
  put(37, '[', kLightMagenta), put(43, ']', kLightMagenta);
  pause(kBlue);
  idle({45, 45, 45, 45, 44, 45});
  put(37, '[', kMagenta), put(43, ']', kMagenta);
  pause(kLightGreen);
  idle({45, 45, 45, 45, 45, 44});
  return w;
}

// Feeds the prompt byte by byte and logs every cell it writes.
struct PauseRun {
  Console con;
  std::vector<Write> writes;
  int row = 0;          // the row all writes were on (-1 if several)
  int saves_since = 0;  // save-cursor sequences since the last write
  int total_saves = 0;

  explicit PauseRun(int start_row) {
    con.screen.cursor = {start_row, 1};
    std::string tail;
    for (std::string_view chunk : kPausePrompt) {
      std::string bytes(chunk);
      bytes += "\r\n";
      for (char b : bytes) {
        // Taken before the byte goes in, because a printed glyph moves the cursor on and its cell
        // could not be found afterwards.
        const pc::Cursor at = con.screen.cursor;
        const uint64_t gen = con.screen.generation;
        con.driver.Put(static_cast<uint8_t>(b));
        // Keeps the last three bytes, just enough to recognise ESC[s when the chunk is fed byte by
        // byte.
        tail = (tail + b).substr(tail.size() + 1 > 3 ? tail.size() + 1 - 3 : 0);
        if (tail == "\x1B[s") ++saves_since, ++total_saves;
        // A changed generation shows that the screen was written to. The line feed is left out
        // because it may scroll the screen, which is a change without a glyph.
        if (con.screen.generation != gen && b != '\n') {
          const pc::Cell& cell = con.screen.At(at.row, at.col);
          writes.push_back(
              {at.col, static_cast<char>(cell.ch), pc::AttrFg(cell.attr), saves_since});
          saves_since = 0;
          // Takes the first row seen and turns to -1 at a different one; -1 equals no real row, so
          // it stays.
          row = row == 0 || row == at.row ? at.row : -1;
        }
      }
    }
  }
};

TEST(PausePrompt, PlaysTheStepsInOrderWithTheirWaits) {
  PauseRun run(16);
  EXPECT_EQ(run.writes, ExpectedPauseWrites());
  EXPECT_EQ(run.saves_since, 10) << "final wait";
  // The sum of the expected list: 164 writes, of which 163 have a wait of 10, four of them 10
  // more, give 1670, and the final 10 make 1680.
  EXPECT_EQ(run.total_saves, 1680);
  EXPECT_EQ(run.row, 17);
}

TEST(PausePrompt, EndsAsPauseInBracketsOnTheRowBelowTheCursor) {
  PauseRun run(16);
  const pc::TextScreen& s = run.con.screen;
  EXPECT_EQ(run.con.Text(17, 37, 7), "[PAUSE]");
  // The end colours come from the last steps: both brackets were last put in magenta, and the word
  // in light green.
  EXPECT_EQ(s.At(17, 37).attr, pc::MakeAttr(kMagenta, 0));
  EXPECT_EQ(s.At(17, 43).attr, pc::MakeAttr(kMagenta, 0));
  for (int c = 38; c <= 42; ++c) EXPECT_EQ(s.At(17, c).attr, pc::MakeAttr(kLightGreen, 0)) << c;
  for (int c = 1; c <= 80; ++c)
    if (c < 37 || c > 43) {
      EXPECT_TRUE(run.con.Empty(17, c)) << c;
    }
  // The last chunk is back on row 17, and its line end leads to column 1 of row 18.
  EXPECT_EQ(s.cursor.row, 18);
  EXPECT_EQ(s.cursor.col, 1);
  EXPECT_EQ(run.con.driver.attr(), pc::kNormalAttr);
  // Nearly every wait is spent as delay units: only the first save of a run
  // that starts on a new cell is not redundant.
  EXPECT_GE(run.con.driver.delay_units, 1680u - 164u);
  // The saves form 164 runs, 163 before a write and one at the end. If the first of each run is
  // not counted, 1680 - 164 = 1516 units remain, so the total lies between 1516 and 1680.
  EXPECT_LE(run.con.driver.delay_units, 1680u);
}

TEST(PausePrompt, StartingOnTheLastRowScrollsOnceAndStaysOnRow24) {
  // From row 25 the prompt cannot go lower, so the first bracket is drawn there. The line end
  // scrolls it up to row 24, and later chunks, going up one from row 25, stay beside it.
  PauseRun run(25);
  EXPECT_EQ(run.con.Text(24, 37, 7), "[PAUSE]");
  EXPECT_EQ(run.con.screen.At(24, 38).attr, pc::MakeAttr(kLightGreen, 0));
  EXPECT_TRUE(run.con.RowEmpty(25));
}

TEST(PausePrompt, RepeatsChunksInsteadOfStoringThemTwice) {
  std::set<std::string_view> distinct(kPausePrompt.begin(), kPausePrompt.end());
  // The set compares the text of the chunks: of the 93 in the script 81 differ, so 12 are repeats.
  EXPECT_EQ(distinct.size(), 81u);
  // One row down, left to column 1, then 36 to the right: the bracket comes to column 37 whatever
  // column the cursor was in.
  EXPECT_TRUE(kPausePrompt.front().starts_with("\x1B[0B\x1B[255D\x1B[36C\x1B[0;35m["));
  EXPECT_EQ(kPausePrompt.back(), "\x1B[A\x1B[44C\x1B[0m");
}

}  // namespace
}  // namespace zenth::screens
