// The programs' command lines: what each option sets, the exit codes and
// messages of --help, --version and every kind of mistake, the help's
// layout that the manual page is made from, and where files are saved.
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace pc {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// Where Describe's options leave their results. The initial values are what a command line without
// options must leave untouched.
struct Settings {
  WindowOptions window;
  SaveFolders folders;
  // ChooseSaveFolders is told by such flags, not by the folder strings, whether the user named a
  // folder.
  bool chosen_records = false, chosen_shots = false;
  bool terminal = false;
};

// The returned line keeps a reference to s in the --terminal callback, so s has to outlive it and
// stay at the same address.
CommandLine Describe(Settings& s) {
  CommandLine line("prog", "Usage: prog [OPTION]...", "A program for the tests.");
  line.Flag("--terminal", "run in the terminal", [&s] { s.terminal = true; });
  line.WindowFlags(&s.window);
  line.SaveDirs(&s.folders, true, &s.chosen_records, &s.chosen_shots);
  // The one entry here that is not an option; the layout test counts it with the options.
  line.Section("Keys", Entries({{"F12", "saves a screenshot"}}));
  return line;
}

// What one parse left behind. An empty code means that the program should go on; a value is the
// exit code to end with.
struct Outcome {
  std::optional<int> code;
  std::string out, err;
  Settings settings;
};

// Takes the arguments without the program name and parses them into the Outcome's own settings, so
// no launch sees what an earlier one set.
Outcome Launch(std::vector<const char*> args) {
  args.insert(args.begin(), "prog");
  Outcome o;
  CommandLine line = Describe(o.settings);
  CaptureStdout();
  CaptureStderr();
  // Unlike main's argv, this array has no null pointer after its last element, so the parse has to
  // go by the count.
  o.code = line.Parse(static_cast<int>(args.size()), args.data());
  // Fetching the text also ends the capture. googletest allows one capture per stream at a time,
  // so both must be fetched before the next Launch.
  o.out = GetCapturedStdout();
  o.err = GetCapturedStderr();
  return o;
}

TEST(CommandLine, OptionsSetWhatTheySay) {
  Outcome none = Launch({});
  EXPECT_EQ(none.code, std::nullopt);
  EXPECT_EQ(none.out + none.err, "");
  EXPECT_FALSE(none.settings.window.fullscreen);
  // 0 lies outside the 1 to 8 that --scale accepts, so it can only mean that no scale was given.
  EXPECT_EQ(none.settings.window.scale, 0);
  EXPECT_FALSE(none.settings.window.integer);
  EXPECT_FALSE(none.settings.chosen_records || none.settings.chosen_shots);

  // Covers both spellings of a value, as the next word and after an equals sign; the latter holds
  // a space that must survive.
  Outcome all = Launch({"--fullscreen", "--scale", "3", "--integer", "--terminal", "--record-dir",
                        "recs", "--shot-dir=shots dir"});
  EXPECT_EQ(all.code, std::nullopt);
  EXPECT_EQ(all.out + all.err, "");
  EXPECT_TRUE(all.settings.window.fullscreen);
  EXPECT_EQ(all.settings.window.scale, 3);
  EXPECT_TRUE(all.settings.window.integer);
  EXPECT_TRUE(all.settings.terminal);
  EXPECT_TRUE(all.settings.chosen_records && all.settings.chosen_shots);
  EXPECT_EQ(all.settings.folders.records, "recs");
  EXPECT_EQ(all.settings.folders.shots, "shots dir");

  // The last word counts: --window after --fullscreen, the last --scale.
  Outcome last = Launch({"--fullscreen", "--window", "--scale=2", "--scale", "8"});
  EXPECT_EQ(last.code, std::nullopt);
  EXPECT_FALSE(last.settings.window.fullscreen);
  EXPECT_EQ(last.settings.window.scale, 8);
}

TEST(CommandLine, HelpAndVersionGoToStandardOutputAndEndWithZero) {
  for (const char* arg : {"--help", "-h"}) {
    // The unknown option after the help option must go unreported: parsing ends at the first word
    // that settles the outcome. The mistakes test has the reverse order, where the unknown option
    // wins.
    Outcome help = Launch({"--scale", "2", arg, "--bogus"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.err, "");
    // rfind with position 0 tries only the start of the text, so this asks whether the help begins
    // with these lines.
    EXPECT_EQ(help.out.rfind("Usage: prog [OPTION]...\nA program for the tests.\n\nOptions:\n", 0),
              0u)
        << help.out;
    // The newline and two spaces tie the name to the start of an entry, and the space after it
    // keeps a longer name from matching.
    for (const char* option : {"--terminal", "--fullscreen", "--window", "--scale N", "--integer",
                               "--record-dir DIR", "--shot-dir DIR", "-h, --help", "--version"})
      EXPECT_NE(help.out.find("\n  " + std::string(option) + " "), std::string::npos) << option;
    EXPECT_NE(help.out.find("\nKeys:\n  F12 "), std::string::npos);
  }
  Outcome version = Launch({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, std::string("prog (zenth pack) ") + PackVersion() + "\n");
  EXPECT_EQ(version.err, "");
}

// The layout the manual page is read from: lines of at most 79 columns,
// every entry's text starting in one column, continuations under it.
TEST(CommandLine, HelpKeepsItsLayout) {
  Settings s;
  CommandLine line = Describe(s);
  // With its indent this name takes 27 columns, past column 22 where the texts start, so its text
  // has to begin on the next line.
  line.Section("Files", Entries({{"a-very-long-file-name.txt",
                                  "a text long enough to be wrapped onto a "
                                  "second line, and then onto a third one "
                                  "as well, under the first"}}));
  std::istringstream in(line.Help());
  std::string l;
  int entries = 0;
  while (std::getline(in, l)) {
    EXPECT_LE(l.size(), 79u) << l;
    EXPECT_EQ(l.find('\t'), std::string::npos);
    if (l.rfind("  -", 0) == 0 || l.rfind("  F12", 0) == 0) {
      ++entries;
      // The first double space after the indent ends the name; single spaces belong to it, as in
      // "--record-dir DIR". That entry's gap starts at index 18 and its text at 22, counted from
      // 0.
      const size_t gap = l.find("  ", 2);
      ASSERT_NE(gap, std::string::npos) << l;
      EXPECT_EQ(l.find_first_not_of(' ', gap), 22u) << l;
    } else if (l.rfind("    ", 0) == 0) {
      EXPECT_EQ(l.find_first_not_of(' '), 22u) << l;
    }
  }
  // Nine options and F12. The count also shows that the checks above ran, since a changed indent
  // would match neither branch and pass unnoticed. An option added to the line changes this
  // number.
  EXPECT_EQ(entries, 10);
  EXPECT_NE(line.Help().find("\n  a-very-long-file-name.txt\n                      a text"),
            std::string::npos)
      << line.Help();
}

TEST(CommandLine, MistakesSayWhatAndEndWithTwo) {
  struct Case {
    std::vector<const char*> args;
    std::string first_line;
  };
  // A scale must be a plain number to its end, so a sign or a trailing letter is refused. The
  // twenty-digit value exceeds 64 bits and must be refused too, not wrapped into range. An unknown
  // option is reported without its "=1".
  const std::vector<Case> cases = {
      {{"--bogus"}, "prog: unknown option '--bogus'"},
      {{"--bogus=1"}, "prog: unknown option '--bogus'"},
      {{"-x"}, "prog: unknown option '-x'"},
      {{"--"}, "prog: unknown option '--'"},
      {{"file.txt"}, "prog: unexpected argument 'file.txt'"},
      {{"--scale"}, "prog: option '--scale' needs a value (N)"},
      {{"--record-dir"}, "prog: option '--record-dir' needs a value (DIR)"},
      {{"--scale", "0"}, "prog: option '--scale' 0: expected 1 to 8"},
      {{"--scale", "9"}, "prog: option '--scale' 9: expected 1 to 8"},
      {{"--scale=two"}, "prog: option '--scale' two: expected 1 to 8"},
      {{"--scale", "+2"}, "prog: option '--scale' +2: expected 1 to 8"},
      {{"--scale", "2x"}, "prog: option '--scale' 2x: expected 1 to 8"},
      {{"--scale", "99999999999999999999"},
       "prog: option '--scale' 99999999999999999999: expected 1 to 8"},
      {{"--shot-dir="}, "prog: option '--shot-dir' : expected a folder"},
      {{"--fullscreen=yes"}, "prog: option '--fullscreen' takes no value"},
      {{"--fullscreen", "--what", "--help"}, "prog: unknown option '--what'"},
  };
  for (const Case& c : cases) {
    Outcome o = Launch(c.args);
    SCOPED_TRACE(c.first_line);
    EXPECT_EQ(o.code, 2);
    EXPECT_EQ(o.out, "");
    // Comparing the whole text also proves that only the first mistake is reported, followed by
    // the usage line alone.
    EXPECT_EQ(o.err, c.first_line + "\nUsage: prog [OPTION]...\n");
  }
}

TEST(CommandLine, SavedFilesGoWhereTheUserWillLook) {
  SaveFolders none;
  // From a terminal: the current directory, as the programs always did.
  SaveFolders here = ChooseSaveFolders(none, false, false, true);
  EXPECT_EQ(here.records, "");
  EXPECT_EQ(here.shots, "");
  // Without one: the user's folders (their values: host_paths_test.cpp).
  SaveFolders desktop = ChooseSaveFolders(none, false, false, false);
  // Worked out from the same environment as the call above, so the test holds whatever the user's
  // variables are.
  SaveFolders expected = DesktopSaveFolders([](const char* key) { return std::getenv(key); });
  EXPECT_EQ(desktop.records, expected.records);
  EXPECT_EQ(desktop.shots, expected.shots);
  // An option wins either way, each for its own kind of file.
  SaveFolders chosen{"recs", "shots"};
  for (bool terminal : {true, false}) {
    SaveFolders only_records = ChooseSaveFolders(chosen, true, false, terminal);
    EXPECT_EQ(only_records.records, "recs");
    // The shots folder is filled in but not flagged as chosen, so it must be ignored and the
    // terminal rule applies.
    EXPECT_EQ(only_records.shots, terminal ? "" : expected.shots);
    SaveFolders both = ChooseSaveFolders(chosen, true, true, terminal);
    EXPECT_EQ(both.records, "recs");
    EXPECT_EQ(both.shots, "shots");
  }
}

// The name is what follows the last slash, with its case kept. The second argument stands in when
// nothing is left: a null pointer, an empty string or a path ending in a slash.
TEST(CommandLine, ProgramNameIsWhatTheUserTyped) {
  EXPECT_EQ(ProgramName("/usr/games/zenthapp", "x"), "zenthapp");
  EXPECT_EQ(ProgramName("./ZENTHAPP", "x"), "ZENTHAPP");
  EXPECT_EQ(ProgramName("wavedemo", "x"), "wavedemo");
  EXPECT_EQ(ProgramName("", "logoview"), "logoview");
  EXPECT_EQ(ProgramName(nullptr, "logoview"), "logoview");
  EXPECT_EQ(ProgramName("dir/", "logoview"), "logoview");
}

}  // namespace
}  // namespace pc
