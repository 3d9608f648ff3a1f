/*
 * Rows of pixels are packed, deflated and cut into PNG chunks as they arrive, so only one row and
 * a limited stretch of compressed data are held. A still picture needs Open, its rows, then
 * Finish; an animation puts BeginFrame and EndFrame around each frame's rows. Each frame has its
 * own zlib stream, while the sequence number runs on through the whole file. Write failures gather
 * in ok_, which Finish reads to decide between renaming and removing the .part file.
 */
#include "tools/png_stream.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace art {
namespace {

void Be32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// Only the low 16 bits are kept, so callers must pass values below 65536.
void Be16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// This is both the size of deflate's output buffer and the most compressed data in a chunk; an
// fdAT chunk adds its 4-byte sequence number to that.
constexpr size_t kDataChunk = 1 << 16;

}  // namespace

// Finish clears file_, so a file still open here was never finished and its .part is deleted. The
// error_code overload keeps remove from throwing in a destructor.
PngStream::~PngStream() {
  if (zs_open_) deflateEnd(&zs_);
  if (file_) {
    std::fclose(file_);
    std::error_code ec;
    std::filesystem::remove(part_, ec);
  }
}

// The length counts the data alone, while the CRC covers type and data. Once ok_ is false, the &&
// chain skips further writes.
void PngStream::Chunk(const char type[4], const uint8_t* data, size_t size) {
  if (!file_) return;
  std::vector<uint8_t> head;
  Be32(head, static_cast<uint32_t>(size));
  head.insert(head.end(), type, type + 4);
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
  // With a null buffer crc32 returns its starting value, which would lose the type's CRC for the
  // empty IEND chunk.
  if (size) crc = crc32(crc, data, static_cast<uInt>(size));
  std::vector<uint8_t> tail;
  Be32(tail, static_cast<uint32_t>(crc));
  ok_ = ok_ && std::fwrite(head.data(), 1, head.size(), file_) == head.size() &&
        (size == 0 || std::fwrite(data, 1, size, file_) == size) &&
        std::fwrite(tail.data(), 1, tail.size(), file_) == tail.size();
}

bool PngStream::Open(const std::string& path, const PngFormat& format) {
  format_ = format;
  path_ = path;
  part_ = path + ".part";
  file_ = std::fopen(part_.c_str(), "wb");
  if (!file_) return false;
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  ok_ = std::fwrite(kSignature, 1, 8, file_) == 8;
  const bool indexed = !format.palette.empty();
  std::vector<uint8_t> ihdr;
  Be32(ihdr, static_cast<uint32_t>(format.width));
  Be32(ihdr, static_cast<uint32_t>(format.height));
  ihdr.push_back(static_cast<uint8_t>(indexed ? format.bits : 8));
  ihdr.push_back(indexed ? 3 : 2);  // colour type: palette, or RGB
  ihdr.push_back(0);
  ihdr.push_back(0);
  ihdr.push_back(0);
  Chunk("IHDR", ihdr.data(), ihdr.size());
  if (format.frames > 0) {
    // Finish writes acTL again at this offset, so a count set later by SetFrames reaches the file
    // only if Open was given a nonzero one.
    actl_at_ = std::ftell(file_);
    WriteActl();
  }
  if (indexed) Chunk("PLTE", format.palette.data(), format.palette.size());
  frame_width_ = format.width;
  if (format.frames == 0) StartData();
  return ok_;
}

void PngStream::WriteActl() {
  std::vector<uint8_t> actl;
  Be32(actl, static_cast<uint32_t>(format_.frames));
  Be32(actl, static_cast<uint32_t>(format_.plays));
  Chunk("acTL", actl.data(), actl.size());
}

void PngStream::StartData() {
  zs_ = z_stream{};
  deflateInit(&zs_, format_.level);
  zs_open_ = true;
  const bool indexed = !format_.palette.empty();
  // Bits are rounded up to whole bytes: 5 pixels of 4 bits give (20 + 7) / 8 = 3.
  const size_t row_bytes =
      indexed ? (static_cast<size_t>(frame_width_) * format_.bits + 7) / 8 : frame_width_ * 3u;
  row_.assign(row_bytes + 1, 0);  // filter byte 0 (none), then the row
  out_.clear();
}

