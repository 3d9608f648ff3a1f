/*
 * Brings an art file from disk to a canvas. ReadArtBytes loads it within the size limit,
 * PrepareArt takes the SAUCE record off and settles width, colours and encoding, and a Drawing
 * joins canvas, driver and feeder for the result. Failures come back as a Status with a reason for
 * the caller to print. WriteWholeFile is the way out, for finished output.
 */
#include "tools/art_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/cp437.h"

namespace art {

// The data goes to a file beside the target, so an existing file at path stays whole until the
// rename replaces it.
bool WriteWholeFile(const std::string& path, const void* data, size_t size) {
  const std::string part = path + ".part";
  FILE* f = std::fopen(part.c_str(), "wb");
  bool ok = f && std::fwrite(data, 1, size, f) == size;
  // Closing flushes the last bytes and can fail as a write does. It stands before ok in the
  // condition so that the file is closed after a failed write too.
  if (f) ok = std::fclose(f) == 0 && ok;
  if (ok) ok = std::rename(part.c_str(), path.c_str()) == 0;
  if (!ok) {
    // remove can change errno, which the caller wants for its message.
    const int saved = errno;
    std::remove(part.c_str());
    errno = saved;
  }
  return ok;
}

Status ReadArtBytes(const std::string& path, std::string& bytes, std::string* error) {
  auto fail = [&](Status status, const std::string& why) {
    if (error) *error = path + ": " + why;
    return status;
  };
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail(Status::kFileError, std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return fail(Status::kFileError, std::strerror(EISDIR));
  // A FIFO or a device could keep the tool waiting or never end.
  if (!S_ISREG(st.st_mode)) return fail(Status::kFileError, "not a regular file");
  // Refuses a large file by its size before any of it is read.
  if (static_cast<uint64_t>(st.st_size) > kMaxFileBytes)
    return fail(Status::kBadArt, "the file is " + std::to_string(st.st_size) +
                                     " bytes; art files of at most " +
                                     std::to_string(kMaxFileBytes) + " bytes (16 MiB) are read");
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return fail(Status::kFileError, std::strerror(errno));
  bytes.clear();
  char buf[65536];
  size_t n = 0;
  // Never more than the limit, whatever the file grew to since the stat.
  while (bytes.size() <= kMaxFileBytes && (n = std::fread(buf, 1, sizeof buf, f)) > 0)
    bytes.append(buf, n);
  // Both are taken before fclose, which may change errno.
  const bool failed = std::ferror(f);
  const int saved = errno;
  std::fclose(f);
  if (failed) return fail(Status::kFileError, std::strerror(saved));
  if (bytes.size() > kMaxFileBytes)
    return fail(Status::kBadArt,
                "the file grew past " + std::to_string(kMaxFileBytes) + " bytes while it was read");
  return Status::kOk;
}

// Plain ASCII gives false, which does no harm as it reads the same in both encodings. One
// malformed sequence is enough to make the file CP437.
bool LooksLikeUtf8(std::string_view bytes) {
  bool beyond_ascii = false;
  while (!bytes.empty()) {
    if (static_cast<uint8_t>(bytes[0]) < 0x80) {
      bytes.remove_prefix(1);
      continue;
    }
    char32_t ch = 0;
    const int n = pc::DecodeUtf8(bytes, &ch);
    if (n == 0) return false;
    beyond_ascii = true;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return beyond_ascii;
}

int Utf8Glyph(std::string_view text, size_t at, uint8_t* glyph) {
  char32_t ch = 0;
  const int n = pc::DecodeUtf8(text.substr(at), &ch);
  if (n == 0) {
    *glyph = '?';
    // The length is at least 1 even for a bad byte, so ArtFeeder::FeedTo moves forward on any
    // input.
    return 1;
  }
  *glyph = n == 1 ? static_cast<uint8_t>(ch) : pc::UnicodeToCp437(ch).value_or('?');
  return n;
}

Status PrepareArt(std::string bytes, Encoding encoding, int columns, ArtFile& art,
                  std::string* error) {
  art = ArtFile{};
  // Must come before the encoding test below: bytes of the record are not art and could sway it.
  art.sauce = TakeSauce(bytes);
  art.bytes = std::move(bytes);
  // A record that says the file is no text at all (a bitmap, sound, binary
  // text, an archive): drawn as ANSI it would be noise.
  if (art.sauce.present && art.sauce.data_type > 1) {
    if (error) {
      const std::string_view type = SauceTypeName(art.sauce.data_type, art.sauce.file_type);
      *error = "its SAUCE record says it is " +
               (type.empty() ? std::string("no text") : std::string(type)) + " (data type " +
               std::to_string(art.sauce.data_type) + "), not ANSI art or text";
    }
    return Status::kBadArt;
  }
  // A given width skips the check of the record's, so --columns can draw a file whose record says
  // 0. With neither, the 80 of ArtFile stays.
  if (columns > 0) {
    art.columns = columns;
  } else if (art.sauce.IsCharacterArt()) {
    const int width = art.sauce.Width();
    if (width < 1 || width > kMaxColumns) {
      if (error)
        *error = "the SAUCE record gives a width of " + std::to_string(width) + " columns; 1 to " +
                 std::to_string(kMaxColumns) + " can be drawn (--columns N sets the width)";
      return Status::kBadArt;
    }
    art.columns = width;
  }
  art.ice_colours = art.sauce.IceColours();
  art.utf8 =
      encoding == Encoding::kUtf8 || (encoding == Encoding::kDetect && LooksLikeUtf8(art.bytes));
  return Status::kOk;
}

Drawing::Drawing(const ArtFile& art)
    : canvas(art.columns), driver(CanvasGrid{&canvas}), feeder(art) {
  // The width is read back from the canvas, which clamps it, so both agree.
  driver.SetColumns(canvas.columns());
  driver.SetIceColours(true);
}

}  // namespace art
