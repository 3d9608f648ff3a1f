// ansirender: draws ANSI art through the pack's own DOS console driver and
// VGA text renderer: the whole file, however tall, as a PNG; its blinking
// as an animated PNG; the file arriving at a modem's speed; the picture as
// UTF-8 text for a terminal; the SAUCE record; or, as before, the last
// 80 x 25 screen as text. `ansirender --help` lists it all.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/text_screen.h"
#include "tools/art_file.h"
#include "tools/picture.h"
#include "tools/png_stream.h"
#include "tools/utf8_out.h"

#ifndef ZENTH_VERSION
// Stands in when the build defines no version; the text is printed by --version.
#define ZENTH_VERSION "0"
#endif

namespace {

using art::Status;

// The limits, defaults and exit codes are spelled out here as plain text, so a change to the
// constants (art::kMaxFileBytes, kMaxFrames, the values of Status) or to the defaults in Options
// has to be repeated here by hand.
constexpr const char kHelp[] =
    "usage: ansirender [OPTIONS] FILE OUT.png      the whole picture as a PNG\n"
    "       ansirender [OPTIONS] --animate FILE OUT.png\n"
    "                                               blinking cells as an animated PNG\n"
    "       ansirender [OPTIONS] --bps N FILE OUT.png\n"
    "                                               the file arriving at N bits a second\n"
    "                                               (2400, 9600, 14400, 28800 ...)\n"
    "       ansirender [OPTIONS] --utf8-out FILE [OUT.txt]\n"
    "                                               the picture as UTF-8 text for a terminal\n"
    "       ansirender --sauce FILE                 the file's SAUCE record\n"
    "       ansirender [ENCODING] --text FILE       the last 80 x 25 screen as text\n"
    "       ansirender [ENCODING] --cells FILE      every cell of the picture as text\n"
    "       ansirender --help | --version\n"
    "\n"
    "FILE is ANSI art, code page 437 or UTF-8 text with escape sequences, as the DOS\n"
    "console driver shows it: a screen of 25 rows that scrolls, where every row that\n"
    "scrolls off the top stays in the picture. A SAUCE record at the end is not drawn;\n"
    "its width, iCE colours, letter spacing and aspect ratio are used.\n"
    "\n"
    "ENCODING\n"
    "  --cp437 | --utf8   how to read FILE; without, well-formed UTF-8 with characters\n"
    "                     beyond ASCII is UTF-8 and anything else code page 437\n"
    "OPTIONS (also ENCODING)\n"
    "  --columns N        line width, 1-999 (default: the SAUCE width, else 80)\n"
    "  --rows N           only the first N rows of the picture\n"
    "  --font 8|9         dots a cell: 9 (the VGA's 720 x 400 text mode; line and\n"
    "                     block characters reach into the ninth column) or 8; default\n"
    "                     9, or what the SAUCE record asks\n"
    "  --aspect           stretched to the 4:3 screen of the text mode (720 x 400 shown\n"
    "                     at 720 x 540), as a SAUCE record can ask; --no-aspect: not\n"
    "  --scale N          N times larger, 1-8\n"
    "  --ice | --no-ice   the blink attribute as bright backgrounds (iCE colours) or\n"
    "                     as blink; default: what the SAUCE record says, else blink\n"
    "  --fps N            frames a second of --bps, 1-60 (default 15)\n"
    "\n"
    "--animate: two frames, 16/70 s each, the VGA's blink rate (one frame when nothing\n"
    "blinks). --bps N: the screen as it fills, one frame whenever it has changed at\n"
    "the frame rate (10 bits a byte, as a modem sends them), lowered so that there are\n"
    "at most 3000 frames; the last frame stays 3 s. With --animate as well, the\n"
    "playback blinks.\n"
    "--utf8-out: every cell with its exact colours, each row a line of its own;\n"
    "the SAUCE record is left out (written to standard output without OUT.txt).\n"
    "--text: 25 rows of 80 characters, 25 rows of 80 colour pairs (foreground 0-F,\n"
    "background 0-7, or 0-F with iCE colours), then \"cursor ROW COL\".\n"
    "--cells: the picture's rows of characters, then its rows of attributes (two hex\n"
    "digits a cell: bit 7 blink or bright background, 6-4 background, 3-0 foreground).\n"
    "\n"
    "Limits: files of at most 16 MiB; pictures of at most 2000000 cells (25000 rows\n"
    "at 80 columns; --rows draws the first rows of a taller one).\n"
    "\n"
    "Exit codes: 0 done; 1 a file could not be read or written; 2 the command line\n"
    "is wrong; 3 the file is not art that can be drawn as asked (a SAUCE width of 0\n"
    "or over 999, a SAUCE record of a bitmap, sound, binary text or archive, a file\n"
    "over the size limit, a picture over the cell limit).\n";

// Returns the exit code for a wrong command line, so that Parse can pass it straight on: a result
// of 0 or more ends the program.
int Usage(const char* what) {
  std::fprintf(stderr, "ansirender: %s (ansirender --help tells more)\n", what);
  return static_cast<int>(Status::kUsage);
}

// Prints the reason and hands the status back as the exit code, so a caller can report and return
// in one statement. PictureRows drops the result, because main returns the code there.
int Fail(Status status, const std::string& why) {
  std::fprintf(stderr, "ansirender: %s\n", why.c_str());
  return static_cast<int>(status);
}

// A 0 in columns, rows, font or bps means the option was not given. The ranges in Parse start
// above 0, so a user cannot set that value, and the later steps can tell a choice from a default.
struct Options {
  art::Encoding encoding = art::Encoding::kDetect;
  enum class Mode { kPng, kText, kCells, kSauce, kUtf8 } mode = Mode::kPng;
  int columns = 0;
  int rows = 0;
  int font = 0;     // 0: from SAUCE
  int aspect = -1;  // -1: from SAUCE
  int ice = -1;     // -1: from SAUCE
  int scale = 1;
  bool animate = false;
  int bps = 0;
  int fps = 15;
  std::vector<std::string> names;
};

// Takes the text only if all of it is a decimal number from low to high; otherwise *out keeps its
// value. "4x" fails because end stops at the x, and an empty text because end never moves.
bool Number(const char* text, int low, int high, int* out) {
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old error left here
  // would refuse a good number.
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno || end == text || *end != '\0' || v < low || v > high) return false;
  *out = static_cast<int>(v);
  return true;
}

