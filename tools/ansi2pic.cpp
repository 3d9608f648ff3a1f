// ansi2pic: a ZENTHAPP screen from ANSI art as an ANSI editor saves it.
// The art goes through the pack's console driver; what that driver on DOS
// could not show is refused with the reason, the picture is held against
// what ZENTHAPP writes over that screen, and its cells are written as a
// screen source (zenthapp/screens/*.pic) that tools/ansicut.py cuts into
// the screen script. `ansi2pic --help` tells more.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tools/art_file.h"
#include "tools/screen_check.h"

#ifndef ZENTH_VERSION
#define ZENTH_VERSION "0"
#endif

namespace {

using art::Status;

constexpr const char kHelp[] =
    "usage: ansi2pic [OPTIONS] FILE.ans OUT.pic   a screen source from ANSI art\n"
    "       ansi2pic [OPTIONS] --check FILE.ans   only the checks, nothing written\n"
    "       ansi2pic --help | --version\n"
    "\n"
    "FILE.ans is ANSI art of 80 columns (code page 437, or UTF-8), as ANSI editors\n"
    "save it, with or without a SAUCE record. It is drawn through the pack's DOS\n"
    "console driver and refused, with the reason, where that driver could not show\n"
    "it: iCE colours (bright backgrounds) or blink, more than 80 columns, 24-bit or\n"
    "256 colours, the bright colours of today's terminals (SGR 90-107), rows past\n"
    "22 (ZENTHAPP's pictures end there), and the glyphs of control bytes (01h-1Fh, 7Fh).\n"
    "\n"
    "Which screen it is, and how its script is cut, comes from lines of the SAUCE\n"
    "comments that start with \"pic \" (tools/pic2ansi.py writes them: \"pic name\n"
    "kTitle\", \"pic chunks 25\", \"pic after 1\", \"pic clear\", \"pic setting ...\"),\n"
    "or from the screen source the picture replaces:\n"
    "  --screen SOURCE.pic  take name, chunks, after, clear and settings from it\n"
    "  --chunks N           the script's chunk count (0: as many as it takes)\n"
    "  --cp437 | --utf8     how to read FILE.ans (default: recognised)\n"
    "  --force              write OUT.pic even when the screen has conflicts\n"
    "\n"
    "For ZENTHAPP's screens (kTitle, kMenu, kInfo, kArtistPage, kCourierPage,\n"
    "FreeTextPage) the picture is checked against what the program writes over it:\n"
    "the menu entries, each form question's label and answer field and the form's\n"
    "title, the free-text lines and the rows that page must cover, and the pause\n"
    "prompt after the title, the information screen and the forms. A conflict is\n"
    "named by row and column; with conflicts nothing is written (unless --force).\n"
    "A setting's value found in the text (the board's name on the information\n"
    "screen) becomes its {Name} again.\n"
    "\n"
    "Exit codes: 0 written (or checked) without conflicts; 1 a file could not be\n"
    "read or written; 2 the command line is wrong; 3 the art cannot be a screen\n"
    "(refused); 4 conflicts with what ZENTHAPP writes over the screen.\n";

constexpr int kConflicts = 4;
constexpr int kLastPictureRow = 22;  // ZENTHAPP's pictures stay within rows 1-22
constexpr int kScreenCols = pc::kTextCols;
constexpr int kMaxReports = 12;

int Usage(const std::string& what) {
  std::fprintf(stderr, "ansi2pic: %s (ansi2pic --help tells more)\n", what.c_str());
  return static_cast<int>(Status::kUsage);
}

// The screen source's own lines: name, chunks, after, clear, settings.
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
bool Directive(const std::string& line, Directives& d) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  if (word == "setting") {
    Directives::Setting s;
    in >> s.cxx >> s.key;
    std::string rest;
    std::getline(in, rest);
    const size_t a = rest.find('"'), b = rest.rfind('"');
    if (s.key.empty() || a == std::string::npos || b <= a) return false;
    s.value = rest.substr(a + 1, b - a - 1);
    for (auto& old : d.settings)
      if (old.key == s.key) old = s, s.key.clear();
    if (!s.key.empty()) d.settings.push_back(s);
    return d.any = true;
  }
  const std::string rest = line.substr(std::min(line.size(), word.size()));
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

// The directives of a screen source: its lines outside the picture blocks.
bool ReadSourceDirectives(const std::string& path, Directives& d, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  std::string line;
  bool in_block = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string word;
    words >> word;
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
    if (!word.empty() && word[0] != '#') Directive(line, d);
  }
  return true;
}

