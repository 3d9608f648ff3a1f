/*
 * Reads the directive lines of a screen source, lists what in a piece of art a screen script
 * cannot carry, and writes the art's cells out as source text. Directives arrive by two routes, a
 * source file or SAUCE comments, and both go line by line through ParseDirective into one
 * Directives, where a later line replaces an earlier one. Refusals feeds the art into the Drawing
 * as it scans, so the canvas is complete only after it has run to its end. PictureSource only
 * reads a canvas, which must be drawn beforehand.
 */
#include "tools/screen_import.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/cp437.h"

namespace art {
namespace {}  // namespace

bool ParseDirective(const std::string& line, Directives& d) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  if (word == "setting") {
    Directives::Setting s;
    in >> s.cxx >> s.key;
    std::string rest;
    std::getline(in, rest);
    // The value runs from the first quote to the last, so blanks, '#' and inner quotes stay in it.
    // With fewer than two quotes the line is refused and d is left as it was.
    const size_t a = rest.find('"'), b = rest.rfind('"');
    if (s.key.empty() || a == std::string::npos || b <= a) return false;
    s.value = rest.substr(a + 1, b - a - 1);
    // A key is kept once: a repeated setting overwrites the old one in its place, and the emptied
    // s.key then tells the line below not to append it again.
    for (auto& old : d.settings)
      if (old.key == s.key) old = s, s.key.clear();
    if (!s.key.empty()) d.settings.push_back(s);
    return d.any = true;
  }
  const std::string rest = line.substr(std::min(line.size(), word.size()));
  // For the directives other than settings a '#' ends the values, so "chunks 25 # note" gives 25.
  std::istringstream values(rest.substr(0, rest.find('#')));
  if (word == "name") {
    values >> d.name;
  } else if (word == "chunks") {
    values >> d.chunks;
  } else if (word == "after") {
    values >> d.after;
  } else if (word == "clear") {
    d.clear = true;
  } else {
    return false;
  }
  return d.any = true;
}

bool ReadSourceDirectives(const std::string& path, Directives& d, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  std::string line;
  bool in_block = false;
  while (std::getline(in, line)) {
    // Without this a file with CR LF line ends would never match "end" below, and everything after
    // its first block would be skipped.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string word;
    words >> word;
    // Rows inside a block are picture data and may begin with a directive's word, so they never
    // reach ParseDirective. Only "end" in the first column closes the block; blanks may follow it
    // but not precede it.
    if (in_block) {
      if (line.find_last_not_of(" \t") != std::string::npos &&
          line.substr(0, line.find_last_not_of(" \t") + 1) == "end")
        in_block = false;
      continue;
    }
    if (word == "pixels" || word == "shade" || word == "text") {
      in_block = true;
      continue;
    }
    // The result is ignored on purpose of the loop: a line that is no directive is passed over,
    // and d.any tells the caller whether one was found.
    if (!word.empty() && word[0] != '#') ParseDirective(line, d);
  }
  return true;
}

void SauceDirectives(const Sauce& sauce, Directives& d) {
  for (const std::string& line : sauce.comments)
    if (line.rfind("pic ", 0) == 0) ParseDirective(line.substr(4), d);
}

