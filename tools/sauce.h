// SAUCE, the record that ANSI editors put at the end of an art file: 128
// bytes starting "SAUCE00" (title, author, group, date, what the file holds
// and how to show it), optionally after a block of 64-byte comment lines
// starting "COMNT", and an end-of-file byte (1Ah) before both.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace art {

constexpr size_t kSauceSize = 128;
constexpr size_t kSauceCommentSize = 64;
constexpr int kSauceMaxComments = 255;

// Letter spacing (TFlags bits 1-2) and aspect ratio (bits 3-4).
enum class LetterSpacing { kNone, kEight, kNine, kInvalid };
enum class AspectRatio { kNone, kLegacy, kSquare, kInvalid };

struct Sauce {
  bool present = false;
  std::string title, author, group;  // CP437, trailing blanks and NULs cut
  std::string date;                  // CCYYMMDD as written
  uint32_t file_size = 0;
  uint8_t data_type = 0, file_type = 0;
  uint16_t tinfo[4] = {0, 0, 0, 0};
  uint8_t flags = 0;
  std::string font;  // TInfoS, up to the first NUL
  std::vector<std::string> comments;
  // The comment count the record gives, and whether a "COMNT" block with
  // that many lines stood before it.
  int comment_count = 0;
  bool comments_found = false;

  // Character art whose TInfo1 is the line width and TFlags its flags:
  // data type 1 (character), file types 0-2 (ASCII, ANSi, ANSiMation).
  bool IsCharacterArt() const { return present && data_type == 1 && file_type <= 2; }
  int Width() const { return IsCharacterArt() ? tinfo[0] : 0; }
  int Lines() const { return IsCharacterArt() ? tinfo[1] : 0; }
  bool IceColours() const { return IsCharacterArt() && (flags & 1); }
  LetterSpacing Spacing() const;
  AspectRatio Aspect() const;
};

// Takes the SAUCE record, its comment block and the end-of-file bytes
// before them off the end of bytes, and returns what the record says
// (present = false, bytes unchanged, when there is none).
Sauce TakeSauce(std::string& bytes);

// The record as text, one field a line, for people to read.
std::string DescribeSauce(const Sauce& sauce);

// The name of a data type and file type ("ANSi", "XBin", "PNG" ...), or "".
std::string_view SauceTypeName(int data_type, int file_type);

}  // namespace art
