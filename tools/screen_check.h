// What ZENTHAPP writes over each of its screens, held against a picture
// meant for that screen: the menu's entries, the forms' labels, answer
// fields and titles, the free-text page's lines and the rows it must
// cover, and the pause prompt that follows the title, the information
// screen and the forms. The places come from ZENTHAPP's own tables and
// its own pause prompt script.
#pragma once
#include <string>
#include <vector>

#include "tools/canvas.h"

namespace art {

struct Conflict {
  int row = 0, col = 0;
  std::string what;
};

// The screen scripts ZENTHAPP has, by their names in zenth::screens (with
// or without the leading 'k' of a constant).
bool IsZenthScreen(const std::string& name);

// The conflicts of a picture (its first 25 rows, 80 columns) drawn as the
// screen `name` and followed by `empty_lines` empty lines, in reading order.
std::vector<Conflict> CheckScreen(const std::string& name, int empty_lines, const Canvas& picture);

// The screen row the cursor is on after the picture's script and its empty
// lines: the row below the last one drawn (two below when that row is drawn
// up to column 80, where the driver wraps), then one more a line.
int CursorRowAfter(const Canvas& picture, int empty_lines);

}  // namespace art