void PngStream::BeginFrame(int x, int y, int width, int height, int delay_num, int delay_den) {
  std::vector<uint8_t> fctl;
  // fcTL and fdAT share one counter: the first frame's fcTL is 0 and its IDAT has no number, so
  // the second frame's fcTL is 1 and its first fdAT 2.
  Be32(fctl, sequence_++);
  Be32(fctl, static_cast<uint32_t>(width));
  Be32(fctl, static_cast<uint32_t>(height));
  Be32(fctl, static_cast<uint32_t>(x));
  Be32(fctl, static_cast<uint32_t>(y));
  Be16(fctl, static_cast<uint32_t>(delay_num));
  Be16(fctl, static_cast<uint32_t>(delay_den));
  fctl.push_back(0);  // dispose: none (the next frame draws over this one)
  fctl.push_back(0);  // blend: the rectangle replaces what was there
  Chunk("fcTL", fctl.data(), fctl.size());
  // StartData sizes the row from frame_width_, so this comes first. It also resets the stream, so
  // the previous frame must have been ended.
  frame_width_ = width;
  StartData();
}

void PngStream::Row(const uint8_t* pixels) {
  if (!zs_open_) return;
  const bool indexed = !format_.palette.empty();
  uint8_t* dst = row_.data() + 1;
  if (!indexed || format_.bits == 8) {
    std::memcpy(dst, pixels, row_.size() - 1);
  } else {
    // The pixels are ORed in, so the last row's bits must go first. The leftmost pixel takes the
    // high bits: at 4 bits, 3 and 10 make 3Ah. A number too big for its bits would spill into its
    // neighbour.
    std::memset(dst, 0, row_.size() - 1);
    const int bits = format_.bits, per_byte = 8 / bits;
    for (int i = 0; i < frame_width_; ++i)
      dst[i / per_byte] |= static_cast<uint8_t>(pixels[i] << (8 - bits - (i % per_byte) * bits));
  }
  zs_.next_in = row_.data();
  zs_.avail_in = static_cast<uInt>(row_.size());
  Flush(false);
}

void PngStream::Flush(bool last) {
  uint8_t buf[kDataChunk];
  int rc = Z_OK;
  do {
    zs_.next_out = buf;
    zs_.avail_out = sizeof buf;
    rc = deflate(&zs_, last ? Z_FINISH : Z_NO_FLUSH);
    out_.insert(out_.end(), buf, buf + (sizeof buf - zs_.avail_out));
    // Data goes out in chunks of at most kDataChunk bytes.
    while (out_.size() >= kDataChunk || (last && rc == Z_STREAM_END && !out_.empty())) {
      const size_t n = std::min(out_.size(), kDataChunk);
      if (first_frame_) {
        Chunk("IDAT", out_.data(), n);
      } else {
        std::vector<uint8_t> fdat;
        Be32(fdat, sequence_++);
        fdat.insert(fdat.end(), out_.begin(), out_.begin() + static_cast<ptrdiff_t>(n));
        Chunk("fdAT", fdat.data(), fdat.size());
      }
      out_.erase(out_.begin(), out_.begin() + static_cast<ptrdiff_t>(n));
    }
  } while (last ? rc == Z_OK : zs_.avail_in > 0);
  if (rc == Z_STREAM_ERROR) ok_ = false;
}

void PngStream::EndData() {
  // This makes a second call harmless, as when Finish follows EndFrame.
  if (!zs_open_) return;
  zs_.next_in = nullptr;
  zs_.avail_in = 0;
  Flush(true);
  deflateEnd(&zs_);
  zs_open_ = false;
  first_frame_ = false;
}

void PngStream::EndFrame() { EndData(); }

bool PngStream::Finish() {
  if (!file_) return false;
  EndData();
  Chunk("IEND", nullptr, 0);
  if (actl_at_ >= 0) {
    ok_ = ok_ && std::fseek(file_, actl_at_, SEEK_SET) == 0;
    WriteActl();
  }
  // fclose stands first so that it runs even after an earlier failure; its own result counts
  // because it flushes the last buffered bytes.
  ok_ = (std::fclose(file_) == 0) && ok_;
  file_ = nullptr;
  std::error_code ec;
  if (ok_) std::filesystem::rename(part_, path_, ec);
  if (!ok_ || ec) {
    std::filesystem::remove(part_, ec);
    return false;
  }
  return true;
}

}  // namespace art
