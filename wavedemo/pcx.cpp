#include "wavedemo/pcx.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/dos_file.h"
#include "platform/heap.h"
#include "wavedemo/errors.h"
#include "wavedemo/fastcopy.h"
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

// Decoded pixels go to a staging copy of the page first, at their page
// offsets: the fast loop moves 16 bytes at a time where a code may need fewer,
// and what a store leaves past the last pixel must not reach the page (a
// short picture leaves the rest of the page as it was). Each block's span
// of pixels is then copied into the page.
alignas(64) uint8_t g_staging[pc::kPageBytes];

// Code by code, exactly: from `at` up to `end`, pixels past it dropped; a
// count whose data byte is beyond the block stays in count.
const uint8_t* DecodeExact(const uint8_t* p, const uint8_t* stop, uint8_t* out, uint32_t& at,
                           uint32_t end, uint32_t& count) {
  while (p < stop) {
    const uint8_t b = *p++;
    if (b < 0xC0) {
      if (at < end) out[at++] = b;
      continue;
    }
    count = b & 63u;
    if (count == 0) continue;
    if (p == stop) break;  // the data byte comes with the next block
    const uint32_t n = count < end - at ? count : end - at;
    FillSpan(out + at, *p++, n);
    at += n;
    count = 0;
  }
  return p;
}

#if defined(__SSE2__)
// 64 bytes of one value: a whole run, whatever its length.
inline void Fill64(uint8_t* dest, uint8_t value) {
  const __m128i fill = _mm_set1_epi8(static_cast<char>(value));
  for (int i = 0; i < 64; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), fill);
}

// n bytes, n below 64, in whole 16-byte moves.
inline void CopyLiterals(uint8_t* dest, const uint8_t* source, uint32_t n) {
  uint32_t i = 0;
  do {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i)));
    i += 16;
  } while (i < n);
}

// 64 input bytes at a time, starting on a code. Bit masks of the window
// tell which bytes are run codes; the literal pixels between two run codes
// are copied from the input in 16-byte moves, a run is one 16-byte store
// (four for more than 16 pixels). No step waits on a loaded byte to find
// the next code. Leaves p on a code, where room or input ran short.
const uint8_t* DecodeWindows(const uint8_t* p, const uint8_t* stop, uint8_t* out, uint32_t& at,
                             uint32_t end) {
  constexpr uint32_t kRoom = 192;  // output room before every code: literals and a run
  constexpr uint64_t kEven = 0x5555555555555555u;
  const __m128i top = _mm_set1_epi8(static_cast<char>(0xC0));
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i c0 = _mm_set1_epi8(static_cast<char>(0xC0 ^ 0x80));
  while (stop - p >= 128 && end - at >= kRoom) {
    // Count bytes (C0h and up), and those of them with a data byte (C1h and up).
    uint64_t counts = 0, taking = 0;
    for (int q = 0; q < 4; ++q) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * q));
      const uint64_t c =
          static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(x, top), top)));
      const uint64_t t =
          static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(_mm_xor_si128(x, flip), c0)));
      counts |= c << (16 * q);
      taking |= t << (16 * q);
    }
    // In a row of such bytes that begins on a code, codes and data bytes
    // alternate: the codes are those at an even distance from its start.
    const uint64_t starts = taking & ~(taking << 1);
    const uint64_t from_even = taking & ~(taking + (starts & kEven));
    const uint64_t runs = (from_even & kEven) | (taking & ~from_even & ~kEven);
    if ((counts & ~taking & ~(runs << 1)) != 0) {
      // A count of 0 among the codes writes nothing: this window code by code.
      uint32_t count = 0;
      p = DecodeExact(p, p + 64 + (runs >> 63), out, at, end, count);
      continue;
    }
    if (runs == kEven && end - at >= 32 * 64) {
      // Runs only, no literal pixel, as in a flat picture.
      for (int k = 0; k < 64; k += 2) Fill64(out + at, p[k + 1]), at += p[k] & 63u;
      p += 64;
      continue;
    }
    // A run code in the last byte has its data byte in the next window.
    const uint32_t last = runs >> 63 ? 63 : 64;
    uint64_t pending = runs & ~(uint64_t{1} << 63);
    uint32_t from = 0;  // first literal not yet copied
    while (pending != 0) {
      const uint32_t code = static_cast<uint32_t>(__builtin_ctzll(pending));
      pending &= pending - 1;
      CopyLiterals(out + at, p + from, code - from);
      at += code - from;
      const uint32_t n = p[code] & 63u;
      const __m128i fill = _mm_set1_epi8(static_cast<char>(p[code + 1]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), fill);
      if (n > 16) Fill64(out + at, p[code + 1]);
      at += n;
      from = code + 2;
      if (end - at < kRoom) return p + from;
    }
    CopyLiterals(out + at, p + from, last - from);
    at += last - from;
    p += last;
  }
  return p;
}
#endif

}  // namespace

void DecodePcxBlock(const uint8_t* block, uint16_t length) {
  uint8_t* const segment = g_video.ActiveSegment;
  if (segment == nullptr) return;
  // Offsets within the page from here on; the page starts at ActiveOffset.
  const uint32_t base = g_video.ActiveOffset;
  const uint32_t end = pc::kPageBytes;
  const uint32_t first = g_pcx.PcxOutOffset < base ? 0 : std::min(g_pcx.PcxOutOffset - base, end);
  uint32_t at = first;
  uint32_t count = g_pcx.PcxRunCount;
  const uint8_t* p = block;
  const uint8_t* const stop = block + length;
  if (count > 0 && p < stop) {
    const uint32_t n = count < end - at ? count : end - at;
    FillSpan(g_staging + at, *p++, n);
    at += n;
    count = 0;
  }
#if defined(__SSE2__)
  p = DecodeWindows(p, stop, g_staging, at, end);
#endif
  DecodeExact(p, stop, g_staging, at, end, count);
  std::memcpy(segment + base + first, g_staging + first, at - first);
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
