#include "wavedemo/pcx.h"

#include <algorithm>
#include <cstring>

#include "platform/dos_file.h"
#include "platform/heap.h"
#include "wavedemo/errors.h"
#include "wavedemo/video.h"

namespace wave {

PcxState g_pcx;

namespace {

constexpr int32_t kPixelDataStart = 128;
constexpr int32_t kPaletteTail = 1 + pc::kPaletteBytes;  // the marker byte, then the palette

constexpr uint16_t kPlaceBuffer = 0x0100;
constexpr uint16_t kPlaceVersion = 0x0110;
constexpr uint16_t kPlaceSize = 0x0120;
constexpr uint16_t kPlaceSeek = 0x0130;
constexpr uint16_t kPlaceBlock = 0x0140;
constexpr uint16_t kPlaceMarker = 0x0150;
constexpr uint16_t kPlacePalette = 0x0160;
constexpr uint16_t kPlaceClose = 0x0170;

void Check(pc::dos::Error err, uint16_t place) { pc::dos::CheckStep(err, kSegPcx, place); }

// Closes the file and gives the read buffer back.
void Finish(pc::dos::File& file) {
  Check(file.Close(), kPlaceClose);
  pc::HeapRelease(g_pcx.PcxReadBuffer);
  g_pcx.PcxReadBuffer = nullptr;
}

}  // namespace

// Code by code into the page: a byte below C0h is a pixel, C0h-FFh a count
// (its low 6 bits) of the data byte after it; pixels past the page are
// dropped, and a count whose data byte is in the next block waits for it.
void DecodePcxBlock(const uint8_t* block, uint16_t length) {
  uint8_t* const segment = g_video.ActiveSegment;
  if (segment == nullptr) return;
  // Offsets within the page from here on; the page starts at ActiveOffset.
  const uint32_t base = g_video.ActiveOffset;
  uint8_t* const page = segment + base;
  const uint32_t end = pc::kPageBytes;
  uint32_t at = g_pcx.PcxOutOffset < base ? 0 : std::min(g_pcx.PcxOutOffset - base, end);
  uint32_t count = g_pcx.PcxRunCount;
  const uint8_t* p = block;
  const uint8_t* const stop = block + length;
  if (count > 0 && p < stop) {
    const uint32_t n = std::min(count, end - at);
    std::memset(page + at, *p++, n);
    at += n;
    count = 0;
  }
  while (p < stop) {
    const uint8_t b = *p++;
    if (b < 0xC0) {
      if (at < end) page[at++] = b;
      continue;
    }
    count = b & 63u;
    if (count == 0) continue;
    if (p == stop) break;  // the data byte comes with the next block
    const uint32_t n = std::min(count, end - at);
    std::memset(page + at, *p++, n);
    at += n;
    count = 0;
  }
  g_pcx.PcxOutOffset = static_cast<uint16_t>(base + at);
  g_pcx.PcxRunCount = static_cast<uint8_t>(count);
}

void StorePcxPalette(const uint8_t* rgb) {
  uint8_t* __restrict palette = g_video.Palette.data();
  for (int j = 0; j < pc::kPaletteBytes; ++j) palette[j] = rgb[j] >> 2;
}

PcxResult LoadPcx(const std::string& name) {
  pc::dos::File file;
  if (file.Open(name, pc::dos::kReadWrite) != pc::dos::kOk) return kPcxOpenFailed;
  g_pcx.PcxReadBuffer = static_cast<uint8_t*>(pc::HeapGet(kPcxBlockBytes, kPlaceBuffer));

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
  g_pcx.PcxRunCount = 0;
  g_pcx.PcxOutOffset = g_video.ActiveOffset;
  for (;;) {
    size_t got = 0;
    Check(file.Read(g_pcx.PcxReadBuffer, kPcxBlockBytes, &got), kPlaceBlock);
    int32_t length = static_cast<int32_t>(got);
    read_pos += length;
    if (read_pos > palette_pos) length -= read_pos - palette_pos;
    DecodePcxBlock(g_pcx.PcxReadBuffer, static_cast<uint16_t>(length));
    if (got == 0 || read_pos >= static_cast<int32_t>(size) || read_pos >= palette_pos) break;
  }

  Check(file.Seek(static_cast<uint32_t>(palette_pos)), kPlaceSeek);
  uint8_t marker = 0;
  pc::dos::ReadExact(file, &marker, 1, kPlaceMarker);
  if (marker != PaletteMarker) {
    Finish(file);
    return kPcxNotUsable;
  }
  uint8_t rgb[pc::kPaletteBytes];
  pc::dos::ReadExact(file, rgb, sizeof rgb, kPlacePalette);
  StorePcxPalette(rgb);
  Finish(file);
  return kPcxLoaded;
}

}  // namespace wave
