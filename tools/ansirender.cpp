// ansirender: shows what the DOS ANSI console driver makes of a file of
// CP437 text and ANSI escape sequences, on a fresh 80 x 25 screen.
//
//   ansirender FILE OUT.png   the screen as a PNG, 720 x 400, with the VGA font
//   ansirender --text FILE    the screen as text on standard output:
//                               25 rows of 80 characters (UTF-8),
//                               25 rows of 80 colour pairs: per cell the
//                                 foreground (hex digit 0-F) and background (0-7),
//                               "cursor ROW COL" (1-based, where the driver left it)
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ansi_driver.h"
#include "platform/png.h"
#include "platform/render.h"
#include "platform/text_screen.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: ansirender FILE OUT.png\n       ansirender --text FILE\n");
  return 2;
}

bool Load(const char* path, pc::TextScreen& screen) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "ansirender: cannot read %s\n", path);
    return false;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  pc::AnsiDriver driver(screen);
  driver.Write(bytes);
  return true;
}

void PrintText(const pc::TextScreen& screen) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (int r = 1; r <= pc::kTextRows; ++r) out += screen.RowText(r) + "\n";
  for (int r = 1; r <= pc::kTextRows; ++r) {
    for (int c = 1; c <= pc::kTextCols; ++c) {
      const uint8_t a = screen.At(r, c).attr;
      out += kHex[pc::AttrFg(a)];
      out += kHex[pc::AttrBg(a)];
    }
    out += "\n";
  }
  out += "cursor " + std::to_string(screen.cursor.row) + " " + std::to_string(screen.cursor.col) + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Usage();
  const std::string first = argv[1];
  pc::TextScreen screen;
  if (first == "--text") {
    if (!Load(argv[2], screen)) return 1;
    PrintText(screen);
    return 0;
  }
  if (!first.empty() && first[0] == '-') return Usage();
  if (!Load(argv[1], screen)) return 1;
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  pc::RenderTextScreen(screen, rgb, w, h);
  if (!pc::WritePng(argv[2], w, h, rgb)) {
    std::fprintf(stderr, "ansirender: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