// Parses the command line; an exit code, or -1 to go on.
int Parse(int argc, char** argv, Options& o) {
  struct Valued {
    const char* name;
    int low, high;
    int* out;
  };
  // Each row points at the field of o it fills, so a new numeric option needs just a row here and
  // its field. The pointer also tells --font apart for its own error message.
  const Valued valued[] = {{"--columns", 1, art::kMaxColumns, &o.columns},
                           {"--rows", 1, art::kMaxCells, &o.rows},
                           {"--font", 8, 9, &o.font},
                           {"--scale", 1, art::kMaxScale, &o.scale},
                           {"--bps", 10, 100000000, &o.bps},
                           {"--fps", 1, 60, &o.fps}};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    bool taken = false;
    for (const Valued& v : valued) {
      if (a != v.name) continue;
      taken = true;
      if (i + 1 >= argc) return Usage((a + " needs a number").c_str());
      // ++i consumes the value, so the outer loop does not see it again as an option or a file
      // name. If an option is repeated, the last value stands.
      if (!Number(argv[++i], v.low, v.high, v.out) ||
          (v.out == &o.font && *v.out != 8 && *v.out != 9))
        return Usage((a + " " + argv[i] + ": expected " +
                      (v.out == &o.font ? std::string("8 or 9")
                                        : std::to_string(v.low) + " to " + std::to_string(v.high)))
                         .c_str());
    }
    // A continue inside the table's loop would move on only to the next row, so taken carries the
    // match out to this loop.
    if (taken) continue;
    if (a == "--help" || a == "-h") {
      // Ends the parse at once: arguments before --help have been checked, those after it are not
      // looked at.
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (a == "--version") {
      std::printf("ansirender (zenth pack) %s\n", ZENTH_VERSION);
      return 0;
    }
    // The mode, aspect and iCE options overwrite one another, so the last one given wins. A lone
    // "-" is too short for the unknown option test at the end of this chain and counts as a file
    // name.
    if (a == "--cp437")
      o.encoding = art::Encoding::kCp437;
    else if (a == "--utf8")
      o.encoding = art::Encoding::kUtf8;
    else if (a == "--text")
      o.mode = Options::Mode::kText;
    else if (a == "--cells")
      o.mode = Options::Mode::kCells;
    else if (a == "--sauce")
      o.mode = Options::Mode::kSauce;
    else if (a == "--utf8-out")
      o.mode = Options::Mode::kUtf8;
    else if (a == "--aspect")
      o.aspect = 1;
    else if (a == "--no-aspect")
      o.aspect = 0;
    else if (a == "--ice")
      o.ice = 1;
    else if (a == "--no-ice")
      o.ice = 0;
    else if (a == "--animate")
      o.animate = true;
    else if (a.size() > 1 && a[0] == '-')
      return Usage(("unknown option " + a).c_str());
    else
      o.names.push_back(a);
  }
  using M = Options::Mode;
  // A PNG needs both names. UTF-8 output can do without the second, and then goes to standard
  // output; the other modes take the input file alone.
  const size_t want_low = o.mode == M::kPng ? 2 : 1;
  const size_t want_high = o.mode == M::kPng || o.mode == M::kUtf8 ? 2 : 1;
  if (o.names.size() < want_low || o.names.size() > want_high)
    return Usage(o.names.size() < want_low ? "a file name is missing" : "too many file names");
  // Tested after the loop, when the final mode is known, so that the order of the options does not
  // matter.
  if ((o.animate || o.bps) && o.mode != M::kPng) return Usage("--animate and --bps make PNG files");
  return -1;
}

