// The art tools on any file: its SAUCE record taken off, the art drawn on
// the canvas in one piece and in pieces (as the modem playback feeds it),
// the canvas's screen against the text screen's, the UTF-8 text of the
// picture read back to the same cells, rows of its picture, and the
// import as a ZENTHAPP screen (refusals, checks, the source written).
//
// Input: byte 0 chooses the line width, the encoding and how the pieces
// are cut; the rest is the file.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tools/art_file.h"
#include "tools/picture.h"
#include "tools/screen_check.h"
#include "tools/screen_import.h"
#include "tools/utf8_out.h"

namespace {

bool SameCell(const pc::Cell& a, const pc::Cell& b) {
  // NUL shows as a blank and goes out as one.
  auto ch = [](uint8_t c) { return c == 0 ? uint8_t{' '} : c; };
  return ch(a.ch) == ch(b.ch) && a.attr == b.attr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  constexpr int kWidths[] = {0, 80, 40, 100, 1};
  const int columns = kWidths[mode % 5];
  const art::Encoding encoding =
      (mode >> 3) % 3 == 0 ? art::Encoding::kDetect
                           : ((mode >> 3) % 3 == 1 ? art::Encoding::kCp437 : art::Encoding::kUtf8);

  art::ArtFile file;
  if (art::PrepareArt(bytes, encoding, columns, file, nullptr) != art::Status::kOk) {
    // Only a record of no text, or a SAUCE width the driver cannot take, is refused.
    FUZZ_CHECK(file.sauce.present);
    FUZZ_CHECK(file.sauce.data_type > 1 ||
               (columns == 0 && file.sauce.IsCharacterArt() &&
                (file.sauce.Width() < 1 || file.sauce.Width() > art::kMaxColumns)));
    return 0;
  }
  FUZZ_CHECK(file.columns >= 1 && file.columns <= art::kMaxColumns);
  FUZZ_CHECK(file.bytes.size() <= bytes.size());

  // In one piece, and in pieces: the same picture.
  art::Drawing whole(file), pieces(file);
  whole.feeder.FeedAll(whole.driver);
  const size_t step = 1 + (mode >> 5) * 7;
  for (size_t at = 0; !pieces.feeder.done(); at += step) pieces.feeder.FeedTo(pieces.driver, at);
  FUZZ_CHECK(whole.canvas.rows() == pieces.canvas.rows());
  for (int r = 1; r <= whole.canvas.rows(); ++r)
    for (int c = 1; c <= whole.canvas.columns(); ++c)
      FUZZ_CHECK(whole.canvas.At(r, c) == pieces.canvas.At(r, c));
  FUZZ_CHECK(whole.canvas.cursor_row >= 1 && whole.canvas.cursor_row <= art::kScreenRows);
  FUZZ_CHECK(whole.canvas.cursor_col >= 1 && whole.canvas.cursor_col <= file.columns);

  // The canvas's screen is the text screen's.
  pc::TextScreen screen;
  pc::AnsiDriver text(screen);
  text.SetColumns(file.columns);
  text.SetIceColours(true);
  art::ArtFeeder feeder(file);
  feeder.FeedAll(text);
  FUZZ_CHECK(screen.cursor.row == whole.canvas.cursor_row);
  for (int r = 1; r <= art::kScreenRows; ++r)
    for (int c = 1; c <= std::min(pc::kTextCols, file.columns); ++c)
      FUZZ_CHECK(screen.At(r, c) == whole.canvas.OnScreen(r, c));

  // The UTF-8 text reads back to the same cells.
  const int rows = whole.canvas.PictureRows(file.ice_colours);
  FUZZ_CHECK(rows >= art::kScreenRows && rows <= whole.canvas.rows());
  if (!whole.canvas.overflowed()) {
    art::ArtFile back;
    FUZZ_CHECK(art::PrepareArt(art::Utf8Picture(whole.canvas, rows, file.ice_colours),
                               art::Encoding::kUtf8, std::max(file.columns, pc::kTextCols), back,
                               nullptr) == art::Status::kOk);
    FUZZ_CHECK(!back.sauce.present);
    art::Drawing again(back);
    again.feeder.FeedAll(again.driver);
    FUZZ_CHECK(again.canvas.rows() >= rows);
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= file.columns; ++c)
        FUZZ_CHECK(SameCell(whole.canvas.At(r, c), again.canvas.At(r, c)));
  }

  // Some rows of its picture, in a look the byte picks.
  art::Look look;
  look.cell = mode & 1 ? pc::CellWidth::kEight : pc::CellWidth::kNine;
  look.ice_colours = file.ice_colours;
  look.blink_off = mode & 2;
  look.scale = 1 + (mode >> 6);
  look.aspect = mode & 4;
  art::Raster raster(whole.canvas, 1, rows, look);
  std::vector<uint8_t> row(static_cast<size_t>(raster.width()) * raster.bytes_per_pixel());
  for (int y : {0, raster.height() / 2, raster.height() - 1}) {
    raster.Row(y, 0, raster.width(), row.data());
    if (!raster.rgb())
      for (uint8_t v : row) FUZZ_CHECK(v < 16);
  }

  // As a ZENTHAPP screen: refused with reasons, or checked and written.
  art::Drawing import(file);
  const auto refused = art::Refusals(file, import);
  for (const art::Refusal& r : refused) FUZZ_CHECK(r.row >= 1 && r.col >= 1 && !r.why.empty());
  if (refused.empty()) {
    FUZZ_CHECK(file.columns <= art::kScreenCols);
    art::Canvas picture(art::kScreenCols);
    for (int r = 1; r <= art::kScreenRows; ++r)
      for (int c = 1; c <= file.columns; ++c) picture.At(r, c) = import.canvas.At(r, c);
    static const char* const kNames[] = {"kTitle",      "kMenu",        "kInfo",
                                         "kArtistPage", "kCourierPage", "FreeTextPage"};
    for (const art::Conflict& c : art::CheckScreen(kNames[mode % 6], mode % 3, picture))
      FUZZ_CHECK(c.row >= 1 && c.row <= art::kScreenRows && c.col >= 1 && !c.what.empty());
    art::Directives d;
    d.name = kNames[mode % 6];
    const std::string source = art::PictureSource("fuzz.ans", file, d, picture);
    // Only glyph, colour and background letters the cutter takes.
    size_t at = 0;
    while ((at = source.find("\nb:", at)) != std::string::npos) {
      for (at += 3; at < source.size() && source[at] != '\n'; ++at)
        FUZZ_CHECK(std::string_view("kbgcrmyw.").find(source[at]) != std::string_view::npos);
    }
  }
  return 0;
}
