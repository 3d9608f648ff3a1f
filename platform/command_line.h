// The programs' command lines. They choose and set up the front end and say
// where files are saved; nothing the programs themselves read or write
// depends on them, and without options every program runs as it always did.
//
// A program names its options (flags, and options with a value), parses
// its arguments, and gets either "run" or the exit code to end with:
// --help prints the help to standard output (0), --version the version
// (0), an unknown or malformed option one line naming it and the usage to
// standard error (2). None of this needs a terminal or a display.
//
// The help is the one text the manual page is made from as well
// (tools/man/help2roff.py), so it is written in the layout that reads:
//
//   Usage: NAME [OPTION]...      one or more lines
//   One paragraph saying what the program is.
//
//   Options:                     a heading: a line of its own, ending in ':'
//     --name VALUE   what it does, continued on lines
//                    indented as far as the text
//   Keys:
//     Alt+Enter      ...
//
// Entries are indented by two spaces, their texts start in one column;
// plain text under a heading is a paragraph.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host_paths.h"
#include "platform/window_options.h"

namespace pc {

class CommandLine {
 public:
  // The program's name as the user typed it, and the usage line(s) and
  // the paragraph that start the help.
  CommandLine(std::string program, std::string usage, std::string about);

  // An option without a value.
  void Flag(std::string name, std::string help, std::function<void()> on);
  // An option with a value (--name VALUE or --name=VALUE). take answers ""
  // when the value is good, else why not ("expected 1 to 8").
  void Value(std::string name, std::string value_name, std::string help,
             std::function<std::string(const std::string&)> take);
  // A heading and its lines, after the options (keys, files, exit codes).
  void Section(std::string heading, std::string body);

  // The window's options: --fullscreen, --window (unless the program
  // gives --window a meaning of its own: pass false), --scale N, --integer.
  void WindowFlags(WindowOptions* options, bool window_flag = true);
  // --record-dir DIR (when records is set) and --shot-dir DIR; each sets
  // its folder and *chosen_records / *chosen_shots.
  void SaveDirs(SaveFolders* folders, bool records, bool* chosen_records, bool* chosen_shots);

  // Reads argv[1...]: nullopt to run the program, else the exit code to end
  // with (help and version printed, or the mistake and the usage).
  std::optional<int> Parse(int argc, const char* const* argv);

  std::string Help() const;
  std::string Usage() const { return usage_; }

 private:
  struct Option {
    std::string name;
    std::string value_name;  // "" for a flag
    std::string help;
    std::function<void()> on;
    std::function<std::string(const std::string&)> take;
  };
  struct Part {
    std::string heading;
    std::string body;
  };

  const Option* Find(const std::string& name) const;
  int Mistake(const std::string& what) const;

  std::string program_;
  std::string usage_;
  std::string about_;
  std::vector<Option> options_;
  std::vector<Part> sections_;
};

// The pack's version (--version).
const char* PackVersion();

// The name the program was started by (argv[0] without its folder), or
// fallback when it has none.
std::string ProgramName(const char* argv0, const char* fallback);

// Help lines for a section: each term with its text wrapped in the text's
// column; a paragraph indented as the entries are.
std::string Entries(const std::vector<std::pair<std::string, std::string>>& entries);
std::string Paragraph(const std::string& text);

// The window's own keys, for the Keys section of a program with a window.
std::vector<std::pair<std::string, std::string>> WindowKeys();

// The value of a --scale-like option: a whole number from low to high.
std::optional<int> WholeNumber(const std::string& text, int low, int high);

// The folders records and screenshots go to: what the options chose, else
// the current directory when the program was started from a terminal, the
// user's own folders (DesktopSaveFolders) when not.
SaveFolders ChooseSaveFolders(const SaveFolders& chosen, bool chosen_records, bool chosen_shots,
                              bool from_terminal);

}  // namespace pc
