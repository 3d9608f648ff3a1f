#include "wavedemo/pcx.h"

#include <cstring>

#include "platform/dos_file.h"
#include "platform/exit_chain.h"
#include "platform/heap.h"
#include "wavedemo/errors.h"
#include "wavedemo/fastcopy.h"
#include "wavedemo/video.h"

namespace wave {

PcxState Pcx;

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
  pc::HeapRelease(Pcx.PcxReadBuffer, kPcxBlockBytes);
  Pcx.PcxReadBuffer = nullptr;
}

}  // namespace

void DecodePcxBlock(const uint8_t* block, uint16_t length) {
  uint8_t* page = Video.ActiveSegment;
  if (page == nullptr) return;
  const uint32_t end = uint32_t{Video.ActiveOffset} + kPageBytes;
  uint32_t out = Pcx.PcxOutOffset < end ? Pcx.PcxOutOffset : end;
  uint32_t count = Pcx.PcxRunCount;
  const uint8_t* p = block;
  const uint8_t* const stop = block + length;
  if (count > 0 && p < stop) {
    uint32_t n = count < end - out ? count : end - out;
    FillSpan(page + out, *p++, n);
    out += n;
    count = 0;
  }
  // While a whole run fits in the page and a code with its data byte is
  // in the block, each code is decoded without a branch on its kind: a
  // single pixel is a run of one whose value is the code itself.
  while (stop - p >= 2 && end - out >= 64) {
    const uint8_t b = p[0];
    const bool run = b >= 0xC0;
    const uint32_t n = run ? (b & 63u) : 1u;
    const uint8_t v = run ? p[1] : b;
    p += run ? 2 : 1;
    if (n == 0) {
      --p;  // a count of 0 writes nothing; the byte after it is a code of its own
      continue;
    }
    page[out] = v;
    if (n > 1) FillSpan(page + out, v, n);
    out += n;
  }
  while (p < stop) {
    const uint8_t b = *p++;
    if (b < 0xC0) {
      if (out < end) page[out++] = b;
      continue;
    }
    count = b & 63u;
    if (count == 0) continue;
    if (p == stop) break;  // the data byte comes with the next block
    uint32_t n = count < end - out ? count : end - out;
    FillSpan(page + out, *p++, n);
    out += n;
    count = 0;
  }
  Pcx.PcxOutOffset = static_cast<uint16_t>(out);
  Pcx.PcxRunCount = static_cast<uint8_t>(count);
}

void StorePcxPalette(const uint8_t* rgb768) {
  for (int j = 0; j < 768; ++j) Video.Palette[j] = rgb768[j] >> 2;
}

uint16_t LoadPcx(const std::string& name) {
  pc::dos::File file;
  if (file.Open(name, pc::dos::kReadWrite) != pc::dos::kOk) return kPcxOpenFailed;
  Pcx.PcxReadBuffer = static_cast<uint8_t*>(pc::HeapGet(kPcxBlockBytes, kPlaceBuffer));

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
  Pcx.PcxRunCount = 0;
  Pcx.PcxOutOffset = Video.ActiveOffset;
  for (;;) {
    size_t got = 0;
    Check(file.Read(Pcx.PcxReadBuffer, kPcxBlockBytes, &got), kPlaceBlock);
    int32_t length = static_cast<int32_t>(got);
    read_pos += length;
    if (read_pos > palette_pos) length -= read_pos - palette_pos;
    DecodePcxBlock(Pcx.PcxReadBuffer, static_cast<uint16_t>(length));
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
