// ansirender: shows what the DOS ANSI console driver makes of a file of ANSI
// art, on a fresh 80 x 25 screen.
//
//   ansirender [ENCODING] FILE OUT.png   the screen as a PNG, 720 x 400, with the VGA font
//   ansirender [ENCODING] --text FILE    the screen as text on standard output:
//                               25 rows of 80 characters (UTF-8),
//                               25 rows of 80 colour pairs: per cell the
//                                 foreground (hex digit 0-F) and background
//                                 (0-7; 0-F with iCE colours),
//                               "cursor ROW COL" (1-based, where the driver left it)
//
// ENCODING is --cp437 or --utf8; without it a file that is well-formed UTF-8
// with characters beyond ASCII is read as UTF-8, any other as code page 437.
// UTF-8 characters become the code page 437 bytes that show them (a
// character it lacks shows as '?', and so does a malformed byte of a file
// read as UTF-8 on request).
//
// A SAUCE record at the end of the file, its comment block and the
// end-of-file byte (1Ah) before them are not art. For character art the
// record's width (TInfo1) is the line width, and its iCE colours flag
// makes the blink attribute a bright background.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ansi_driver.h"
#include "platform/cp437.h"
#include "platform/png.h"
#include "platform/render.h"
#include "platform/text_screen.h"

namespace {

enum class Encoding { kDetect, kCp437, kUtf8 };

int Usage() {
  std::fprintf(stderr,
               "usage: ansirender [--cp437 | --utf8] FILE OUT.png\n"
               "       ansirender [--cp437 | --utf8] --text FILE\n");
  return 2;
}

// What a SAUCE record says about the art before it.
struct Sauce {
  int width = 0;  // 0: not given
  bool ice_colours = false;
};

uint16_t Le16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}

// Takes the SAUCE record (128 bytes, "SAUCE00" first), the comment block
// before it ("COMNT" and 64 bytes a line) and the end-of-file bytes off the
// end of bytes; returns what the record says.
Sauce TakeSauce(std::string& bytes) {
  constexpr size_t kRecord = 128;
  Sauce sauce;
  if (bytes.size() < kRecord || bytes.compare(bytes.size() - kRecord, 7, "SAUCE00") != 0)
    return sauce;
  const std::string record = bytes.substr(bytes.size() - kRecord);
  bytes.resize(bytes.size() - kRecord);
  const size_t comment_block = 5 + 64 * static_cast<size_t>(static_cast<uint8_t>(record[104]));
  if (record[104] != 0 && bytes.size() >= comment_block &&
      bytes.compare(bytes.size() - comment_block, 5, "COMNT") == 0)
    bytes.resize(bytes.size() - comment_block);
  while (!bytes.empty() && bytes.back() == '\x1A') bytes.pop_back();
  // Data type 1 is character art; file types 0-2 plain text, ANSI, and
  // ANSI animation, which give the width in TInfo1 and flags in TFlags.
  const int data_type = static_cast<uint8_t>(record[94]);
  const int file_type = static_cast<uint8_t>(record[95]);
  if (data_type == 1 && file_type <= 2) {
    sauce.width = Le16(record, 96);
    sauce.ice_colours = record[105] & 1;
  }
  return sauce;
}

// Well-formed UTF-8 with at least one character beyond ASCII.
bool LooksLikeUtf8(const std::string& bytes) {
  bool beyond_ascii = false;
  std::string_view rest = bytes;
  while (!rest.empty()) {
    char32_t ch = 0;
    const int n = pc::DecodeUtf8(rest, &ch);
    if (n == 0) return false;
    beyond_ascii |= n > 1;
    rest.remove_prefix(static_cast<size_t>(n));
  }
  return beyond_ascii;
}