namespace {

// "█" for a report or a source line.
std::string Glyph(uint8_t ch) {
  std::string s;
  pc::AppendUtf8(s, pc::Cp437ToUnicode(ch));
  return s;
}

// The control sequences of the art that ask for more than the DOS driver
// has, with where the cursor was when they came.
void ScanSequences(const ArtFile& file, Drawing& drawing, std::vector<Refusal>& out) {
  const std::string& b = file.bytes;
  for (size_t i = 0; i + 1 < b.size(); ++i) {
    if (b[i] != '\x1B' || b[i + 1] != '[') continue;
    size_t j = i + 2;
    while (j < b.size() && static_cast<uint8_t>(b[j]) >= 0x20 && static_cast<uint8_t>(b[j]) <= 0x3F)
      ++j;
    // A sequence cut off by the end of the bytes has no final byte to judge, so the scan ends.
    if (j >= b.size()) break;
    const char final_byte = b[j];
    std::vector<int> params;
    {
      std::string p = b.substr(i + 2, j - i - 2);
      // Colons count as separators too, so 38:5:196 is judged like 38;5;196. An empty item counts
      // as 0.
      std::replace(p.begin(), p.end(), ':', ';');
      std::istringstream in(p);
      std::string item;
      while (std::getline(in, item, ';'))
        params.push_back(item.empty() ? 0 : std::atoi(item.c_str()));
    }
    std::string why;
    if (final_byte == 'm') {
      for (size_t k = 0; k < params.size(); ++k) {
        const int p = params[k];
        if (p == 38 || p == 48) {
          const int kind = k + 1 < params.size() ? params[k + 1] : 0;
          why = kind == 5 ? "256 colours (SGR 38;5 or 48;5)" : "24-bit colour (SGR 38;2 or 48;2)";
          // The numbers after 38 or 48 are that colour's arguments, not codes of their own: in
          // 38;5;95 the 95 must not be taken for a bright colour.
          break;
        }
        if ((p >= 90 && p <= 97) || (p >= 100 && p <= 107)) {
          why = "a bright colour of today's terminals (SGR " + std::to_string(p) + ")";
          break;
        }
      }
    } else if (final_byte == 't' && params.size() >= 4) {
      why = "24-bit colour (ESC[...t)";
    }
    if (!why.empty()) {
      // Drawing up to the sequence's first byte puts the cursor where it took effect. The offsets
      // only grow, so the feeder never has to go back. The cursor row counts from the top of the
      // screen, hence the sum: top row 6 and cursor row 3 give picture row 8.
      drawing.feeder.FeedTo(drawing.driver, i);
      out.push_back({drawing.canvas.screen_top() + drawing.canvas.cursor_row - 1,
                     drawing.canvas.cursor_col,
                     why + ": the DOS driver has 16 colours on 8 backgrounds"});
    }
    i = j;
  }
}

// What the picture holds that a screen script cannot.
void CheckCells(const ArtFile& file, const Canvas& canvas, std::vector<Refusal>& out) {
  // Rows past the limit and the blink bit are reported once each, at the first such cell in
  // reading order; control glyphs are reported at every cell.
  bool tall = false;
  int blinking = 0;
  for (int r = 1; r <= canvas.rows(); ++r) {
    for (int c = 1; c <= canvas.columns(); ++c) {
      const pc::Cell& cell = canvas.At(r, c);
      if (LooksBlank(cell, file.ice_colours)) continue;
      if (r > kLastPictureRow && !tall) {
        tall = true;
        out.push_back({r, c,
                       "ZENTHAPP's pictures end at row " + std::to_string(kLastPictureRow) +
                           " (this art has " +
                           std::to_string(canvas.PictureRows(file.ice_colours)) + " rows)"});
      }
      if ((cell.attr & 0x80) && blinking++ == 0)
        out.push_back({r, c,
                       file.ice_colours
                           ? std::string("a bright background (iCE colours): the DOS driver "
                                         "shows that attribute as blink")
                           : std::string("blinking text: ZENTHAPP's screens do not blink")});
      // The pictures the VGA shows for 01h-1Fh and 7Fh: some are controls
      // to the console, and a script holds printable characters only.
      if ((cell.ch > 0 && cell.ch < 0x20) || cell.ch == 0x7F)
        out.push_back(
            {r, c,
             "the glyph " + Glyph(cell.ch) + " is not a printable character of code page 437"});
    }
  }
}

// Indexed by the DOS colour number, with capitals for the bright half: attribute 1Eh gives 'Y'
// (14) in front and 'b' (1) behind.
char ColourLetter(int colour) { return "kbgcrmywKBGCRMYW"[colour & 15]; }

// The picture as a screen source: the directives, then one text block with
// every cell's glyph, foreground and background.
}  // namespace