// The art of the file named first, prepared for drawing.
int Load(const Options& o, art::ArtFile& file) {
  std::string bytes, error;
  Status s = art::ReadArtBytes(o.names[0], bytes, &error);
  if (s != Status::kOk) return Fail(s, error);
  // PrepareArt starts from a fresh ArtFile and settles the iCE colours from the SAUCE record, so
  // --ice and --no-ice can be applied only after it.
  s = art::PrepareArt(std::move(bytes), o.encoding, o.columns, file, &error);
  if (s != Status::kOk) return Fail(s, o.names[0] + ": " + error);
  if (o.ice >= 0) file.ice_colours = o.ice == 1;
  return -1;
}

// The last screen of an 80 x 25 text screen, as the tool always printed it.
int PrintText(const art::ArtFile& file) {
  // This mode has its own fixed screen and driver instead of an art::Drawing, so rows that scroll
  // off are not kept and the cell limit plays no part. The driver must know width and iCE colours
  // before the first byte is fed.
  pc::TextScreen screen;
  pc::AnsiDriver driver(screen);
  driver.SetColumns(file.columns);
  driver.SetIceColours(file.ice_colours);
  art::ArtFeeder feeder(file);
  feeder.FeedAll(driver);
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (int r = 1; r <= pc::kTextRows; ++r) out += screen.RowText(r) + "\n";
  for (int r = 1; r <= pc::kTextRows; ++r) {
    for (int c = 1; c <= pc::kTextCols; ++c) {
      const uint8_t a = screen.At(r, c).attr;
      out += kHex[pc::AttrFg(a)];
      // With iCE colours the whole high half of the attribute is the background: 0x9E gives the
      // digit 9 here.
      out += kHex[file.ice_colours ? a >> 4 : pc::AttrBg(a)];
    }
    out += "\n";
  }
  out += "cursor " + std::to_string(screen.cursor.row) + " " + std::to_string(screen.cursor.col) +
         "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

// The picture's rows: up to the last that is not blank on black (at least
// the screen's 25), or exactly the canvas's first --rows (as far as it
// goes); 0 with the reason printed when it is over the cell limit.
int PictureRows(const Options& o, const art::ArtFile& file, const art::Canvas& canvas) {
  // The limit is max_rows() less one screen, which is kMaxCells / columns: 2000000 / 80 = 25000
  // rows. A canvas that is full scrolls its last screen in place, so the rows above that screen
  // stay right even after an overflow, and --rows can still draw them.
  if (o.rows) {
    if (o.rows > canvas.max_rows() - art::kScreenRows) {
      Fail(Status::kBadArt, o.names[0] + ": --rows " + std::to_string(o.rows) + ": at most " +
                                std::to_string(canvas.max_rows() - art::kScreenRows) + " rows of " +
                                std::to_string(canvas.columns()) + " columns are drawn");
      return 0;
    }
    return std::min(o.rows, canvas.rows());
  }
  // Without --rows the whole picture is wanted, and rows lost to scrolling in a full canvas would
  // be missing from it.
  if (canvas.overflowed()) {
    Fail(Status::kBadArt, o.names[0] + ": the picture is taller than " +
                              std::to_string(canvas.max_rows() - art::kScreenRows) + " rows of " +
                              std::to_string(canvas.columns()) +
                              " columns (draw its first rows with --rows N)");
    return 0;
  }
  return canvas.PictureRows(file.ice_colours);
}

// Builds two blocks of equal height, first the characters and then the attributes, so that row r
// of one belongs to row r of the other.
int PrintCells(const art::Canvas& canvas, int rows) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= canvas.columns(); ++c) {
      const uint8_t ch = canvas.At(r, c).ch;
      // Character 0 is written as a space, which keeps the columns of the row in line.
      pc::AppendUtf8(out, ch == 0 ? U' ' : pc::Cp437ToUnicode(ch));
    }
    out += "\n";
  }
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= canvas.columns(); ++c) {
      const uint8_t a = canvas.At(r, c).attr;
      // The high half comes first, so attribute 0x1F is written as 1F.
      out += kHex[a >> 4];
      out += kHex[a & 15];
    }
    out += "\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

