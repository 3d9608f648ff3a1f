/*
 * Holds a program's option list and uses it both to parse the command line and to print the help,
 * so the two stay in step. A caller registers its options and help sections first, then calls
 * Parse, which runs each option's handler as soon as it is met; a later mistake does not undo
 * earlier handlers. The free functions lay out help text, check numbers and choose save folders,
 * with a folder given by the user taking precedence over the default.
 */
#include "platform/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace pc {
namespace {

// Help lines are wrapped here; an entry's text starts in kTextColumn.
constexpr size_t kWidth = 79;
constexpr size_t kTextColumn = 22;

// Words of text wrapped into lines of at most kWidth, the first starting
// after lead (already in out), the others indented by indent.
void Wrap(const std::string& text, size_t lead, size_t indent, std::string& out) {
  // The column counts what the current line already holds. At column 70 an 8-letter word still
  // fits (70 + 1 + 8 = 79), while a 9-letter one moves to the next line. Words are never split, so
  // one longer than the line runs past kWidth.
  size_t column = lead;
  bool first = true;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    // Trailing spaces end here; otherwise an empty word would add a stray space.
    if (i >= text.size()) break;
    size_t end = text.find(' ', i);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(i, end - i);
    if (!first && column + 1 + word.size() > kWidth) {
      out += '\n';
      out.append(indent, ' ');
      column = indent;
    } else if (!first) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    first = false;
    i = end;
  }
  out += '\n';
}

// "  TERM   text...", the text wrapped in its column.
std::string Entry(const std::string& term, const std::string& text) {
  std::string out = "  " + term;
  // At least two spaces must separate term and text. An 18-character term makes out 20 long and
  // just fits; with 19 the text starts on the next line, at the same column.
  if (out.size() + 2 > kTextColumn) {
    out += '\n';
    out.append(kTextColumn, ' ');
  } else {
    out.append(kTextColumn - out.size(), ' ');
  }
  Wrap(text, kTextColumn, kTextColumn, out);
  return out;
}

}  // namespace

CommandLine::CommandLine(std::string program, std::string usage, std::string about)
    : program_(std::move(program)), usage_(std::move(usage)), about_(std::move(about)) {}

void CommandLine::Flag(std::string name, std::string help, std::function<void()> on) {
  // The empty value name is what marks a flag: Parse tests it to decide between calling on and
  // take. Value therefore needs a non-empty value_name, or Parse would call its null on.
  options_.push_back({std::move(name), "", std::move(help), std::move(on), nullptr});
}

void CommandLine::Value(std::string name, std::string value_name, std::string help,
                        std::function<std::string(const std::string&)> take) {
  options_.push_back(
      {std::move(name), std::move(value_name), std::move(help), nullptr, std::move(take)});
}

void CommandLine::Section(std::string heading, std::string body) {
  sections_.push_back({std::move(heading), std::move(body)});
}

// The handlers keep the options pointer, so it must stay valid until Parse is done. When both
// --fullscreen and --window are given, the last one wins.
void CommandLine::WindowFlags(WindowOptions* options, bool window_flag) {
  Flag("--fullscreen", "start in full screen (Alt+Enter goes back to the window)",
       [options] { options->fullscreen = true; });
  if (window_flag)
    Flag("--window", "start in a window (the default)", [options] { options->fullscreen = false; });
  Value("--scale", "N",
        "make the window N times the screen's 4:3 picture: 320x240 for the 320x200 graphics, "
        "720x540 for the 720x400 text mode (N from 1 to 8)",
        [options](const std::string& v) -> std::string {
          std::optional<int> n = WholeNumber(v, 1, WindowOptions::kMaxScale);
          if (!n) return "expected 1 to " + std::to_string(WindowOptions::kMaxScale);
          options->scale = *n;
          return {};
        });
  Flag("--integer",
       "scale the picture's rows by a whole number only, 4:3 kept, with black bars around it",
       [options] { options->integer = true; });
}

// The pointers are stored in the handlers and written during Parse. The chosen flags are only ever
// set to true, so the caller must start them at false. Without records, chosen_records is never
// dereferenced.
void CommandLine::SaveDirs(SaveFolders* folders, bool records, bool* chosen_records,
                           bool* chosen_shots) {
  auto folder = [](std::string* out, bool* chosen) {
    return [out, chosen](const std::string& v) -> std::string {
      // Reached by "--shot-dir=", which passes an empty value.
      if (v.empty()) return "expected a folder";
      *out = v;
      *chosen = true;
      return {};
    };
  };
  if (records)
    Value("--record-dir", "DIR",
          "write the application files in DIR (made if missing) instead of the current "
          "directory or the user's folder",
          folder(&folders->records, chosen_records));
  Value("--shot-dir", "DIR",
        "save F12 screenshots in DIR (made if missing) instead of the current directory or "
        "the user's pictures folder",
        folder(&folders->shots, chosen_shots));
}

const CommandLine::Option* CommandLine::Find(const std::string& name) const {
  for (const Option& o : options_)
    if (o.name == name) return &o;
  return nullptr;
}

