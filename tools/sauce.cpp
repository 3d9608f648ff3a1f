/*
 * Splits a SAUCE record, the description appended to art files, from the end of a file's bytes and
 * turns it into readable text. TakeSauce works backwards from the end: first the fixed-size
 * record, then the comment block before it, then the end-of-file marks, shortening the caller's
 * string at each step. The texts stay in code page 437 inside Sauce and become UTF-8 only in
 * DescribeSauce.
 */
#include "tools/sauce.h"

#include <array>
#include <cstdio>

#include "platform/cp437.h"

namespace art {
namespace {

// Each char goes through uint8_t first, since a signed char of 80h or more would spread its sign
// over the high byte. The bytes 40h 01h give 0140h, or 320. The caller makes sure that both bytes
// exist.
uint16_t Le16(std::string_view s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}

uint32_t Le32(std::string_view s, size_t at) {
  return static_cast<uint32_t>(Le16(s, at)) | static_cast<uint32_t>(Le16(s, at + 2)) << 16;
}

// A fixed-width text field: trailing blanks and NULs are padding.
std::string Field(std::string_view s, size_t at, size_t len) {
  std::string_view f = s.substr(at, len);
  while (!f.empty() && (f.back() == ' ' || f.back() == '\0')) f.remove_suffix(1);
  return std::string(f);
}

// The file types of each data type, in the record's numbering.
constexpr std::string_view kCharacter[] = {"ASCII",  "ANSi", "ANSiMation", "RIP script", "PCBoard",
                                           "Avatar", "HTML", "Source",     "TundraDraw"};
// In these tables the position is the file type, so an entry must keep its place: PNG is 10 here.
constexpr std::string_view kBitmap[] = {"GIF", "PCX", "LBM/IFF", "TGA", "FLI", "FLC", "BMP",
                                        "GL",  "DL",  "WPG",     "PNG", "JPG", "MPG", "AVI"};
constexpr std::string_view kVector[] = {"DXF", "DWG", "WPG", "3DS"};
constexpr std::string_view kAudio[] = {
    "MOD",   "669",    "STM",    "S3M",     "MTM",  "FAR", "ULT", "AMF",  "DMF",
    "OKT",   "ROL",    "CMF",    "MID",     "SADT", "VOC", "WAV", "SMP8", "SMP8S",
    "SMP16", "SMP16S", "PATCH8", "PATCH16", "XM",   "HSC", "IT"};
constexpr std::string_view kArchive[] = {"ZIP", "ARJ", "LZH", "ARC", "TAR",
                                         "ZOO", "RAR", "UC2", "PAK", "SQZ"};

// N is deduced from the table, so the range check follows when entries are added. A number outside
// it gives an empty view, which DescribeSauce prints as unknown.
template <size_t N>
std::string_view Pick(const std::string_view (&names)[N], int i) {
  return i >= 0 && static_cast<size_t>(i) < N ? names[i] : std::string_view();
}

std::string Utf8(std::string_view cp437) { return pc::Cp437ToUtf8(cp437); }

}  // namespace

LetterSpacing Sauce::Spacing() const {
  if (!IsCharacterArt()) return LetterSpacing::kNone;
  constexpr LetterSpacing kBits[] = {LetterSpacing::kNone, LetterSpacing::kEight,
                                     LetterSpacing::kNine, LetterSpacing::kInvalid};
  // Bits 1 and 2 hold the spacing. Flags of 13h give (13h >> 1) & 3 = 1, so kEight.
  return kBits[(flags >> 1) & 3];
}

AspectRatio Sauce::Aspect() const {
  if (!IsCharacterArt()) return AspectRatio::kNone;
  constexpr AspectRatio kBits[] = {AspectRatio::kNone, AspectRatio::kLegacy, AspectRatio::kSquare,
                                   AspectRatio::kInvalid};
  // Bits 3 and 4 hold the aspect. Flags of 13h give (13h >> 3) & 3 = 2, so kSquare.
  return kBits[(flags >> 3) & 3];
}

Sauce TakeSauce(std::string& bytes) {
  Sauce sauce;
  // The size is tested first because the unsigned subtraction would wrap on a shorter string.
  // Without a record, bytes stays as it was, including any 1Ah at its end.
  if (bytes.size() < kSauceSize || bytes.compare(bytes.size() - kSauceSize, 7, "SAUCE00") != 0)
    return sauce;
  // The record is copied because the next line cuts it off the string; after that, the end of
  // bytes is where a comment block would finish.
  const std::string record = bytes.substr(bytes.size() - kSauceSize);
  bytes.resize(bytes.size() - kSauceSize);
  sauce.present = true;
  sauce.title = Field(record, 7, 35);
  sauce.author = Field(record, 42, 20);
  sauce.group = Field(record, 62, 20);
  sauce.date = Field(record, 82, 8);
  sauce.file_size = Le32(record, 90);
  sauce.data_type = static_cast<uint8_t>(record[94]);
  sauce.file_type = static_cast<uint8_t>(record[95]);
  for (int i = 0; i < 4; ++i) sauce.tinfo[i] = Le16(record, 96 + 2 * static_cast<size_t>(i));
  sauce.comment_count = static_cast<uint8_t>(record[104]);
  sauce.flags = static_cast<uint8_t>(record[105]);
  // The font name ends at its first NUL, whatever follows it, where Field would keep bytes after
  // an inner NUL. Without a NUL, all 22 bytes are the name.
  const std::string_view font(record.data() + 106, 22);
  sauce.font = std::string(font.substr(0, font.find('\0')));

  // The 5 is the length of the COMNT marker before the comment lines. The announced count alone
  // places the block, so with a wrong count the marker is not found there and the bytes stay in
  // the string.
  const size_t block = 5 + kSauceCommentSize * static_cast<size_t>(sauce.comment_count);
  if (sauce.comment_count > 0 && bytes.size() >= block &&
      bytes.compare(bytes.size() - block, 5, "COMNT") == 0) {
    sauce.comments_found = true;
    for (int i = 0; i < sauce.comment_count; ++i)
      sauce.comments.push_back(
          Field(bytes, bytes.size() - block + 5 + kSauceCommentSize * static_cast<size_t>(i),
                kSauceCommentSize));
    // The block is cut only after its lines have been copied out. The 1Ah marks before it are then
    // at the end, where the next loop drops them.
    bytes.resize(bytes.size() - block);
  }
  while (!bytes.empty() && bytes.back() == '\x1A') bytes.pop_back();
  return sauce;
}

// Types 0, 5, 6 and 8 have one name whatever the file type. The views point to string literals, so
// they stay valid after the call.
std::string_view SauceTypeName(int data_type, int file_type) {
  switch (data_type) {
    case 0: return "none";
    case 1: return Pick(kCharacter, file_type);
    case 2: return Pick(kBitmap, file_type);
    case 3: return Pick(kVector, file_type);
    case 4: return Pick(kAudio, file_type);
    case 5: return "BinaryText";
    case 6: return "XBin";
    case 7: return Pick(kArchive, file_type);
    case 8: return "Executable";
    default: return "";
  }
}

std::string DescribeSauce(const Sauce& s) {
  std::string out;
  // Names are padded to 10 characters so that the values line up; head would cut a name longer
  // than 15.
  auto line = [&out](std::string_view name, const std::string& value) {
    char head[16];
    std::snprintf(head, sizeof head, "%-10s", std::string(name).c_str());
    out += head;
    out += value;
    out += '\n';
  };
  line("title", Utf8(s.title));
  line("author", Utf8(s.author));
  line("group", Utf8(s.group));
  std::string date = s.date;
  // Only eight digits are split, so 19950314 prints as 1995-03-14; other text is shown as it
  // stands.
  if (date.size() == 8 && date.find_first_not_of("0123456789") == std::string::npos)
    date = date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2);
  line("date", Utf8(date));
  line("size", std::to_string(s.file_size) + " bytes");
  std::string_view type = SauceTypeName(s.data_type, s.file_type);
  line("type", (type.empty() ? std::string("unknown") : std::string(type)) + " (data type " +
                   std::to_string(s.data_type) + ", file type " + std::to_string(s.file_type) +
                   ")");
  if (s.IsCharacterArt()) {
    line("width", std::to_string(s.tinfo[0]) + " columns");
    line("lines", std::to_string(s.tinfo[1]));
    std::string flags = s.IceColours() ? "iCE colours" : "blink";
    // Both tables are indexed by the enumerator's value, so their order must follow LetterSpacing
    // and AspectRatio.
    constexpr const char* kSpacing[] = {"no letter spacing", "8-dot letters", "9-dot letters",
                                        "letter spacing invalid"};
    constexpr const char* kAspect[] = {"no aspect ratio", "legacy aspect (stretched)",
                                       "square pixels", "aspect ratio invalid"};
    flags += std::string(", ") + kSpacing[static_cast<int>(s.Spacing())];
    flags += std::string(", ") + kAspect[static_cast<int>(s.Aspect())];
    line("flags", flags);
    line("font", s.font.empty() ? "(none given)" : Utf8(s.font));
  } else {
    // For other data types the four numbers are printed raw, without a meaning given to them.
    char info[64];
    std::snprintf(info, sizeof info, "%u %u %u %u, flags %02Xh", s.tinfo[0], s.tinfo[1], s.tinfo[2],
                  s.tinfo[3], s.flags);
    line("info", info);
  }
  // A count with no block behind it is reported as such, so that it is not mistaken for a file
  // with no comments.
  if (s.comment_count > 0 && !s.comments_found) {
    line("comments", std::to_string(s.comment_count) + " announced, no COMNT block found");
  } else {
    line("comments", std::to_string(s.comments.size()));
    for (const std::string& c : s.comments) out += "  " + Utf8(c) + "\n";
  }
  return out;
}

}  // namespace art