// An empty path means standard output; main passes one when no second name was given.
int WriteText(const std::string& path, const std::string& text) {
  if (path.empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    // The text may still sit in stdio's buffer after fwrite, so the flush is what brings a full
    // disk or a closed pipe into the exit code.
    return std::fflush(stdout) == 0 ? 0 : Fail(Status::kFileError, "cannot write the text");
  }
  // WriteWholeFile keeps errno from the step that failed, so the message can name the cause.
  if (!art::WriteWholeFile(path, text.data(), text.size()))
    return Fail(Status::kFileError, "cannot write " + path + ": " + std::strerror(errno));
  return 0;
}

// Settles each choice in the same order: the command line first, then the SAUCE record, then the
// default. The iCE colours were already settled in Load.
art::Look LookFor(const Options& o, const art::ArtFile& file) {
  art::Look look;
  look.ice_colours = file.ice_colours;
  look.scale = o.scale;
  const art::LetterSpacing spacing = file.sauce.Spacing();
  // Eight dots need --font 8, or no --font and a record that asks for eight. A record without a
  // wish falls through to nine.
  look.cell = o.font == 8 || (o.font == 0 && spacing == art::LetterSpacing::kEight)
                  ? pc::CellWidth::kEight
                  : pc::CellWidth::kNine;
  look.aspect = o.aspect == 1 || (o.aspect < 0 && file.sauce.Aspect() == art::AspectRatio::kLegacy);
  return look;
}

