// The terminal's palette entries that the program redefines to the VGA's
// colours: asked for before they change (OSC 4 ; n ; ?) and given back as
// they were at the end, so that a theme set at run time stays. An entry
// the terminal did not tell is reset to its default (OSC 104 ; n), and no
// other entry is touched.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pc::term {

// The answers read back from the terminal: the colour of each entry it
// told, in its own words ("rgb:cdcd/0000/0000"), and the bytes that came
// meanwhile and were no answer (keys typed ahead), in their order.
class TerminalAnswers {
 public:
  void Feed(std::string_view bytes);
  // The status report asked for last came: every answer is in.
  bool complete() const { return complete_; }
  // Nothing more comes: what was held back as the start of an answer was typed.
  void Finish();
  const std::map<int, std::string>& colours() const { return colours_; }
  std::string TakeTyped();

 private:
  void Scan();
  std::string pending_, typed_;
  std::map<int, std::string> colours_;
  bool complete_ = false;
};

// Asks the terminal for the entries' colours and then for a status report
// (ESC [ 5 n, answered in order after them), and reads what comes until
// the report is there or timeout_ms has passed.
TerminalAnswers AskColours(int in_fd, int out_fd, const std::vector<int>& entries, int timeout_ms);

// Sets an entry to an exact colour.
std::string SetPaletteEntry(int index, const uint8_t rgb[3]);
// Gives the entries back: each one the terminal told its colour as it told
// it, the others reset to the terminal's default.
std::string RestorePalette(const std::vector<int>& entries,
                           const std::map<int, std::string>& colours);

}  // namespace pc::term
