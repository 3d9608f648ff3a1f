// The installed ZENTHAPP through its flow in a pseudo-terminal, from a
// folder of its own: the artist form filled in, the record where it was
// asked for, the exit text and the code. The program is the one named by
// ZENTH_INSTALLED_ZENTHAPP (an install's or the unpacked package's
// zenthapp), which the install and package tests set.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/pty_harness.h"
#include "tests/support/scratch.h"

namespace {

using zenth::testing::Slurp;

constexpr int kStepMs = 15000;

class InstalledFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* program = std::getenv("ZENTH_INSTALLED_ZENTHAPP");
    ASSERT_TRUE(program && *program) << "ZENTH_INSTALLED_ZENTHAPP names no program";
    program_ = program;
    ASSERT_TRUE(std::filesystem::exists(program_)) << program_;
  }
  void Start(const std::vector<std::string>& args) {
    e2e::RunOptions o;
    o.program = program_;
    o.args = args;
    o.cwd = scratch_.str();
    o.delay_unit_us = e2e::kQuickDelayUnitUs;
    app_ = std::make_unique<e2e::PtySession>(o);
  }
  int Find(const std::string& text) {
    for (int r = 1; r <= 25; ++r)
      if (app_->RowText(r).find(text) != std::string::npos) return r;
    return 0;
  }
  bool Shows(const std::string& text) {
    return app_->WaitFor([&] { return Find(text) > 0; }, kStepMs);
  }
  bool CursorAt(int row, int col) {
    return app_->WaitFor([&] { return app_->CursorRow() == row && app_->CursorCol() == col; },
                         kStepMs);
  }
  // Title, menu, the artist form with an answer in each question and the
  // first free-text line, back to the menu and out.
  void ArtistFormAndQuit() {
    ASSERT_TRUE(Shows("z e n t h"));
    app_->Char('x');
    ASSERT_TRUE(Shows("apply as an artist"));
    app_->Key(VTERM_KEY_ENTER);
    ASSERT_TRUE(Shows("artist application generator"));
    ASSERT_TRUE(CursorAt(6, 9));
    for (int i = 0; i < 17; ++i) {
      for (char c : "a" + std::to_string(i + 1)) app_->Char(static_cast<unsigned char>(c));
      app_->Key(VTERM_KEY_ENTER);
    }
    ASSERT_TRUE(CursorAt(10, 2));
    app_->Send("installed");
    for (int line = 0; line < 10; ++line) app_->Key(VTERM_KEY_ENTER);
    ASSERT_TRUE(Shows("[PAUSE]"));
    app_->Char(' ');
    ASSERT_TRUE(Shows("quit application"));
    for (int i = 0; i < 3; ++i) app_->Key(VTERM_KEY_DOWN);
    app_->Key(VTERM_KEY_ENTER);
    auto status = app_->WaitExit(kStepMs);
    ASSERT_TRUE(status && WIFEXITED(*status)) << "the program did not end";
    EXPECT_EQ(WEXITSTATUS(*status), 0);
  }
  std::string Record() const {
    std::vector<std::string> fields;
    for (int i = 0; i < 17; ++i) fields.push_back("a" + std::to_string(i + 1));
    fields.push_back("installed");
    for (int i = 0; i < 9; ++i) fields.push_back("");
    return zenth::testing::RecordLine(fields);
  }

  pc::test::ScratchDir scratch_{"zenth-installed-flow"};
  std::string program_;
  std::unique_ptr<e2e::PtySession> app_;
};

TEST_F(InstalledFlow, TheRecordInTheCurrentDirectory) {
  Start({});
  ArtistFormAndQuit();
  EXPECT_EQ(Slurp(scratch_.path() / "ARTIST.APP"), Record());
  // Where the user started it: nothing more to say.
  EXPECT_EQ(Find("saved as"), 0);
}

TEST_F(InstalledFlow, TheRecordWhereTheCommandLineSays) {
  const std::filesystem::path records = scratch_.path() / "records" / "mine";
  Start({"--terminal", "--record-dir", records.string()});
  ArtistFormAndQuit();
  EXPECT_EQ(Slurp(records / "ARTIST.APP"), Record());
  EXPECT_FALSE(std::filesystem::exists(scratch_.path() / "ARTIST.APP"));
  // The last line names the file, after the exit screen.
  const int row = Find("The application was saved as ");
  ASSERT_GT(row, 0);
  // The line as the terminal shows it, wrapped at 80 columns.
  std::string line;
  for (int r = row; r <= 25; ++r) line += app_->RowText(r);
  EXPECT_EQ(line, "The application was saved as " + (records / "ARTIST.APP").string());
  EXPECT_GT(Find("zenth"), 0);
}

}  // namespace