// "█" for a report or a source line.
std::string Glyph(uint8_t ch) {
  std::string s;
  pc::AppendUtf8(s, pc::Cp437ToUnicode(ch));
  return s;
}

// The control sequences of the art that ask for more than the DOS driver
// has, with where the cursor was when they came.
struct Refusal {
  int row = 0, col = 0;
  std::string why;
};

void ScanSequences(const art::ArtFile& file, art::Drawing& drawing, std::vector<Refusal>& out) {
  const std::string& b = file.bytes;
  for (size_t i = 0; i + 1 < b.size(); ++i) {
    if (b[i] != '\x1B' || b[i + 1] != '[') continue;
    size_t j = i + 2;
    while (j < b.size() && static_cast<uint8_t>(b[j]) >= 0x20 && static_cast<uint8_t>(b[j]) <= 0x3F)
      ++j;
    if (j >= b.size()) break;
    const char final_byte = b[j];
    std::vector<int> params;
    {
      std::string p = b.substr(i + 2, j - i - 2);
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
      drawing.feeder.FeedTo(drawing.driver, i);
      out.push_back({drawing.canvas.screen_top() + drawing.canvas.cursor_row - 1,
                     drawing.canvas.cursor_col,
                     why + ": the DOS driver has 16 colours on 8 backgrounds"});
    }
    i = j;
  }
}

