// png2pcx: any PNG as the 320 x 200, 256-colour PCX that wavedemo reads
// (version 5, 8 bits, one plane, the palette after the 0Ch marker), with a
// palette made by libimagequant, optional dithering, and a report of the
// error (PSNR) and of the seams the demo's scrolling shows. `png2pcx --help`.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/vga.h"
#include "tools/converter.h"
#include "tools/image.h"
#include "wavedemo/gen/pcx_writer.h"

namespace {

// The limits and exit codes in this text repeat the code: main checks the range 2 to 256 and
// returns 4 itself, so a change there needs the same change here.
constexpr const char kHelp[] =
    "usage: png2pcx [OPTIONS] IN.png OUT.pcx\n"
    "       png2pcx --help | --version\n"
    "\n"
    "Makes the 320 x 200 picture of 256 colours that wavedemo reads as quazmor.pcx\n"
    "(PCX version 5, 8 bits, one plane, run-length coded, the 256-colour palette\n"
    "after the 0Ch marker) from a PNG of any size and colour type. A picture of\n"
    "exactly 320 x 200 is taken pixel for pixel; any other is taken as square\n"
    "pixels and fitted to the 4:3 screen, resampled in linear light. Transparent\n"
    "parts lie over black.\n"
    "\n"
    "  --colours N      the palette's size, 2-256 (default 256)\n"
    "  --dither LEVEL   0 (none) to 1 (full, the default): dithering when mapping\n"
    "  --no-dither      the same as --dither 0\n"
    "  --fit HOW        for a picture of another shape: cover (the default: fill\n"
    "                   the screen, cut the rest), contain (all of it, black bars)\n"
    "                   or stretch\n"
    "  --max-seam       exit with 4 when the picture shows a seam where it wraps\n"
    "\n"
    "It prints what it made: the PSNR of the picture as the VGA shows it (6-bit\n"
    "DAC) against the fitted PNG, and the seams by the measure the pack's own\n"
    "picture is held to: the mean colour step across each wrap edge (right column\n"
    "to left, bottom row to top) against the median step between neighbours\n"
    "inside; a wrap step above that median shows as a seam when the demo scrolls.\n"
    "\n"
    "The palette comes from libimagequant (Debian's libimagequant, GPL-3.0-or-\n"
    "later). png2pcx links it and is therefore a GPL-3 program, apart from the\n"
    "pack's programs, which are MIT and never link it.\n"
    "\n"
    "Exit codes: 0 done; 1 a file could not be read or written; 2 the command\n"
    "line is wrong; 3 the picture could not be converted; 4 (with --max-seam) a\n"
    "seam.\n";

}  // namespace

int main(int argc, char** argv) {
  art::ConverterLine line{"png2pcx", kHelp, 1.0f};
  int colours = 256;
  bool max_seam = false;
  // A code that comes back set ends the program with that code. The callback has three kinds of
  // answer: nullopt for an option it does not know, an empty string for one it has taken, and
  // other text as the complaint to report.
  if (std::optional<int> code = art::ParseConverterLine(
          argc, argv, line,
          [&](const std::string& a, const art::OptionValue& value) -> std::optional<std::string> {
            std::string v;
            if (a == "--colours") {
              char* end = nullptr;
              // The comma operator stores the number first and then tests what strtol left unread:
              // "16x" sets 16 but stops at the x, so it is refused. An empty value gives 0 and
              // fails the range test instead.
              if (!value(v) ||
                  (colours = static_cast<int>(std::strtol(v.c_str(), &end, 10)), *end) ||
                  colours < 2 || colours > 256)
                return "--colours: expected 2 to 256";
            } else if (a == "--no-dither") {
              line.dither = 0;
            } else if (a == "--max-seam") {
              max_seam = true;
            } else {
              return std::nullopt;
            }
            return "";
          }))
    return *code;
  const std::vector<std::string>& names = line.names;

  art::Converted made;
  // A nonzero code leaves here, before anything is encoded or written.
  if (int code = art::Convert(line, colours, {}, made)) return code;
  const art::Quantised& q = made.q;

  // The file's palette: 8 bits a component whose top 6 are the DAC's (the
  // loader shifts right by 2), unused entries black.
  std::vector<uint8_t> palette(256 * 3, 0);
  // dac holds three components a colour, so 256 colours fill the 768 bytes exactly, while 16
  // colours fill the first 48 and leave the rest black.
  for (size_t i = 0; i < q.dac.size(); ++i) palette[i] = pc::Dac6To8(q.dac[i]);
  // Both arguments are bare pointers without a length, which is why the palette has its full 768
  // bytes even when fewer colours are used.
  const std::vector<uint8_t> pcx = wave::gen::EncodePcx(q.pixels.data(), palette.data());

  // The output is written before the seams are measured, so exit code 4 still leaves the PCX in
  // place.
  if (int code = art::WriteOutput(line, pcx)) return code;

  // The picture is rebuilt from the final palette, so the PSNR and the seam figures include what
  // the 6-bit colours and the dithering changed.
  art::RgbImage shown;
  shown.width = art::kGfxWidth;
  shown.height = art::kGfxHeight;
  // Three times the colour number finds its red byte: 5 gives bytes 15 to 17, and 255 gives 765 to
  // 767, the last in the palette.
  for (uint8_t p : q.pixels)
    for (int c = 0; c < 3; ++c) shown.rgb.push_back(palette[p * 3u + c]);
  const art::Seams s = art::MeasureSeams(shown);
  // q.colours is the count the quantiser returned, which can be lower than the count asked for.
  std::printf("%s: 320 x 200, %d colours%s, from %s (%d x %d)\n", names[1].c_str(), q.colours,
              line.dither > 0 ? ", dithered" : "", names[0].c_str(), made.in.width, made.in.height);
  std::printf("PSNR %.2f dB (the picture as the VGA shows it, against the PNG at 320 x 200)\n",
              art::Psnr(made.fitted, shown));
  std::printf("columns: wrap step %.2f, inner steps median %.2f, max %.2f%s\n", s.column_wrap,
              s.column_median, s.column_max, s.columns_seam() ? ": shows as a seam" : ": tiles");
  std::printf("rows: wrap step %.2f, inner steps median %.2f, max %.2f%s\n", s.row_wrap,
              s.row_median, s.row_max, s.rows_seam() ? ": shows as a seam" : ": tiles");
  // The && binds before the ?:, so 4 needs both the option and a seam in at least one direction.
  // Without the option a seam is only printed.
  return max_seam && (s.columns_seam() || s.rows_seam()) ? 4 : 0;
}
