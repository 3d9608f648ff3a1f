// Importing ANSI art as a ZENTHAPP screen source: the source's own lines
// (name, chunks, after, clear, settings) from a source file or the SAUCE
// comments, what the DOS console driver could not show, and the cells as
// a screen source for tools/ansicut.py.
#pragma once
#include <string>
#include <vector>

#include "tools/art_file.h"

namespace art {

constexpr int kLastPictureRow = 22;  // ZENTHAPP's pictures stay within rows 1-22
constexpr int kScreenCols = 80;

struct Directives {
  std::string name;
  int chunks = -1;  // -1: not given
  int after = 0;
  bool clear = false;
  struct Setting {
    std::string cxx, key, value;  // value without its quotes
  };
  std::vector<Setting> settings;
  bool any = false;
};

// One directive line ("chunks 25"); false if it is none.
bool ParseDirective(const std::string& line, Directives& d);
// The directives of a screen source: its lines outside the picture blocks.
bool ReadSourceDirectives(const std::string& path, Directives& d, std::string* error);
// The directives in the SAUCE comment lines that start with "pic ".
void SauceDirectives(const Sauce& sauce, Directives& d);

// Something in the art a screen script cannot carry, where it is.
struct Refusal {
  int row = 0, col = 0;
  std::string why;
};

// Draws the whole art on the drawing and answers what the DOS driver could
// not show (wider than 80 columns, 24-bit or 256 colours, today's bright
// colours, blink or iCE colours, rows past 22, the glyphs of control
// bytes), in reading order.
std::vector<Refusal> Refusals(const ArtFile& file, Drawing& drawing);

// The picture (80 columns, the first 22 rows) as a screen source.
std::string PictureSource(const std::string& from, const ArtFile& file, const Directives& d,
                          const Canvas& picture);

}  // namespace art