// Writes rows [y0, y1) and columns [x0, x1) of a raster as the stream's rows.
void StreamRows(art::Raster& raster, art::PngStream& png, int x0, int y0, int x1, int y1) {
  // The bounds are pixels, not cells. One buffer serves all rows, which go to the stream from top
  // to bottom.
  std::vector<uint8_t> row(static_cast<size_t>(x1 - x0) * raster.bytes_per_pixel());
  for (int y = y0; y < y1; ++y) {
    raster.Row(y, x0, x1, row.data());
    png.Row(row.data());
  }
}

// A raster that is not RGB needs the palette and one byte a pixel. The frame count is passed
// through: 0 for a plain PNG, otherwise the number to announce for the animation.
art::PngFormat FormatFor(const art::Raster& raster, int frames) {
  art::PngFormat f;
  f.width = raster.width();
  f.height = raster.height();
  if (!raster.rgb()) {
    f.palette = art::TextPalette();
    f.bits = 8;  // one byte a pixel: what every PNG reader takes
  }
  f.frames = frames;
  return f;
}

int WriteFailed(const std::string& path) {
  return Fail(Status::kFileError, "cannot write " + path);
}

// Cells of the canvas whose look blinking changes: their bounding rows and
// columns, false when there are none.
bool BlinkingCells(const art::Canvas& canvas, int rows, int* r0, int* c0, int* r1, int* c1) {
  *r0 = *c0 = 1 << 30;
  *r1 = *c1 = 0;
  // The bounds start inverted, so the first cell found sets all four. Rows count from 1, so *r1
  // still at 0 afterwards means that nothing blinks.
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= canvas.columns(); ++c) {
      const pc::Cell& cell = canvas.At(r, c);
      // Skips cells without the blink bit, and those whose foreground equals their background:
      // 0x91 is colour 1 on colour 1 and looks the same in both phases.
      if (!(cell.attr & 0x80) || (cell.attr & 15) == ((cell.attr >> 4) & 7)) continue;
      *r0 = std::min(*r0, r);
      *r1 = std::max(*r1, r);
      *c0 = std::min(*c0, c);
      *c1 = std::max(*c1, c);
    }
  return *r1 > 0;
}

// The VGA blinks at a 32nd of its 70 Hz refresh: 16 frames on, 16 off.
constexpr int kBlinkNum = 16, kBlinkDen = 70;

// Writes one image of all rows and, when --animate finds blinking cells, a second frame with their
// characters off.
int WriteStill(const Options& o, const art::ArtFile& file, const art::Canvas& canvas, int rows) {
  art::Look look = LookFor(o, file);
  art::Raster raster(canvas, 1, rows, look);
  int r0 = 0, c0 = 0, r1 = 0, c1 = 0;
  // With iCE colours bit 7 is part of the background, so nothing blinks and --animate gives an
  // animation of a single frame.
  const bool blinks =
      o.animate && !look.ice_colours && BlinkingCells(canvas, rows, &r0, &c0, &r1, &c1);
  art::PngStream png;
  const std::string& out = o.names[1];
  // 0 frames asks for a plain PNG, which is what is written without --animate. The count has to be
  // right here, since this path does not correct it later.
  if (!png.Open(out, FormatFor(raster, o.animate ? (blinks ? 2 : 1) : 0))) return WriteFailed(out);
  if (o.animate) png.BeginFrame(0, 0, raster.width(), raster.height(), kBlinkNum, kBlinkDen);
  StreamRows(raster, png, 0, 0, raster.width(), raster.height());
  // The second frame carries only the rectangle around the blinking cells, which keeps the file
  // small; the rest of the picture is the same in both phases.
  if (blinks) {
    png.EndFrame();
    look.blink_off = true;
    art::Raster off(canvas, 1, rows, look);
    int x0, y0, x1, y1;
    // Turns the inclusive cell bounds into pixels whose right and lower edges are exclusive, so
    // the differences are width and height.
    off.Span(r0, c0, r1, c1, &x0, &y0, &x1, &y1);
    png.BeginFrame(x0, y0, x1 - x0, y1 - y0, kBlinkNum, kBlinkDen);
    StreamRows(off, png, x0, y0, x1, y1);
  }
  return png.Finish() ? 0 : WriteFailed(out);
}

