// png2logo: any PNG as zenth.v, the logo logoview shows and makes flow: a
// palette of 6-bit colours laid out as the ring logoview turns (colours
// 2-254 one smooth cycle), one fixed colour for what must not move, and
// the 320 x 200 pixels; with a preview of the flow at any step. The palette
// comes from libimagequant. `png2logo --help`.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/png.h"
#include "platform/vga.h"
#include "tools/converter.h"
#include "tools/image.h"

namespace {

constexpr const char kHelp[] =
    "usage: png2logo [OPTIONS] IN.png OUT.v [--preview OUT.ppm [--pass N] [--step S] [--scale K]]\n"
    "       png2logo --help | --version\n"
    "\n"
    "Makes zenth.v for logoview from a PNG of any size: 768 bytes of palette (256\n"
    "colours of 6-bit red, green, blue) and 320 x 200 pixels. A picture of exactly\n"
    "320 x 200 is taken pixel for pixel; any other is fitted to the 4:3 screen.\n"
    "\n"
    "logoview turns colours 2-254 round by one place a pass of its loop, so the\n"
    "picture's colours are laid out on that ring as one smooth cycle: the palette\n"
    "libimagequant makes is ordered so that neighbours on the ring are as alike as\n"
    "can be (a shortest round trip through the colours, in the OKLab colour\n"
    "space), and a palette of fewer colours than the ring's 253 is filled out with\n"
    "colours between its neighbours. Colour 0 never changes and colour 255 takes\n"
    "colour 0's value after the first pass: the picture's colour nearest --fixed\n"
    "is both, so that what is drawn in it stays still while the rest flows.\n"
    "\n"
    "  --fixed RRGGBB   the colour that must not move (default 000000, black);\n"
    "                   --fixed none: every colour flows\n"
    "  --colours N      colours taken from the picture, 2-253 (default 253); fewer\n"
    "                   give a smoother flow with more colours between them\n"
    "  --dither LEVEL   0 (none, the default: a dithered picture shimmers as it\n"
    "                   flows) to 1 (full)\n"
    "  --fit HOW        cover (the default), contain or stretch\n"
    "  --preview OUT    the picture as the screen shows it after --pass N passes and\n"
    "                   --step S more steps of the loop (default 0), K times larger\n"
    "                   (pixels 1.2 times taller, as on the screen): a PPM, or a PNG\n"
    "                   when OUT ends in .png\n"
    "\n"
    "It prints the fixed colour's share of the pixels, the ring's steps between\n"
    "neighbours (OKLab distance x 100: about 1 is the least step an eye tells\n"
    "apart) and the PSNR of the picture as loaded against the fitted PNG.\n"
    "\n"
    "The palette comes from libimagequant (Debian's libimagequant, GPL-3.0-or-\n"
    "later). png2logo links it and is therefore a GPL-3 program, apart from the\n"
    "pack's programs, which are MIT and never link it.\n"
    "\n"
    "Exit codes: 0 done; 1 a file could not be read or written; 2 the command\n"
    "line is wrong; 3 the picture could not be converted.\n";

constexpr int kRing = 253;  // colours 2-254
constexpr double kPixelAspect = 1.2;

struct Lab {
  double l, a, b;
};

// Takes a DAC value of 0-63, not a byte: it is widened to 8 bits first and then put through the
// sRGB curve.
double Linear(uint8_t v6) {
  const double c = pc::Dac6To8(v6) / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The way back from linear light, rounded to the 64 levels the DAC has, so a colour made here can
// be stored in the file as it is.
uint8_t FromLinear6(double c) {
  c = std::clamp(c, 0.0, 1.0);
  const double s = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
  return static_cast<uint8_t>(std::clamp(std::lround(s * 63), 0L, 63L));
}

// A 6-bit colour in OKLab (lightness 0-1).
Lab ToLab(const uint8_t* c) {
  const double r = Linear(c[0]), g = Linear(c[1]), b = Linear(c[2]);
  // The matrix turns linear RGB into three cone-like responses, and the cube root makes equal
  // steps look about equal. The second matrix splits them into lightness and two colour axes,
  // where plain distance follows the difference seen.
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

double Distance(const Lab& x, const Lab& y) {
  return std::sqrt((x.l - y.l) * (x.l - y.l) + (x.a - y.a) * (x.a - y.a) +
                   (x.b - y.b) * (x.b - y.b));
}

using Colour = std::array<uint8_t, 3>;

// The colours in the order of a short round trip: nearest neighbour from
// the darkest, then 2-opt until no exchange of two links shortens it.
std::vector<int> RoundTrip(const std::vector<Lab>& lab) {
  const int n = static_cast<int>(lab.size());
  std::vector<int> tour;
  // Happens when every palette entry equals the fixed colour; main then seeds the ring itself.
  if (n == 0) return tour;
  std::vector<bool> used(static_cast<size_t>(n), false);
  int at = static_cast<int>(std::min_element(lab.begin(), lab.end(),
                                             [](const Lab& a, const Lab& b) { return a.l < b.l; }) -
                            lab.begin());
  for (int k = 0; k < n; ++k) {
    tour.push_back(at);
    used[static_cast<size_t>(at)] = true;
    // Stays -1 once every colour is used, which ends the walk. Of equally near colours the one
    // with the lowest index is taken.
    int next = -1;
    for (int j = 0; j < n; ++j)
      if (!used[static_cast<size_t>(j)] &&
          (next < 0 || Distance(lab[at], lab[j]) < Distance(lab[at], lab[next])))
        next = j;
    if (next < 0) break;
    at = next;
  }
  // Takes places in the tour, not colour numbers. The modulo joins the last place to the first, so
  // the closing link counts as well.
  auto d = [&](int i, int j) { return Distance(lab[tour[i % n]], lab[tour[j % n]]); };
  // Each exchange shortens the trip by more than 1e-12, so no order can come back and the loop
  // ends. The margin keeps rounding noise from passing for a gain. The result is a trip that no
  // single exchange improves, not necessarily the shortest.
  for (bool better = true; better;) {
    better = false;
    for (int i = 0; i < n - 1; ++i)
      for (int j = i + 2; j < n; ++j) {
        // These two links meet at place 0, because j + 1 wraps round to it; exchanging them would
        // change nothing.
        if (i == 0 && j == n - 1) continue;
        if (d(i, i + 1) + d(j, j + 1) > d(i, j) + d(i + 1, j + 1) + 1e-12) {
          // Turning round places i + 1 to j swaps exactly two links: with i = 0 and j = 2, the
          // order 0 1 2 3 4 becomes 0 2 1 3 4. The links inside the turned part keep their length,
          // since distance is the same both ways.
          std::reverse(tour.begin() + i + 1, tour.begin() + j + 1);
          better = true;
        }
      }
  }
  return tour;
}

// The DAC after `steps` steps of logoview's colour loop (a pass is 255).
std::vector<uint8_t> PaletteAfter(const std::vector<uint8_t>& file, long steps) {
  std::vector<uint8_t> out = file;
  // Whole passes are worked out by formula, so a million cost no more than one. After two passes
  // colour 1 holds file colour 3 and colour 253 has wrapped round to file colour 2.
  const long passes = steps / 255;
  if (passes > 0) {
    // After pass n, colour k (1-253) holds file colour 2 + ((k - 1 + n - 1) mod 253),
    // colour 254 the same as colour 1, colour 255 file colour 0.
    for (int k = 1; k <= 253; ++k)
      for (int c = 0; c < 3; ++c)
        out[k * 3u + c] = file[(2 + (k - 1 + passes - 1) % kRing) * 3 + c];
    for (int c = 0; c < 3; ++c) {
      // The copy in 254 closes the ring: in the next pass, step 253 hands it to colour 253, by
      // which time colour 1 has already been overwritten.
      out[254 * 3u + c] = out[3u + c];
      out[255 * 3u + c] = file[c];
    }
  }
  // The rest of a pass step by step, as the loop does it.
  int i = 1;
  // At most 254 steps are left, so i runs from 1 to 254 at most and colours 0 and 255 are not
  // written here. The copying is done in place and upwards, so each colour takes its neighbour's
  // value from before the pass.
  for (long s = 0; s < steps % 255; ++s, ++i)
    for (int c = 0; c < 3; ++c) out[i * 3u + c] = out[((i + 1) % 256) * 3u + c];
  return out;
}

// False with the reason in *why when the file cannot be written.
bool WritePreview(const std::string& path, const std::vector<uint8_t>& dac,
                  const std::vector<uint8_t>& pixels, int scale, std::string* why) {
  // Rows can only be repeated whole times, so the 1.2 is rounded: scale 1 gives 1, scale 3 gives
  // 4, and scale 5 gives 6, which is exact.
  const int sy = static_cast<int>(std::lround(scale * kPixelAspect));
  const int w = art::kGfxWidth * scale, h = art::kGfxHeight * sy;
  std::vector<uint8_t> rgb;
  rgb.reserve(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < art::kGfxHeight; ++y) {
    std::vector<uint8_t> line;
    for (int x = 0; x < art::kGfxWidth; ++x)
      for (int k = 0; k < scale; ++k)
        for (int c = 0; c < 3; ++c)
          line.push_back(
              pc::Dac6To8(dac[pixels[static_cast<size_t>(y) * art::kGfxWidth + x] * 3u + c]));
    for (int k = 0; k < sy; ++k) rgb.insert(rgb.end(), line.begin(), line.end());
  }
  // The ending is compared in lower case only, and a name that is just ".png" is written as a PPM.
  if (path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0) {
    const pc::HostResult<void> written = pc::WritePng(path, w, h, rgb);
    *why = written.why();
    return static_cast<bool>(written);
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  *why = std::strerror(errno);
  if (!f) return false;
  std::fprintf(f, "P6 %d %d 255\n", w, h);
  bool ok = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
  // Buffered bytes may reach the disk only at the close, so its result counts too. It stands
  // before ok in the test so that the file is closed even after a failed write.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) *why = std::strerror(errno);
  return ok;
}

long Number(const std::string& v, long low, long high, bool* ok) {
  char* end = nullptr;
  // The whole text has to be a number: "12x" leaves end at the x. One too large for long comes
  // back as the type's limit, which lies outside every range asked for here.
  const long n = std::strtol(v.c_str(), &end, 10);
  *ok = !v.empty() && !*end && n >= low && n <= high;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  art::ConverterLine line{"png2logo", kHelp, 0.0f};
  std::string preview;
  long passes = 0, steps = 0, scale = 1, colours = kRing;
  bool fixed = true;
  Colour fixed_rgb{0, 0, 0};
  if (std::optional<int> code = art::ParseConverterLine(
          argc, argv, line,
          [&](const std::string& a, const art::OptionValue& value) -> std::optional<std::string> {
            std::string v;
            bool ok = true;
            if (a == "--preview") {
              if (!value(v)) return "--preview needs a file name";
              preview = v;
            } else if (a == "--pass" || a == "--step" || a == "--scale" || a == "--colours") {
              if (!value(v)) return a + " needs a number";
              if (a == "--pass") passes = Number(v, 0, 1000000, &ok);
              if (a == "--step") steps = Number(v, 0, 1000000000, &ok);
              if (a == "--scale") scale = Number(v, 1, 8, &ok);
              if (a == "--colours") colours = Number(v, 2, kRing, &ok);
              if (!ok) return a + " " + v + ": out of range";
            } else if (a == "--fixed") {
              if (!value(v)) return "--fixed needs a colour";
              if (v == "none") {
                fixed = false;
              } else {
                char* end = nullptr;
                const unsigned long c = std::strtoul(v.c_str(), &end, 16);
                if (v.size() != 6 || *end) return "--fixed " + v + ": expected RRGGBB or none";
                fixed_rgb = {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                             static_cast<uint8_t>(c)};
              }
            } else {
              return std::nullopt;
            }
            // The empty text says the option was taken; nullopt above hands it back to be reported
            // as unknown.
            return "";
          }))
    return *code;
  const std::vector<std::string>& names = line.names;

  art::Converted made;
  std::vector<uint8_t> fixed_list;
  if (fixed) fixed_list.assign(fixed_rgb.begin(), fixed_rgb.end());
  // The fixed colour gets an entry of its own beyond the ring's, so the default asks for 253 + 1 =
  // 254 colours.
  if (int code = art::Convert(line, static_cast<int>(colours) + (fixed ? 1 : 0), fixed_list, made))
    return code;
  const art::Quantised& q = made.q;

  // The fixed colour's entries (the one asked for, and any equal to it);
  // the rest go on the ring.
  const Colour fixed6{static_cast<uint8_t>(fixed_rgb[0] >> 2),
                      static_cast<uint8_t>(fixed_rgb[1] >> 2),
                      static_cast<uint8_t>(fixed_rgb[2] >> 2)};
  // From palette entry to colour number in the file: 0 for the fixed colour, otherwise 2 plus the
  // place on the ring. The -1 marks entries not given a number yet; the tour visits each ring
  // colour once, so none is left by the time the pixels are mapped.
  std::vector<int> file_index(static_cast<size_t>(q.colours), -1);
  std::vector<Colour> ring_colours;
  std::vector<int> ring_source;  // palette entry of each ring colour
  for (int i = 0; i < q.colours; ++i) {
    const Colour c{q.dac[i * 3u], q.dac[i * 3u + 1], q.dac[i * 3u + 2]};
    // Compared in 6 bits: a palette colour that differs from the fixed one only in the low two
    // bits of its bytes looks the same on the DAC, so it stands still too.
    if (fixed && c == fixed6) {
      file_index[static_cast<size_t>(i)] = 0;
    } else {
      ring_colours.push_back(c);
      ring_source.push_back(i);
    }
  }
  std::vector<Lab> lab;
  for (const Colour& c : ring_colours) lab.push_back(ToLab(c.data()));
  const std::vector<int> tour = RoundTrip(lab);
  std::vector<Colour> ring;
  std::vector<Lab> ring_lab;
  for (size_t k = 0; k < tour.size(); ++k) {
    ring.push_back(ring_colours[static_cast<size_t>(tour[k])]);
    ring_lab.push_back(lab[static_cast<size_t>(tour[k])]);
  }
  // A picture wholly in the fixed colour leaves nothing for the ring. One seed colour gives the
  // filling loop below something to measure and copy; no pixel uses it.
  if (ring.empty()) {
    ring.push_back(fixed6);
    ring_lab.push_back(ToLab(fixed6.data()));
  }
  // Fewer colours than places: the widest step of the ring gets a colour
  // halfway (in linear light), until every place has one. Places already
  // given keep their colour numbers by moving the later ones along.
  std::vector<int> place(ring.size());
  for (size_t k = 0; k < place.size(); ++k) place[k] = static_cast<int>(k);
  while (ring.size() < static_cast<size_t>(kRing)) {
    size_t widest = 0;
    // Below any distance, so a ring whose colours are all alike still yields a place to insert at.
    double most = -1;
    for (size_t k = 0; k < ring.size(); ++k) {
      const double d = Distance(ring_lab[k], ring_lab[(k + 1) % ring.size()]);
      if (d > most) most = d, widest = k;
    }
    const Colour& x = ring[widest];
    const Colour& y = ring[(widest + 1) % ring.size()];
    // Worked out in full before the insert, which may move the storage that x and y refer to.
    Colour mid;
    for (int c = 0; c < 3; ++c)
      mid[static_cast<size_t>(c)] = FromLinear6((Linear(x[c]) + Linear(y[c])) / 2);
    ring.insert(ring.begin() + static_cast<ptrdiff_t>(widest + 1), mid);
    // Kept in step with ring, index for index: the next search for the widest step and the figures
    // printed at the end read ring_lab alone.
    ring_lab.insert(ring_lab.begin() + static_cast<ptrdiff_t>(widest + 1), ToLab(mid.data()));
    // With places 0, 1 and 2 and the widest step after place 1, the new colour takes place 2 and
    // the old 2 becomes 3. After the last place the colour goes on the end and nothing moves.
    for (int& p : place)
      if (p > static_cast<int>(widest)) ++p;
  }
  for (size_t k = 0; k < tour.size(); ++k)
    file_index[static_cast<size_t>(ring_source[static_cast<size_t>(tour[k])])] = 2 + place[k];

  // The file: colour 0 and 255 the fixed colour, 2 + q the ring's place q,
  // 1 the ring's last place (where that colour stands after every pass).
  std::vector<uint8_t> dac(768, 0);
  for (int c = 0; c < 3; ++c) {
    dac[static_cast<size_t>(c)] = fixed6[static_cast<size_t>(c)];
    dac[255 * 3u + c] = fixed6[static_cast<size_t>(c)];
    dac[3u + c] = ring[kRing - 1][static_cast<size_t>(c)];
  }
  // Fills colours 2 to 254. This needs a full ring, which the loop above ensures by running until
  // there are 253 places.
  for (int k = 0; k < kRing; ++k)
    for (int c = 0; c < 3; ++c)
      dac[(2 + k) * 3u + c] = ring[static_cast<size_t>(k)][static_cast<size_t>(c)];
  std::vector<uint8_t> pixels(q.pixels.size());
  size_t still = 0;
  for (size_t i = 0; i < pixels.size(); ++i) {
    // The quantiser's pixels are palette entry numbers; here they become the file's colour
    // numbers. Colour 1 is never among them, and pixels of value 0 are counted for the share
    // printed below.
    pixels[i] = static_cast<uint8_t>(file_index[q.pixels[i]]);
    still += pixels[i] == 0;
  }
  // Palette first, then pixels: for a full screen 768 + 64000 = 64768 bytes, handed over in one
  // piece.
  std::vector<uint8_t> data = dac;
  data.insert(data.end(), pixels.begin(), pixels.end());
  if (int code = art::WriteOutput(line, data)) return code;

  double sum = 0, most = 0;
  for (int k = 0; k < kRing; ++k) {
    // Includes the link from the last place back to the first, since the turning shows that step
    // as well; so there are 253 steps to average, not 252.
    const double d = 100 * Distance(ring_lab[static_cast<size_t>(k)],
                                    ring_lab[static_cast<size_t>((k + 1) % kRing)]);
    sum += d;
    most = std::max(most, d);
  }
  art::RgbImage shown;
  shown.width = art::kGfxWidth;
  shown.height = art::kGfxHeight;
  // Rebuilt from the file's own 6-bit palette, so the PSNR counts what the DAC's coarser levels
  // lose as well as what the smaller palette does.
  for (uint8_t p : pixels)
    for (int c = 0; c < 3; ++c) shown.rgb.push_back(pc::Dac6To8(dac[p * 3u + c]));
  std::printf("%s: 320 x 200 from %s (%d x %d), %zu colours of the picture on a ring of %d\n",
              names[1].c_str(), names[0].c_str(), made.in.width, made.in.height, tour.size(),
              kRing);
  if (fixed)
    std::printf("fixed colour %02X%02X%02X (colours 0 and 255): %.1f %% of the pixels\n",
                pc::Dac6To8(fixed6[0]), pc::Dac6To8(fixed6[1]), pc::Dac6To8(fixed6[2]),
                100.0 * static_cast<double>(still) / static_cast<double>(pixels.size()));
  std::printf("ring steps between neighbours: mean %.2f, largest %.2f (OKLab x 100)\n", sum / kRing,
              most);
  std::printf("PSNR %.2f dB (as loaded, against the PNG at 320 x 200)\n",
              art::Psnr(made.fitted, shown));

  std::string why;
  // A pass is 255 steps, so a larger --step runs on into further passes: --pass 1 --step 300 shows
  // the same as --pass 2 --step 45. The logo is already written by now, so a preview that fails
  // gives exit code 1 but leaves OUT.v in place.
  if (!preview.empty() && !WritePreview(preview, PaletteAfter(dac, passes * 255 + steps), pixels,
                                        static_cast<int>(scale), &why)) {
    std::fprintf(stderr, "png2logo: cannot write %s: %s\n", preview.c_str(), why.c_str());
    return 1;
  }
  return 0;
}
