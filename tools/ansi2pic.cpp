// ansi2pic: a ZENTHAPP screen from ANSI art as an ANSI editor saves it.
// The art goes through the pack's console driver; what that driver on DOS
// could not show is refused with the reason, the picture is held against
// what ZENTHAPP writes over that screen, and its cells are written as a
// screen source (zenthapp/screens/*.pic) that tools/ansicut.py cuts into
// the screen script. `ansi2pic --help` tells more.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/art_file.h"
#include "tools/screen_check.h"
#include "tools/screen_import.h"

#ifndef ZENTH_VERSION
// Stands in only when the build passes no ZENTH_VERSION of its own; it must be a string literal,
// since --version prints it through %s.
#define ZENTH_VERSION "0"
#endif

namespace {

using art::Status;

// The exit codes listed at the end repeat the values of art::Status and kConflicts, so a change to
// either has to be made here too.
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

// Kept apart from art::Status, whose values main also returns as exit codes; it must differ from
// those for a caller to tell conflicts from a refusal.
constexpr int kConflicts = 4;
using art::kScreenCols;
// Caps refusals and conflicts alike: with 15 of them, 12 are printed in full and one last line
// says "3 more".
constexpr int kMaxReports = 12;

// Prints the reason and hands back the exit code, so that a caller can end main with a single
// return.
int Usage(const std::string& what) {
  std::fprintf(stderr, "ansi2pic: %s (ansi2pic --help tells more)\n", what.c_str());
  return static_cast<int>(Status::kUsage);
}

}  // namespace

// Works in stages, each of which may end the run with its own exit code: command line, reading the
// art, finding which screen it is, refusals, conflicts, writing. OUT.pic is touched only in the
// last stage, so an earlier failure leaves an existing one as it was.
int main(int argc, char** argv) {
  std::vector<std::string> names;
  std::string screen;
  art::Encoding encoding = art::Encoding::kDetect;
  // -1 means the option was not given; 0 is a value the user may ask for.
  int chunks = -1;
  bool check_only = false, force = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Acted on as soon as it is reached, so a wrong option before it is still reported instead.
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
      // Takes the next argument whatever it looks like: "--chunks -1" gets as far as the range
      // check and is not reported as an unknown option.
      const std::string v = argv[++i];
      if (a == "--screen") {
        screen = v;
      } else {
        char* end = nullptr;
        const long n = std::strtol(v.c_str(), &end, 10);
        // strtol reads an empty string as 0 with nothing left over, so that is tested separately.
        // "12x" is caught by the character left at end, and a number too big for long comes back
        // as LONG_MAX, above 9999.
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
      // Of --cp437 and --utf8, the one given last holds.
      encoding = art::Encoding::kUtf8;
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" does not come here but counts as a file name.
      return Usage("unknown option " + a);
    } else {
      names.push_back(a);
    }
  }
  // --check takes the art alone; otherwise OUT.pic is needed too. names[1] therefore exists only
  // without --check.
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
  // The bytes are moved away here; from now on the art is read from file.
  s = art::PrepareArt(std::move(bytes), encoding, 0, file, &error);
  if (s != Status::kOk) return fail(s, in + ": " + error);

  // Which screen: the SAUCE comments, then the source it replaces.
  art::Directives d;
  art::SauceDirectives(file.sauce, d);
  if (!screen.empty() && !art::ReadSourceDirectives(screen, d, &error))
    return fail(Status::kFileError, error);
  // Applied last, so --chunks wins over a count from the SAUCE comments or the --screen source.
  if (chunks >= 0) d.chunks = chunks;
  if (d.name.empty())
    return fail(Status::kUsage,
                in + ": which screen is it? No \"pic name\" line in its SAUCE comments; "
                     "name the source it replaces with --screen zenthapp/screens/NAME.pic");

  art::Drawing drawing(file);
  // --force has no say here: refused art ends the run before the screen is checked or written.
  const std::vector<art::Refusal> refused = art::Refusals(file, drawing);
  if (!refused.empty()) {
    for (size_t i = 0; i < refused.size() && i < kMaxReports; ++i)
      std::fprintf(stderr, "ansi2pic: %s: row %d column %d: %s\n", in.c_str(), refused[i].row,
                   refused[i].col, refused[i].why.c_str());
    if (refused.size() > kMaxReports)
      std::fprintf(stderr, "ansi2pic: %s: %zu more\n", in.c_str(), refused.size() - kMaxReports);
    return static_cast<int>(Status::kBadArt);
  }

  // The art on ZENTHAPP's 80 columns, as the script will draw it.
  art::Canvas picture(kScreenCols);
  // Columns past the 80th are not copied, and where the drawing is narrower the remaining cells
  // stay as Canvas set them up.
  for (int r = 1; r <= pc::kTextRows; ++r)
    for (int c = 1; c <= std::min(kScreenCols, drawing.canvas.columns()); ++c)
      picture.At(r, c) = drawing.canvas.At(r, c);
  // Becomes kConflicts at most; conflicts do not end the run at once, as --force may still want
  // the file.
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
    // Only a notice: code stays 0, and the picture is still written.
    std::fprintf(stderr,
                 "ansi2pic: %s: %s is not one of ZENTHAPP's screens; nothing to check it "
                 "against\n",
                 in.c_str(), d.name.c_str());
  }
  // --check wins over --force and writes nothing. With --force alone the file is written, yet the
  // exit code remains 4.
  if (check_only || (code && !force)) return code;
  const std::string& out = names[1];
  const size_t slash = in.find_last_of('/');
  // Only the file's own name is passed on, without its directories: "art/title.ans" becomes
  // "title.ans".
  const std::string source =
      art::PictureSource(slash == std::string::npos ? in : in.substr(slash + 1), file, d, picture);
  if (!art::WriteWholeFile(out, source.data(), source.size()))
    return fail(Status::kFileError, "cannot write " + out + ": " + std::strerror(errno));
  return code;
}