std::vector<Refusal> Refusals(const ArtFile& file, Drawing& drawing) {
  std::vector<Refusal> refused;
  if (file.columns > kScreenCols) {
    refused.push_back({1, kScreenCols + 1,
                       "the art is " + std::to_string(file.columns) +
                           " columns wide; the screen has " + std::to_string(kScreenCols)});
    // Returns before anything is drawn, so the drawing stays untouched for art that is too wide.
    return refused;
  }
  ScanSequences(file, drawing, refused);
  // The scan stops drawing at the last refused sequence, or never starts; the rest must be drawn
  // before the cells are checked.
  drawing.feeder.FeedAll(drawing.driver);
  CheckCells(file, drawing.canvas, refused);
  std::stable_sort(refused.begin(), refused.end(), [](const Refusal& a, const Refusal& b) {
    return a.row != b.row ? a.row < b.row : a.col < b.col;
  });
  return refused;
}

std::string PictureSource(const std::string& from, const ArtFile& file, const Directives& d,
                          const Canvas& canvas) {
  std::string out = "# Imported by tools/ansi2pic from " + from;
  if (file.sauce.present && !file.sauce.title.empty())
    out += " (\"" + pc::Cp437ToUtf8(file.sauce.title) + "\"" +
           (file.sauce.author.empty() ? "" : " by " + pc::Cp437ToUtf8(file.sauce.author)) + ")";
  out += ".\n# The art's cells: change them in an ANSI editor and import it again.\n";
  out += "name " + d.name + "\n";
  if (d.chunks > 0) out += "chunks " + std::to_string(d.chunks) + "\n";
  if (d.after > 0) out += "after " + std::to_string(d.after) + "\n";
  if (d.clear) out += "clear\n";
  for (const auto& s : d.settings)
    out += "setting " + s.cxx + " " + s.key + " \"" + s.value + "\"\n";

  // Blank rows above and below the art are left out, and "text" carries the first row's number
  // instead. Blank rows in between are kept, since the rows count on from there.
  int first = 0, last = 0;
  for (int r = 1; r <= std::min(canvas.rows(), kLastPictureRow); ++r)
    for (int c = 1; c <= canvas.columns(); ++c)
      if (!LooksBlank(canvas.At(r, c), false)) {
        if (!first) first = r;
        last = r;
      }
  if (!first) return out;
  out += "\ntext " + std::to_string(first) + "\n";
  for (int r = first; r <= last; ++r) {
    // Cells after the last drawn one are dropped. A blank row has end 0 and gets a bare "t:" line
    // without colour lines.
    int end = 0;
    for (int c = 1; c <= canvas.columns(); ++c)
      if (!LooksBlank(canvas.At(r, c), false)) end = c;
    std::string t, f, b;
    for (int c = 1; c <= end; ++c) {
      const pc::Cell& cell = canvas.At(r, c);
      const bool empty = LooksBlank(cell, false);
      // 00h and FFh look blank as well, and cannot stand in the source.
      const uint8_t ch = cell.ch == 0 || cell.ch == 0xFF ? ' ' : cell.ch;
      t += Glyph(ch);
      f += empty ? '.' : ColourLetter(cell.attr & 15);
      b += empty ? '.' : ColourLetter((cell.attr >> 4) & 7);
    }
    for (const auto& s : d.settings) {
      const std::string value = pc::Cp437ToUtf8(s.value);
      // An empty value would be found at every position, and the replacing would never end.
      if (value.empty()) continue;
      // The search goes on behind the inserted "{key}", so a value that also occurs in its key is
      // not replaced again. Afterwards t no longer has one glyph a cell, while f and b still have
      // one letter a cell.
      for (size_t at = t.find(value); at != std::string::npos;
           at = t.find(value, at + s.key.size() + 2))
        t.replace(at, value.size(), "{" + s.key + "}");
    }
    out += "t:" + t + "\n";
    if (end) out += "f:" + f + "\nb:" + b + "\n";
  }
  out += "end\n";
  return out;
}

}  // namespace art
