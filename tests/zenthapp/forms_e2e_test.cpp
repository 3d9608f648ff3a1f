// Both forms filled in as an applicant does it: the real ZENTHAPP in a
// pseudo-terminal, keys as the terminal sends them, the screen read back
// through libvterm and the files looked at afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/pty_harness.h"
#include "tests/support/scratch.h"

namespace {

using zenth::testing::Slurp;

constexpr int kStepMs = 15000;

std::string Line(const std::vector<std::string>& fields) {
  return zenth::testing::RecordLine(fields);
}

class FormsE2e : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = scratch_.str(); }
  void TearDown() override { app_.reset(); }

  // Starts the program and goes from the title to the menu; with a
  // launcher (a command line that ends just before the program), through it.
  void StartToMenu(const std::vector<std::string>& launcher = {}) {
    e2e::RunOptions o;
    o.program = ZENTHAPP_PATH;
    o.cwd = dir_;
    o.delay_unit_us = e2e::kQuickDelayUnitUs;
    if (!launcher.empty()) {
      o.program = launcher[0];
      o.args.assign(launcher.begin() + 1, launcher.end());
      o.args.push_back(ZENTHAPP_PATH);
    }
    app_ = std::make_unique<e2e::PtySession>(o);
    ASSERT_TRUE(Shows(14, "z e n t h")) << app_->RowText(14);
    app_->Char('x');  // ends the pause prompt once its animation is over
    ASSERT_TRUE(app_->WaitFor([&] { return Find("apply as an artist") > 0; }, kStepMs));
  }
  // Menu entry 1 or 2 with the bar moved down, then the form's first page.
  void OpenForm(int entry, const std::string& title) {
    for (int i = 1; i < entry; ++i) app_->Key(VTERM_KEY_DOWN);
    app_->Key(VTERM_KEY_ENTER);
    ASSERT_TRUE(Shows(1, title)) << app_->RowText(1);
    ASSERT_TRUE(CursorAt(6, 9));
  }
  bool Shows(int row, const std::string& text) {
    return app_->WaitFor([&] { return app_->RowText(row).find(text) != std::string::npos; },
                         kStepMs);
  }
  bool CursorAt(int row, int col) {
    return app_->WaitFor([&] { return app_->CursorRow() == row && app_->CursorCol() == col; },
                         kStepMs);
  }
  int Find(const std::string& text) {
    for (int r = 1; r <= 25; ++r)
      if (app_->RowText(r).find(text) != std::string::npos) return r;
    return 0;
  }
  void Type(const std::string& ascii) {
    for (char c : ascii) app_->Char(static_cast<unsigned char>(c));
  }
  // An answer typed and ended, then the next question's place.
  void Answer(const std::string& ascii, int next_row, int next_col) {
    Type(ascii);
    app_->Key(VTERM_KEY_ENTER);
    ASSERT_TRUE(CursorAt(next_row, next_col)) << "after \"" << ascii << "\"";
  }
  void QuitFromMenu() {
    ASSERT_TRUE(app_->WaitFor([&] { return Find("quit application") > 0; }, kStepMs));
    for (int i = 0; i < 3; ++i) app_->Key(VTERM_KEY_DOWN);
    app_->Key(VTERM_KEY_ENTER);
  }
  int ExitCode() {
    auto status = app_->WaitExit(kStepMs);
    if (!status || !WIFEXITED(*status)) return -1;
    return WEXITSTATUS(*status);
  }
  // After a form: the pause prompt, then the menu again.
  void PastThePause() {
    ASSERT_TRUE(app_->WaitFor([&] { return Find("[PAUSE]") > 0; }, kStepMs));
    app_->Char(' ');
  }

  pc::test::ScratchDir scratch_{"zenth-forms-e2e"};
  std::string dir_;
  std::unique_ptr<e2e::PtySession> app_;
};