// ASCII goes to the driver as it is (escape sequences and controls work as
// in a CP437 file); other characters as the glyph byte that shows them, even
// where that byte is a control byte, since the text names the glyph.
void WriteUtf8(pc::AnsiDriver& driver, const std::string& bytes) {
  std::string run;
  std::string_view rest = bytes;
  while (!rest.empty()) {
    char32_t ch = 0;
    int n = pc::DecodeUtf8(rest, &ch);
    if (n == 0) {
      n = 1;
      ch = U'?';
    }
    rest.remove_prefix(static_cast<size_t>(n));
    if (n == 1) {
      run += static_cast<char>(ch);
      continue;
    }
    const uint8_t glyph = pc::UnicodeToCp437(ch).value_or('?');
    if (glyph >= 0x20) {
      run += static_cast<char>(glyph);
      continue;
    }
    driver.Write(run);
    run.clear();
    driver.PutGlyph(glyph);
  }
  driver.Write(run);
}

// The whole file; false (with the reason on standard error) when it cannot
// be read, a directory among others.
bool ReadFile(const char* path, std::string& bytes) {
  FILE* f = std::fopen(path, "rb");
  if (f) {
    char buf[65536];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    const bool failed = std::ferror(f);
    const int error = errno;
    std::fclose(f);
    if (!failed) return true;
    errno = error;
  }
  std::fprintf(stderr, "ansirender: cannot read %s: %s\n", path, std::strerror(errno));
  return false;
}

bool Load(const char* path, Encoding encoding, pc::TextScreen& screen, bool& ice_colours) {
  std::string bytes;
  if (!ReadFile(path, bytes)) return false;
  const Sauce sauce = TakeSauce(bytes);
  pc::AnsiDriver driver(screen);
  if (sauce.width > 0) driver.SetColumns(sauce.width);
  driver.SetIceColours(sauce.ice_colours);
  ice_colours = sauce.ice_colours;
  if (encoding == Encoding::kUtf8 || (encoding == Encoding::kDetect && LooksLikeUtf8(bytes)))
    WriteUtf8(driver, bytes);
  else
    driver.Write(bytes);
  return true;
}

void PrintText(const pc::TextScreen& screen, bool ice_colours) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (int r = 1; r <= pc::kTextRows; ++r) out += screen.RowText(r) + "\n";
  for (int r = 1; r <= pc::kTextRows; ++r) {
    for (int c = 1; c <= pc::kTextCols; ++c) {
      const uint8_t a = screen.At(r, c).attr;
      out += kHex[pc::AttrFg(a)];
      out += kHex[ice_colours ? a >> 4 : pc::AttrBg(a)];
    }
    out += "\n";
  }
  out += "cursor " + std::to_string(screen.cursor.row) + " " + std::to_string(screen.cursor.col) +
         "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
}

}  // namespace

int main(int argc, char** argv) {
  Encoding encoding = Encoding::kDetect;
  bool text = false;
  std::vector<const char*> names;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--text") == 0)
      text = true;
    else if (std::strcmp(argv[i], "--cp437") == 0)
      encoding = Encoding::kCp437;
    else if (std::strcmp(argv[i], "--utf8") == 0)
      encoding = Encoding::kUtf8;
    else if (argv[i][0] == '-' && argv[i][1] != '\0')
      return Usage();
    else
      names.push_back(argv[i]);
  }
  if (names.size() != (text ? 1u : 2u)) return Usage();
  pc::TextScreen screen;
  bool ice_colours = false;
  if (!Load(names[0], encoding, screen, ice_colours)) return 1;
  if (text) {
    PrintText(screen, ice_colours);
    return 0;
  }
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  const auto blink = ice_colours ? pc::BlinkBit::kBrightBackground : pc::BlinkBit::kIgnored;
  pc::RenderTextScreen(screen, rgb, w, h, pc::CellWidth::kNine, blink);
  if (!pc::WritePng(names[1], w, h, rgb)) {
    std::fprintf(stderr, "ansirender: cannot write %s\n", names[1]);
    return 1;
  }
  return 0;
}
