#include "wavedemo/pcx.h"

#include <cstring>

#include "platform/dos_file.h"
#include "platform/exit_chain.h"
#include "platform/heap.h"
#include "wavedemo/errors.h"
#include "wavedemo/video.h"

namespace wave {

uint8_t* PcxReadBuffer = nullptr;
uint8_t PcxRunCount = 0;
uint16_t PcxOutOffset = 0;

namespace {

constexpr int32_t kPixelDataStart = 128;
constexpr int32_t kPaletteTail = 769;  // marker byte and 768 palette bytes

constexpr uint16_t kPlaceBuffer = 0x0100;
constexpr uint16_t kPlaceVersion = 0x0110;
constexpr uint16_t kPlaceSize = 0x0120;
constexpr uint16_t kPlaceSeek = 0x0130;
constexpr uint16_t kPlaceBlock = 0x0140;
constexpr uint16_t kPlaceMarker = 0x0150;
constexpr uint16_t kPlacePalette = 0x0160;
constexpr uint16_t kPlaceClose = 0x0170;

void Check(int err, uint16_t place) {
  if (err != pc::dos::kOk) pc::RunError(err, kSegPcx, place);
}

// Closes the file and gives the read buffer back.
void Finish(pc::dos::File& file) {
  Check(file.Close(), kPlaceClose);
  pc::HeapRelease(PcxReadBuffer, kPcxBlockBytes);
  PcxReadBuffer = nullptr;
}

// Eight bytes at once: true when none of them is a count byte (C0h or more).
inline bool NoCountByte(uint64_t eight) { return (eight & (eight << 1) & 0x8080808080808080ull) == 0; }

}  // namespace

void DecodePcxBlock(const uint8_t* block, uint16_t length) {
  uint8_t* page = ActiveSegment;
  uint32_t out = PcxOutOffset;
  const uint32_t end = uint32_t{ActiveOffset} + kPageBytes;
  uint8_t count = PcxRunCount;
  const uint8_t* p = block;
  const uint8_t* stop = block + length;
  if (page == nullptr) return;
  if (out > end) out = end;
  while (p < stop) {
    if (count > 0) {
      uint32_t n = count;
      if (n > end - out) n = end - out;
      std::memset(page + out, *p++, n);
      out += n;
      count = 0;
      continue;
    }
    // A stretch of single pixels goes over as one copy.
    const uint8_t* lit = p;
    while (stop - p >= 8) {
      uint64_t eight;
      std::memcpy(&eight, p, 8);
      if (!NoCountByte(eight)) break;
      p += 8;
    }
    while (p < stop && *p < 0xC0) ++p;
    if (p > lit) {
      uint32_t n = static_cast<uint32_t>(p - lit);
      if (n > end - out) n = end - out;
      std::memcpy(page + out, lit, n);
      out += n;
      continue;
    }
    count = *p++ ^ 0xC0;
  }
  PcxOutOffset = static_cast<uint16_t>(out);
  PcxRunCount = count;
}

void StorePcxPalette(const uint8_t* rgb768) {
  for (int j = 0; j < 768; ++j) Palette[j] = rgb768[j] >> 2;
}

uint16_t LoadPcx(const std::string& name) {
  pc::dos::File file;
  if (file.Open(name, pc::dos::kReadWrite) != pc::dos::kOk) return kPcxOpenFailed;
  PcxReadBuffer = static_cast<uint8_t*>(pc::HeapGet(kPcxBlockBytes, kPlaceBuffer));

  uint8_t head[2];
  pc::dos::ReadExact(file, head, 2, kPlaceVersion);
  if (head[1] < 5) {
    Finish(file);
    return kPcxNotUsable;
  }
  uint32_t size = 0;
  Check(file.Size(&size), kPlaceSize);
  const int32_t palette_pos = static_cast<int32_t>(size) - kPaletteTail;
  // Too short to hold the palette behind the header: nothing is decoded.
  if (palette_pos < kPixelDataStart) {
    Finish(file);
    return kPcxNotUsable;
  }

  Check(file.Seek(kPixelDataStart), kPlaceSeek);
  int32_t read_pos = kPixelDataStart;
  PcxRunCount = 0;
  PcxOutOffset = ActiveOffset;
  for (;;) {
    size_t got = 0;
    Check(file.Read(PcxReadBuffer, kPcxBlockBytes, &got), kPlaceBlock);
    int32_t length = static_cast<int32_t>(got);
    read_pos += length;
    if (read_pos > palette_pos) length -= read_pos - palette_pos;
    DecodePcxBlock(PcxReadBuffer, static_cast<uint16_t>(length));
    if (got == 0 || read_pos >= static_cast<int32_t>(size) || read_pos >= palette_pos) break;
  }

  Check(file.Seek(static_cast<uint32_t>(palette_pos)), kPlaceSeek);
  uint8_t marker = 0;
  pc::dos::ReadExact(file, &marker, 1, kPlaceMarker);
  if (marker != kPaletteMarker) {
    Finish(file);
    return kPcxNotUsable;
  }
  uint8_t rgb[768];
  pc::dos::ReadExact(file, rgb, sizeof rgb, kPlacePalette);
  StorePcxPalette(rgb);
  Finish(file);
  return kPcxLoaded;
}

}  // namespace wave
