// An art file as the tools read it: the bytes (CP437 or UTF-8 text with
// ANSI escapes), its SAUCE record taken off, and what that record and the
// command line say about drawing it.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tools/canvas.h"
#include "tools/sauce.h"

namespace art {

// The largest art file the tools read.
constexpr size_t kMaxFileBytes = 16u << 20;

// Outcomes the tools report, with the exit codes their help names.
enum class Status {
  kOk = 0,
  kFileError = 1,  // cannot be read or written
  kUsage = 2,      // the command line
  kBadArt = 3,     // read, but not art that can be drawn as asked
};

enum class Encoding { kDetect, kCp437, kUtf8 };

struct ArtFile {
  std::string bytes;  // the art, without SAUCE, comments and end-of-file bytes
  Sauce sauce;
  bool utf8 = false;
  int columns = 80;  // line width
  bool ice_colours = false;
};

// Reads a regular file of at most kMaxFileBytes; on failure a one-line
// reason ("FILE: ...") in *error.
Status ReadArtBytes(const std::string& path, std::string& bytes, std::string* error);

// Writes size bytes of data as path, whole or not at all: to PATH.part,
// then renamed over it. False when a step failed (errno says why, the part
// removed).
bool WriteWholeFile(const std::string& path, const void* data, size_t size);

// Takes the SAUCE record off and settles the width (columns > 0 overrides
// the record's), the iCE colours and the encoding. A record whose width
// cannot be drawn (0, or past kMaxColumns) is bad art unless columns is
// given; so is a record of another data type than text (1) or none (0).
Status PrepareArt(std::string bytes, Encoding encoding, int columns, ArtFile& art,
                  std::string* error);

// Well-formed UTF-8 with at least one character beyond ASCII.
bool LooksLikeUtf8(std::string_view bytes);

// The art's bytes into a driver, in as many steps as wanted: UTF-8 text
// goes as the glyphs it names (ASCII as it is, so escapes and controls work
// as in a CP437 file; other characters as the CP437 byte that shows them,
// also where that byte is a control byte, '?' where there is none); a
// character is never split between steps.
class ArtFeeder {
 public:
  explicit ArtFeeder(const ArtFile& art) : art_(&art) {}
  // Everything before byte `end` of the art (or up to the end of the
  // character there), from where the last call stopped.
  template <class Driver>
  void FeedTo(Driver& driver, size_t end);
  template <class Driver>
  void FeedAll(Driver& driver) {
    FeedTo(driver, art_->bytes.size());
  }
  size_t position() const { return pos_; }
  bool done() const { return pos_ >= art_->bytes.size(); }

 private:
  const ArtFile* art_;
  size_t pos_ = 0;
};

// A canvas with its driver, set up for the art: its line width, and the
// blink attribute kept in bit 7 (iCE colours or not: what a picture shows
// of it is the drawing's choice).
struct Drawing {
  explicit Drawing(const ArtFile& art);
  Drawing(const Drawing&) = delete;
  Drawing& operator=(const Drawing&) = delete;

  Canvas canvas;
  CanvasDriver driver;
  ArtFeeder feeder;
};

// One UTF-8 character of text at `at`: its CP437 glyph and length (a
// malformed byte is '?', one byte long).
int Utf8Glyph(std::string_view text, size_t at, uint8_t* glyph);

template <class Driver>
void ArtFeeder::FeedTo(Driver& driver, size_t end) {
  const std::string& bytes = art_->bytes;
  end = std::min(end, bytes.size());
  if (pos_ >= end) return;
  if (!art_->utf8) {
    driver.Write(std::string_view(bytes).substr(pos_, end - pos_));
    pos_ = end;
    return;
  }
  // Runs of ASCII in one write; other characters one by one.
  while (pos_ < end) {
    size_t run = pos_;
    while (run < end && static_cast<uint8_t>(bytes[run]) < 0x80) ++run;
    if (run > pos_) {
      driver.Write(std::string_view(bytes).substr(pos_, run - pos_));
      pos_ = run;
      continue;
    }
    uint8_t glyph = '?';
    pos_ += static_cast<size_t>(Utf8Glyph(bytes, pos_, &glyph));
    if (glyph >= 0x20)
      driver.Write(std::string_view(reinterpret_cast<const char*>(&glyph), 1));
    else
      driver.PutGlyph(glyph);
  }
}

}  // namespace art