// What the picture holds that a screen script cannot.
void CheckCells(const art::ArtFile& file, const art::Canvas& canvas, std::vector<Refusal>& out) {
  bool tall = false;
  int blinking = 0;
  for (int r = 1; r <= canvas.rows(); ++r) {
    for (int c = 1; c <= canvas.columns(); ++c) {
      const pc::Cell& cell = canvas.At(r, c);
      if (art::LooksBlank(cell, file.ice_colours)) continue;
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

char ColourLetter(int colour) { return "kbgcrmywKBGCRMYW"[colour & 15]; }

// The picture as a screen source: the directives, then one text block with
// every cell's glyph, foreground and background.
std::string PictureSource(const std::string& from, const art::ArtFile& file, const Directives& d,
                          const art::Canvas& canvas) {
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

  int first = 0, last = 0;
  for (int r = 1; r <= std::min(canvas.rows(), kLastPictureRow); ++r)
    for (int c = 1; c <= canvas.columns(); ++c)
      if (!art::LooksBlank(canvas.At(r, c), false)) {
        if (!first) first = r;
        last = r;
      }
  if (!first) return out;
  out += "\ntext " + std::to_string(first) + "\n";
  for (int r = first; r <= last; ++r) {
    int end = 0;
    for (int c = 1; c <= canvas.columns(); ++c)
      if (!art::LooksBlank(canvas.At(r, c), false)) end = c;
    std::string t, f, b;
    for (int c = 1; c <= end; ++c) {
      const pc::Cell& cell = canvas.At(r, c);
      const bool empty = art::LooksBlank(cell, false);
      // 00h and FFh look blank as well, and cannot stand in the source.
      const uint8_t ch = cell.ch == 0 || cell.ch == 0xFF ? ' ' : cell.ch;
      t += Glyph(ch);
      f += empty ? '.' : ColourLetter(cell.attr & 15);
      b += empty ? '.' : ColourLetter((cell.attr >> 4) & 7);
    }
    for (const auto& s : d.settings) {
      const std::string value = pc::Cp437ToUtf8(s.value);
      if (value.empty()) continue;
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

bool WriteFile(const std::string& path, const std::string& text) {
  const std::string part = path + ".part";
  FILE* f = std::fopen(part.c_str(), "wb");
  bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (f) ok = std::fclose(f) == 0 && ok;
  if (ok) ok = std::rename(part.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(part.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> names;
  std::string screen;
  art::Encoding encoding = art::Encoding::kDetect;
  int chunks = -1;
  bool check_only = false, force = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (a == "--version") {
      std::printf("ansi2pic (zenth pack) %s\n", ZENTH_VERSION);
      return 0;
    }
    if (a == "--screen" || a == "--chunks") {
      if (i + 1 >= argc) return Usage(a + " needs a value");
      const std::string v = argv[++i];
      if (a == "--screen") {
        screen = v;
      } else {
        char* end = nullptr;
        const long n = std::strtol(v.c_str(), &end, 10);
        if (v.empty() || *end || n < 0 || n > 9999)
          return Usage("--chunks " + v + ": expected 0 to 9999");
        chunks = static_cast<int>(n);
      }
    } else if (a == "--check") {
      check_only = true;
    } else if (a == "--force") {
      force = true;
    } else if (a == "--cp437") {
      encoding = art::Encoding::kCp437;
    } else if (a == "--utf8") {
      encoding = art::Encoding::kUtf8;
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage("unknown option " + a);
    } else {
      names.push_back(a);
    }
  }
  if (names.size() != (check_only ? 1u : 2u))
    return Usage(names.size() < (check_only ? 1u : 2u) ? "a file name is missing"
                                                       : "too many file names");
  const std::string& in = names[0];

  auto fail = [](Status status, const std::string& why) {
    std::fprintf(stderr, "ansi2pic: %s\n", why.c_str());
    return static_cast<int>(status);
  };
  std::string bytes, error;
  Status s = art::ReadArtBytes(in, bytes, &error);
  if (s != Status::kOk) return fail(s, error);
  art::ArtFile file;
  s = art::PrepareArt(std::move(bytes), encoding, 0, file, &error);
  if (s != Status::kOk) return fail(s, in + ": " + error);

  // Which screen: the SAUCE comments, then the source it replaces.
  Directives d;
  for (const std::string& line : file.sauce.comments)
    if (line.rfind("pic ", 0) == 0) Directive(line.substr(4), d);
  if (!screen.empty() && !ReadSourceDirectives(screen, d, &error))
    return fail(Status::kFileError, error);
  if (chunks >= 0) d.chunks = chunks;
  if (d.name.empty())
    return fail(Status::kUsage,
                in + ": which screen is it? No \"pic name\" line in its SAUCE comments; "
                     "name the source it replaces with --screen zenthapp/screens/NAME.pic");

  std::vector<Refusal> refused;
  if (file.columns > kScreenCols)
    refused.push_back({1, kScreenCols + 1,
                       "the art is " + std::to_string(file.columns) +
                           " columns wide; the screen has " + std::to_string(kScreenCols)});
  art::Drawing drawing(file);
  if (refused.empty()) {
    ScanSequences(file, drawing, refused);
    drawing.feeder.FeedAll(drawing.driver);
    CheckCells(file, drawing.canvas, refused);
  }
  if (!refused.empty()) {
    std::stable_sort(refused.begin(), refused.end(), [](const Refusal& a, const Refusal& b) {
      return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    for (size_t i = 0; i < refused.size() && i < kMaxReports; ++i)
      std::fprintf(stderr, "ansi2pic: %s: row %d column %d: %s\n", in.c_str(), refused[i].row,
                   refused[i].col, refused[i].why.c_str());
    if (refused.size() > kMaxReports)
      std::fprintf(stderr, "ansi2pic: %s: %zu more\n", in.c_str(), refused.size() - kMaxReports);
    return static_cast<int>(Status::kBadArt);
  }

  // The art on ZENTHAPP's 80 columns, as the script will draw it.
  art::Canvas picture(kScreenCols);
  for (int r = 1; r <= pc::kTextRows; ++r)
    for (int c = 1; c <= std::min(kScreenCols, drawing.canvas.columns()); ++c)
      picture.At(r, c) = drawing.canvas.At(r, c);
  int code = 0;
  if (art::IsZenthScreen(d.name)) {
    const auto conflicts = art::CheckScreen(d.name, d.after, picture);
    for (size_t i = 0; i < conflicts.size() && i < kMaxReports; ++i)
      std::fprintf(stderr, "ansi2pic: %s: row %d column %d: %s\n", in.c_str(), conflicts[i].row,
                   conflicts[i].col, conflicts[i].what.c_str());
    if (conflicts.size() > kMaxReports)
      std::fprintf(stderr, "ansi2pic: %s: %zu more conflicts\n", in.c_str(),
                   conflicts.size() - kMaxReports);
    if (!conflicts.empty()) code = kConflicts;
  } else {
    std::fprintf(stderr,
                 "ansi2pic: %s: %s is not one of ZENTHAPP's screens; nothing to check it "
                 "against\n",
                 in.c_str(), d.name.c_str());
  }
  if (check_only || (code && !force)) return code;
  const std::string& out = names[1];
  const size_t slash = in.find_last_of('/');
  if (!WriteFile(out, PictureSource(slash == std::string::npos ? in : in.substr(slash + 1), file, d,
                                    picture)))
    return fail(Status::kFileError, "cannot write " + out + ": " + std::strerror(errno));
  return code;
}