// Returns the exit status for a usage error, so that Parse can report and return in one statement.
int CommandLine::Mistake(const std::string& what) const {
  std::fprintf(stderr, "%s: %s\n%s", program_.c_str(), what.c_str(), usage_.c_str());
  if (!usage_.empty() && usage_.back() != '\n') std::fputc('\n', stderr);
  return 2;
}

// nullopt means the program should carry on; a number is the status to exit with: 0 after help or
// version, 1 if that output could not be written, 2 for a mistake.
std::optional<int> CommandLine::Parse(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      const std::string help = Help();
      std::fwrite(help.data(), 1, help.size(), stdout);
      // Output is buffered, so a failed write, to a full disk for example, may only show up at the
      // flush.
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (arg == "--version") {
      std::printf("%s (zenth pack) %s\n", program_.c_str(), PackVersion());
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // Only "--name" forms pass. "-x" and a bare "--" are reported as unknown options, "-" and an
    // empty string as unexpected arguments.
    if (arg.rfind("--", 0) != 0 || arg.size() == 2) {
      if (arg.size() > 1 && arg[0] == '-') return Mistake("unknown option '" + arg + "'");
      return Mistake("unexpected argument '" + arg + "'");
    }
    const size_t equals = arg.find('=');
    // Without '=', equals is npos and substr takes the whole argument.
    const std::string name = arg.substr(0, equals);
    const Option* option = Find(name);
    if (!option) return Mistake("unknown option '" + name + "'");
    if (option->value_name.empty()) {
      if (equals != std::string::npos) return Mistake("option '" + name + "' takes no value");
      option->on();
      continue;
    }
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < argc) {
      // The next argument is consumed whatever it looks like: in "--scale --integer", the second
      // word becomes the value and is refused as a number.
      value = argv[++i];
    } else {
      return Mistake("option '" + name + "' needs a value (" + option->value_name + ")");
    }
    // A handler returns an empty string to accept the value, or the reason for refusing it.
    if (std::string why = option->take(value); !why.empty())
      return Mistake("option '" + name + "' " + value + ": " + why);
  }
  return std::nullopt;
}

std::string CommandLine::Help() const {
  std::string out = usage_;
  if (!out.empty() && out.back() != '\n') out += '\n';
  Wrap(about_, 0, 0, out);
  out += "\nOptions:\n";
  for (const Option& o : options_)
    out += Entry(o.value_name.empty() ? o.name : o.name + " " + o.value_name, o.help);
  out += Entry("-h, --help", "show this help and exit");
  out += Entry("--version", "show the version and exit");
  for (const Part& part : sections_) {
    out += "\n" + part.heading + ":\n" + part.body;
    if (!part.body.empty() && part.body.back() != '\n') out += '\n';
  }
  return out;
}

// Uses the same layout as the option list, so a section body built here lines up with it.
std::string Entries(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out;
  for (const auto& [term, text] : entries) out += Entry(term, text);
  return out;
}

std::string Paragraph(const std::string& text) {
  // These two spaces are the lead of 2 that Wrap is told about.
  std::string out = "  ";
  Wrap(text, 2, 2, out);
  return out;
}

const char* PackVersion() {
#ifdef ZENTH_VERSION
  return ZENTH_VERSION;
#else
  return "0";
#endif
}

// "/usr/bin/app" gives "app". A null or empty argv0, or one ending in a slash, gives the fallback,
// which must not be null.
std::string ProgramName(const char* argv0, const char* fallback) {
  std::string name = argv0 ? argv0 : "";
  const size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  return name.empty() ? fallback : name;
}

std::vector<std::pair<std::string, std::string>> WindowKeys() {
  return {{"Alt+Enter", "toggles full screen"},
          {"F12",
           "saves a screenshot, zenthNNNN.png (the next free number), at the screen's own "
           "size; the window's title says where for a few seconds"}};
}

std::optional<int> WholeNumber(const std::string& text, int low, int high) {
  // strtol would accept leading blanks and a sign, so the first character must be a digit; "+5", "
  // 5" and "-5" are all refused, whatever low is.
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  // errno catches a number too big for long, and *end trailing text as in "3x". The range is
  // checked while v is still a long, so the cast to int cannot lose anything.
  if (errno != 0 || *end != '\0' || v < low || v > high) return std::nullopt;
  return static_cast<int>(v);
}

// Desktop folders apply only when not started from a terminal; otherwise the default SaveFolders
// values stand. Each chosen folder then replaces its own field, independently of the other.
SaveFolders ChooseSaveFolders(const SaveFolders& chosen, bool chosen_records, bool chosen_shots,
                              bool from_terminal) {
  SaveFolders folders;
  if (!from_terminal)
    folders = DesktopSaveFolders([](const char* key) { return std::getenv(key); });
  if (chosen_records) folders.records = chosen.records;
  if (chosen_shots) folders.shots = chosen.shots;
  return folders;
}

}  // namespace pc