// The artist form with every editing key, looked at on the screen as it is
// typed, then the record in ARTIST.APP.
TEST_F(FormsE2e, ArtistFormWithTheEditingKeys) {
  StartToMenu();
  OpenForm(1, "artist application generator");
  EXPECT_EQ(app_->CursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
  EXPECT_TRUE(app_->CursorVisible());

  // handle: typed, then a letter put in front in insert mode.
  Type("vexel");
  app_->Key(VTERM_KEY_HOME);
  app_->Key(VTERM_KEY_INS);
  EXPECT_TRUE(
      app_->WaitFor([&] { return app_->CursorShape() == VTERM_PROP_CURSORSHAPE_BLOCK; }, kStepMs));
  Type("x");
  ASSERT_TRUE(Shows(6, "handle :xvexel....")) << app_->RowText(6);
  EXPECT_EQ(e2e::NearestVgaColour(app_->At(6, 9).fg), 13);
  EXPECT_EQ(e2e::NearestVgaColour(app_->At(6, 15).fg), 8);  // the leader's dots stay
  app_->Key(VTERM_KEY_END);
  Answer("", 7, 13);
  EXPECT_EQ(app_->CursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);

  // first name: Backspace and Del.
  Type("Samm");
  app_->Key(VTERM_KEY_BACKSPACE);
  Type("y");
  app_->Key(VTERM_KEY_LEFT);
  app_->Key(VTERM_KEY_LEFT);
  app_->Key(VTERM_KEY_DEL);
  ASSERT_TRUE(Shows(7, "first name :Say...")) << app_->RowText(7);
  Answer("", 8, 23);

  // current affiliations: a word back with Ctrl+Left, overtyped.
  Type("foo bar baz");
  app_->Key(VTERM_KEY_LEFT, VTERM_MOD_CTRL);
  Answer("Q", 9, 20);

  // past affiliations: Tab to column 8 of the answer.
  Type("abc");
  app_->Key(VTERM_KEY_TAB);
  Answer("d", 10, 12);

  // area code: Esc erases what was typed.
  Type("gone");
  ASSERT_TRUE(Shows(10, "area code :gone...."));
  // A lone Esc is told from the start of a key's sequence by the pause
  // after it, as a person leaves one.
  app_->Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(Shows(10, "area code :....")) << app_->RowText(10);
  Answer("555", 11, 8);

  // state: Ctrl+T shows the key line on row 25 and hides it again.
  app_->Char('t', VTERM_MOD_CTRL);
  ASSERT_TRUE(Shows(25, "1       2       3")) << app_->RowText(25);
  app_->Char('t', VTERM_MOD_CTRL);
  ASSERT_TRUE(app_->WaitFor([&] { return app_->RowText(25).empty(); }, kStepMs))
      << app_->RowText(25);
  Answer("CA", 12, 15);

  // phone number: 70 characters run on at column 1 of row 13, over "age".
  std::string phone = std::string(66, '5') + "0123";
  Answer(phone, 13, 6);
  EXPECT_TRUE(Shows(13, "0123:...")) << app_->RowText(13);  // over "age "

  const int rows[] = {14, 15, 16, 17, 18, 19, 20, 21, 22};
  const int cols[] = {17, 16, 22, 15, 30, 46, 30, 28, 45};
  std::vector<std::string> asked = {"23", "3", "4", "neon", "0147", "", "ans", "yes", "2"};
  for (size_t i = 0; i < 9; ++i) Answer(asked[i], rows[i], cols[i]);
  Answer("no \"thanks\", really", 10, 2);
  ASSERT_TRUE(Shows(6, "now")) << app_->RowText(6);

  std::vector<std::string> free_text = {"I draw ANSI, caf\xC3\xA9 style", "second line"};
  for (int line = 0; line < 10; ++line) {
    if (line < 2) app_->Send(free_text[line]);  // UTF-8, as pasted
    app_->Key(VTERM_KEY_ENTER);
    if (line < 9) {
      ASSERT_TRUE(CursorAt(11 + line, 2)) << "free-text line " << line + 1;
    }
  }
  PastThePause();
  QuitFromMenu();
  EXPECT_EQ(ExitCode(), 0);

  std::vector<std::string> record = {"xvexel",
                                     "Say",
                                     "foo bar Qaz",
                                     "abc     d",
                                     "555",
                                     "CA",
                                     phone,
                                     "23",
                                     "3",
                                     "4",
                                     "neon",
                                     "0147",
                                     "",
                                     "ans",
                                     "yes",
                                     "2",
                                     "no \"thanks\", really",
                                     "I draw ANSI, caf\x82 style",
                                     "second line"};
  record.resize(27);
  EXPECT_EQ(Slurp(dir_ + "/ARTIST.APP"), Line(record));
}

// The courier record's order, and SIGTERM in a later run: the terminal
// comes back, the program ends with 0 and the record stays as it was.
TEST_F(FormsE2e, CourierOrderThenSigtermKeepsTheRecord) {
  StartToMenu();
  OpenForm(2, "courier application generator");
  const int rows[] = {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
  const int cols[] = {13, 23, 20, 12, 8, 15, 6, 17, 22, 15, 30, 30, 60, 34, 49};
  std::vector<std::string> typed = {"h", "", "", "", "", "", "", "", "", "", "", "", "W", "X", "Y"};
  for (size_t i = 0; i < typed.size(); ++i) Answer(typed[i], rows[i], cols[i]);
  Answer("Z", 10, 2);
  for (int line = 0; line < 10; ++line) app_->Key(VTERM_KEY_ENTER);
  PastThePause();
  ASSERT_TRUE(app_->WaitFor([&] { return Find("apply as a courier") > 0; }, kStepMs));

  std::vector<std::string> record(26);
  record[0] = "h";
  record[12] = "X";
  record[13] = "Z";
  record[14] = "Y";
  record[15] = "W";
  std::string courier = Slurp(dir_ + "/COURIER.APP");
  EXPECT_EQ(courier, Line(record));

  OpenForm(2, "courier application generator");
  Type("replaced?");
  ASSERT_TRUE(Shows(6, "handle :replaced?"));
  app_->Signal(SIGTERM);
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_FALSE(app_->AltScreen());
  EXPECT_EQ(Slurp(dir_ + "/COURIER.APP"), courier);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/ARTIST.APP"));
}

// The cursor keys in their CSI form (ESC [ B, where the terminal's
// description lists ESC O B), as terminals that ignore the application
// cursor mode send them: in the menu and in the line editor.
TEST_F(FormsE2e, CursorKeysInTheirCsiForm) {
  StartToMenu();
  app_->Send("\x1b[B\x1b[B\x1b[A");  // Down, Down, Up: entry 2
  app_->Key(VTERM_KEY_ENTER);
  ASSERT_TRUE(Shows(1, "courier application generator")) << app_->RowText(1);
  ASSERT_TRUE(CursorAt(6, 9));
  // Home, End and Left, overtyping.
  Type("abc");
  app_->Send("\x1b[H");
  Type("Z");
  app_->Send("\x1b[F");
  Type("d");
  app_->Send("\x1b[D");
  Type("Y");
  EXPECT_TRUE(Shows(6, "handle :ZbcY.")) << app_->RowText(6);
  app_->Signal(SIGTERM);
  EXPECT_EQ(ExitCode(), 0);
}

// Bytes that make no UTF-8 typed in one burst with text, as a paste or a
// Latin-1 terminal sends them: each rings the bell, every key around them
// is kept.
TEST_F(FormsE2e, InvalidUtf8InOneBurstKeepsTheTextAroundIt) {
  StartToMenu();
  OpenForm(2, "courier application generator");
  const size_t before = app_->transcript().size();
  const char* const bursts[] = {"A\377BC", "G\xe9HI", "M\xc0\xafNO"};
  const int rows[] = {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
  const int cols[] = {13, 23, 20, 12, 8, 15, 6, 17, 22, 15, 30, 30, 60, 34, 49};
  for (int i = 0; i < 3; ++i) {
    app_->Send(bursts[i]);
    app_->Key(VTERM_KEY_ENTER);
    ASSERT_TRUE(CursorAt(rows[i], cols[i])) << app_->RowText(rows[i] - 1);
  }
  const std::string out = app_->transcript().substr(before);
  // A bell for each broken sequence (the key decoder's table holds that),
  // those that come faster than a bell sounds as one.
  const auto bells = std::count(out.begin(), out.end(), '\a');
  EXPECT_GE(bells, 1);
  EXPECT_LE(bells, 4);
  for (size_t i = 3; i < std::size(rows); ++i) Answer("", rows[i], cols[i]);
  Answer("", 10, 2);
  for (int line = 0; line < 10; ++line) app_->Key(VTERM_KEY_ENTER);
  PastThePause();
  QuitFromMenu();
  EXPECT_EQ(ExitCode(), 0);

  std::vector<std::string> record(26);
  record[0] = "ABC";
  record[1] = "GHI";
  record[2] = "MNO";
  EXPECT_EQ(Slurp(dir_ + "/COURIER.APP"), Line(record));
}

// A read-only ARTIST.APP stops the program before the first question with
// the error line left on the terminal.
TEST_F(FormsE2e, ReadOnlyFileShowsTheErrorLine) {
  std::string file = dir_ + "/ARTIST.APP";
  std::ofstream(file) << "earlier\r\n";
  chmod(file.c_str(), 0444);
  StartToMenu();
  app_->Key(VTERM_KEY_ENTER);
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_GT(Find("Path/File access error in module ZENTH    at address 1F3A:0042"), 0);
  EXPECT_EQ(Slurp(file), "earlier\r\n");
}

// A FIFO where a record should be: the access error line, for either form,
// and the program ends with the terminal given back. Opening one used to wait
// for a reader with the terminal raw.
TEST_F(FormsE2e, FifoInPlaceOfTheRecordShowsTheAccessError) {
  for (int entry : {1, 2}) {
    const std::string file = dir_ + (entry == 1 ? "/ARTIST.APP" : "/COURIER.APP");
    SCOPED_TRACE(file);
    ASSERT_EQ(mkfifo(file.c_str(), 0666), 0);
    StartToMenu();
    for (int i = 1; i < entry; ++i) app_->Key(VTERM_KEY_DOWN);
    app_->Key(VTERM_KEY_ENTER);
    EXPECT_EQ(ExitCode(), 0);
    EXPECT_GT(Find("Path/File access error in module ZENTH    at address 1F3A:0042"), 0);
    EXPECT_FALSE(app_->AltScreen());
    struct stat st {};
    ASSERT_EQ(lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(unlink(file.c_str()), 0);
  }
}

// A user who may not write in the current directory, with no record there:
// the file cannot be created, and the line says access is denied, as for a
// read-only file. As root the program runs as nobody, since root may write
// anywhere.
TEST_F(FormsE2e, DirectoryClosedToTheUserShowsTheAccessError) {
  std::vector<std::string> launcher;
  if (geteuid() == 0) {
    if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv to run as nobody";
    launcher = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
  StartToMenu(launcher);
  app_->Key(VTERM_KEY_ENTER);
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_GT(Find("Path/File access error in module ZENTH    at address 1F3A:0057"), 0);
  EXPECT_EQ(Find("Too many files"), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/ARTIST.APP"));
}

}  // namespace