// A delay of `seconds` as an APNG fraction.
void Delay(double seconds, int* num, int* den) {
  // The parts of an APNG delay are 16-bit numbers. Up to 65535 ms the delay is kept in
  // milliseconds (1.5 s is 1500/1000); a longer one falls back to whole seconds (70 s is 70/1),
  // capped at 65535.
  const double ms = std::round(seconds * 1000);
  if (ms <= 65535) {
    *num = static_cast<int>(ms);
    *den = 1000;
  } else {
    *num = static_cast<int>(std::min(65535.0, std::round(seconds)));
    *den = 1;
  }
}

// The file arriving at o.bps bits a second: the screen whenever it changed.
int WritePlayback(const Options& o, const art::ArtFile& file) {
  // Bounds the frames by stretching the step between looks at the screen. A file of 240000 bytes
  // at 2400 bits a second (240 bytes) lasts 1000 s; 1000 / 3000 is longer than 1/15 s, so the
  // screen is looked at three times a second.
  constexpr int kMaxFrames = 3000;
  constexpr double kHoldLast = 3.0;
  const double bytes_per_second = o.bps / 10.0;
  const double total = static_cast<double>(file.bytes.size()) / bytes_per_second;
  const double step = std::max(1.0 / o.fps, total / kMaxFrames);

  art::Drawing drawing(file);
  art::Look look = LookFor(o, file);
  // What one frame shows: the screen, with blinking cells in their phase.
  art::Canvas shown(file.columns), next(file.columns);
  // Copies the current screen into a canvas of its own, so that two moments can be compared after
  // the drawing has moved on.
  auto take = [&](art::Canvas& into, double t) {
    // Counts the half periods since the start and hides the characters in the odd ones: at 0.3 s,
    // 0.3 * 70 / 16 is 1.3, so phase 1, off.
    const bool off = o.animate && !look.ice_colours &&
                     static_cast<long>(std::floor(t * kBlinkDen / kBlinkNum)) % 2 == 1;
    for (int r = 1; r <= art::kScreenRows; ++r)
      for (int c = 1; c <= file.columns; ++c) {
        pc::Cell cell = drawing.canvas.OnScreen(r, c);
        // In the off phase the foreground takes the background's colour and the blink bit goes:
        // 0x9E becomes 0x11. The change of phase thus shows up as a changed cell and gets a frame
        // like any other change.
        if (off && (cell.attr & 0x80))
          cell.attr = static_cast<uint8_t>((cell.attr & 0x70) | ((cell.attr >> 4) & 7));
        into.At(r, c) = cell;
      }
  };
  art::Raster raster(shown, 1, art::kScreenRows, look);
  art::PngStream png;
  const std::string& out = o.names[1];
  // The number of frames is not known yet; 1 holds the place until SetFrames.
  if (!png.Open(out, FormatFor(raster, 1))) return WriteFailed(out);

  // A frame is written once the next change shows how long it stays.
  int frames = 0;
  // The time at which the picture in shown first appeared; emit measures its delay from here.
  double since = 0;
  // The first frame covers the whole screen, as APNG requires of it; later ones just the cells
  // that changed.
  int r0 = 1, c0 = 1, r1 = art::kScreenRows, c1 = file.columns;  // what it changed
  // Writes the picture in shown, which stays until the given time. The cells under the raster have
  // been exchanged since the last frame, so Forget comes before anything is drawn.
  auto emit = [&](double until) {
    int num, den, x0, y0, x1, y1;
    Delay(until - since, &num, &den);
    raster.Forget();
    raster.Span(r0, c0, r1, c1, &x0, &y0, &x1, &y1);
    // A frame is closed when the next one begins; the last is left open for Finish, as in
    // WriteStill.
    if (frames > 0) png.EndFrame();
    png.BeginFrame(x0, y0, x1 - x0, y1 - y0, num, den);
    StreamRows(raster, png, x0, y0, x1, y1);
    ++frames;
  };
  // No byte has been fed yet, so the playback opens with the empty screen.
  take(shown, 0);
  // The loop runs on through the hold after the last byte, so that blinking goes on there too.
  const double end = total + kHoldLast;
  for (long k = 1;; ++k) {
    // The min makes the last step land exactly on end, which is what stops the loop below.
    const double t = std::min(end, k * step);
    // A byte that has partly arrived counts as whole: at 110 bits a second, 11 bytes, the first
    // look after 1/15 s already feeds one.
    const double arrived =
        std::min(static_cast<double>(file.bytes.size()), std::ceil(t * bytes_per_second));
    drawing.feeder.FeedTo(drawing.driver, static_cast<size_t>(arrived));
    take(next, t);
    int n0 = 1 << 30, m0 = 1 << 30, n1 = 0, m1 = 0;
    for (int r = 1; r <= art::kScreenRows; ++r)
      for (int c = 1; c <= file.columns; ++c)
        if (!(next.At(r, c) == shown.At(r, c))) {
          n0 = std::min(n0, r), n1 = std::max(n1, r);
          m0 = std::min(m0, c), m1 = std::max(m1, c);
        }
    // The order matters: emit must write the old picture with its old rectangle before the swap.
    // The swap exchanges the contents, so the raster made over shown then reads the new picture.
    // When nothing changed, the current frame just lasts longer.
    if (n1 > 0) {
      emit(t);
      std::swap(shown, next);
      since = t;
      r0 = n0, c0 = m0, r1 = n1, c1 = m1;
    }
    if (t >= end) break;
  }
  // Writes the picture still waiting. It stays at least 3 s, even when its change, such as a
  // blink, came close to the end.
  emit(std::max(end, since + kHoldLast));
  // Replaces the count of 1 given to Open, so it must come before Finish.
  png.SetFrames(frames);
  return png.Finish() ? 0 : WriteFailed(out);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  // A code of 0 or more ends the program, also after --help; -1 means go on.
  if (int code = Parse(argc, argv, o); code >= 0) return code;
  using M = Options::Mode;
  // Reads the bytes itself instead of calling Load, since PrepareArt refuses records of other data
  // types and widths that cannot be drawn, and this mode shows those records too. A file without a
  // record is no error.
  if (o.mode == M::kSauce) {
    std::string bytes, error;
    Status s = art::ReadArtBytes(o.names[0], bytes, &error);
    if (s != Status::kOk) return Fail(s, error);
    const art::Sauce sauce = art::TakeSauce(bytes);
    const std::string text = sauce.present ? art::DescribeSauce(sauce) : "no SAUCE record\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  art::ArtFile file;
  if (int code = Load(o, file); code >= 0) return code;
  if (o.mode == M::kText) return PrintText(file);
  // Playback feeds the file step by step into its own Drawing, so it branches off before the whole
  // file is fed below. Parse has made sure that the mode is PNG.
  if (o.bps) return WritePlayback(o, file);

  art::Drawing drawing(file);
  // The whole file goes in first, since the height and any overflow are known only afterwards.
  drawing.feeder.FeedAll(drawing.driver);
  const int rows = PictureRows(o, file, drawing.canvas);
  // PictureRows has already printed the reason.
  if (rows == 0) return static_cast<int>(Status::kBadArt);
  if (o.mode == M::kCells) return PrintCells(drawing.canvas, rows);
  if (o.mode == M::kUtf8)
    return WriteText(o.names.size() > 1 ? o.names[1] : "",
                     art::Utf8Picture(drawing.canvas, rows, file.ice_colours));
  return WriteStill(o, file, drawing.canvas, rows);
}
