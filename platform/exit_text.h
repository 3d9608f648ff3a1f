// The text a program leaves in the terminal it was started from: the used
// rows of the text screen, or in mode 13h what the BIOS teletype wrote.
// Both front ends print it when the program ends.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/machine.h"

namespace pc {

struct ExitTextStyle {
  // Ends every line.
  std::string newline = "\n";
  // When set, the text keeps its colours: each run of cells starts with
  // what this gives for the run's attribute, each row ends with
  // colour_end, and blanks on a coloured background are kept.
  std::function<std::string(uint8_t attr)> colour;
  std::string colour_end = "\x1b[0m";
  // When set with colour, ends each row of the text screen instead of
  // colour_end: given the attribute of the row's last cell (column 80) and
  // the number of columns the row's text takes.
  std::function<std::string(uint8_t attr, int width)> row_end;
};

// Text mode: rows 1 up to the last one with a glyph or a coloured
// background, each without its trailing blanks, as UTF-8. Mode 13h: the
// teletype's transcript, where line feeds end lines and CR, BS and BEL
// (controls, never drawn) are left out; the last line is ended.
std::string ExitText(const Machine& m, const ExitTextStyle& style = {});

}  // namespace pc
