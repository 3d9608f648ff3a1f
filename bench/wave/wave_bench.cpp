// One frame of the waved picture against its floor (two library copies per
// rotated row, the same rotations), the AVX2 row moves Draw had before, and
// a plain page copy; the PCX decoder against the SIMD decoder it replaced
// and SDL2_image on the same files. Each benchmark runs in repetitions
// interleaved with the others, and the best of each is printed side by side
// (on a shared machine other work only ever adds time).
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "wavedemo/gen/pcx_writer.h"
#include "wavedemo/pcx.h"
#include "wavedemo/video.h"
#include "wavedemo/wave.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The PCX decoder and the row copies as they were before the plain code
// replaced them (a 64-byte SIMD window over the codes with a staging page;
// 32-byte AVX2 moves per rotated row), kept here so that the figures show
// what they bought.
namespace before {

inline void FillSpan(uint8_t* dest, uint8_t value, size_t n) {
  if (n >= 16) {
    uint8_t chunk[16];
    std::memset(chunk, value, 16);
    size_t i = 0;
    for (; i + 16 <= n; i += 16) std::memcpy(dest + i, chunk, 16);
    if (i < n) std::memcpy(dest + n - 16, chunk, 16);
  } else if (n >= 8) {
    uint64_t v = 0x0101010101010101ull * value;
    std::memcpy(dest, &v, 8);
    std::memcpy(dest + n - 8, &v, 8);
  } else if (n >= 4) {
    uint32_t v = 0x01010101u * value;
    std::memcpy(dest, &v, 4);
    std::memcpy(dest + n - 4, &v, 4);
  } else {
    for (size_t i = 0; i < n; ++i) dest[i] = value;
  }
}

// Copies n bytes, n below 32, with two overlapping moves of one size.
inline void CopyShort(uint8_t* dest, const uint8_t* source, size_t n) {
  if (n >= 16) {
    std::memcpy(dest, source, 16);
    std::memcpy(dest + n - 16, source + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(dest, source, 8);
    std::memcpy(dest + n - 8, source + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(dest, source, 4);
    std::memcpy(dest + n - 4, source + n - 4, 4);
  } else if (n > 0) {
    dest[0] = source[0];
    dest[n / 2] = source[n / 2];
    dest[n - 1] = source[n - 1];
  }
}

// Decoded pixels go to a staging copy of the page first, at their page
// offsets: the fast loop moves 16 bytes at a time where a code may need fewer,
// and what a store leaves past the last pixel must not reach the page.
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

void DecodePcxBlock(const uint8_t* block, uint16_t length) {
  uint8_t* const segment = wave::g_video.ActiveSegment;
  if (segment == nullptr) return;
  // Offsets within the page from here on; the page starts at ActiveOffset.
  const uint32_t base = wave::g_video.ActiveOffset;
  const uint32_t end = pc::kPageBytes;
  const uint32_t first =
      wave::g_pcx.PcxOutOffset < base ? 0 : std::min(wave::g_pcx.PcxOutOffset - base, end);
  uint32_t at = first;
  uint32_t count = wave::g_pcx.PcxRunCount;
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
  wave::g_pcx.PcxOutOffset = static_cast<uint16_t>(base + at);
  wave::g_pcx.PcxRunCount = static_cast<uint8_t>(count);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define BEFORE_AVX2_ROWS 1
// The same with 32-byte moves inline: each piece in whole moves, the last
// one overlapping the one before it, so a row costs no library calls.
__attribute__((target("avx2"))) inline void CopyPiece(uint8_t* dest, const uint8_t* source,
                                                      size_t n) {
  if (n < 32) {
    CopyShort(dest, source, n);
    return;
  }
  for (size_t i = 0; i + 32 < n; i += 32)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + i),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + n - 32),
                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + n - 32)));
}

__attribute__((target("avx2"))) void RotateRowsAvx2(const uint8_t* src, uint8_t* dst,
                                                    const uint16_t* rotation, uint32_t rows,
                                                    uint16_t width) {
  for (uint8_t* const end = dst + rows * pc::kGfxWidth; dst != end; dst += pc::kGfxWidth) {
    const uint16_t offset = *rotation++;
    const size_t head = width - offset;
    CopyPiece(dst, src + offset, head);
    CopyPiece(dst + head, src, offset);
    src += pc::kGfxWidth;
  }
}

bool HasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
#else
#define BEFORE_AVX2_ROWS 0
bool HasAvx2() { return false; }
#endif

}  // namespace before

double Best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Two pages on cache lines, as the demo's are.
alignas(64) uint8_t g_src[pc::kPageBytes];
alignas(64) uint8_t g_dst[pc::kPageBytes];

void SetUpPages() {
  wave::InitVideo();
  for (int i = 0; i < pc::kPageBytes; ++i) g_src[i] = static_cast<uint8_t>(i * 13 + i / 320);
  wave::g_video.PageTable[1] = g_dst;
  wave::g_video.PageTable[2] = g_src;
}

constexpr uint16_t kScrollX = 17;

// The library's memcpy, reached through a pointer so the compiler cannot
// expand a copy of a size it can bound into an inline string move.
void* (*volatile g_library_memcpy)(void*, const void*, size_t) = std::memcpy;

void BM_PageMemcpy(benchmark::State& state) {
  SetUpPages();
  auto* const copy = g_library_memcpy;
  for (auto _ : state) {
    copy(g_dst, g_src, pc::kPageBytes);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PageMemcpy)->ComputeStatistics("best", Best);

// The floor: for each row two library copies with the rotation Draw gives
// it (amplitude from the argument, period 50, kScrollX), phase by phase.
void BM_TwoMemcpyRotate(benchmark::State& state) {
  SetUpPages();
  auto* w = wave::WaveBackground::Init(50, static_cast<uint16_t>(state.range(0)));
  w->ScrollX = kScrollX;
  static uint16_t rotation[50][pc::kGfxHeight];
  for (int phase = 0; phase < 50; ++phase)
    for (int r = 0; r < pc::kGfxHeight; ++r)
      rotation[phase][r] = static_cast<uint16_t>(
          w->WrapColumn(static_cast<int16_t>(w->Offsets[(r + phase) % 50] + kScrollX)));
  w->Done();
  auto* const copy = g_library_memcpy;
  int phase = 0;
  for (auto _ : state) {
    const uint16_t* rot = rotation[phase];
    if (++phase == 50) phase = 0;
    for (int r = 0; r < pc::kGfxHeight; ++r) {
      const uint8_t* s = g_src + r * pc::kGfxWidth;
      uint8_t* d = g_dst + r * pc::kGfxWidth;
      const uint16_t o = rot[r];
      copy(d, s + o, pc::kGfxWidth - o);
      copy(d + pc::kGfxWidth - o, s, o);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TwoMemcpyRotate)->Arg(30)->Arg(100)->ComputeStatistics("best", Best);

// The same rotations with the AVX2 row moves Draw used before.
void BM_Avx2RowsBefore(benchmark::State& state) {
  if (!before::HasAvx2()) {
    state.SkipWithError("this processor has no AVX2 moves");
    for (auto _ : state) {
    }
    return;
  }
#if BEFORE_AVX2_ROWS
  SetUpPages();
  auto* w = wave::WaveBackground::Init(50, static_cast<uint16_t>(state.range(0)));
  w->ScrollX = kScrollX;
  static uint16_t rotation[50][pc::kGfxHeight];
  for (int phase = 0; phase < 50; ++phase)
    for (int r = 0; r < pc::kGfxHeight; ++r)
      rotation[phase][r] = static_cast<uint16_t>(
          w->WrapColumn(static_cast<int16_t>(w->Offsets[(r + phase) % 50] + kScrollX)));
  w->Done();
  int phase = 0;
  for (auto _ : state) {
    before::RotateRowsAvx2(g_src, g_dst, rotation[phase], pc::kGfxHeight, pc::kGfxWidth);
    if (++phase == 50) phase = 0;
    benchmark::ClobberMemory();
  }
#endif
}
BENCHMARK(BM_Avx2RowsBefore)->Arg(30)->Arg(100)->ComputeStatistics("best", Best);

void BM_DrawWaved(benchmark::State& state) {
  SetUpPages();
  auto* w = wave::WaveBackground::Init(50, static_cast<uint16_t>(state.range(0)));
  w->ScrollX = kScrollX;
  for (auto _ : state) {
    w->Draw(2, 1, wave::DrawMode::Waved);
    benchmark::ClobberMemory();
  }
  w->Done();
}
BENCHMARK(BM_DrawWaved)->Arg(30)->Arg(100)->ComputeStatistics("best", Best);

void BM_DrawScrolled(benchmark::State& state) {
  SetUpPages();
  auto* w = wave::WaveBackground::Init(50, 30);
  w->ScrollX = kScrollX;
  w->ScrollY = 3;
  for (auto _ : state) {
    w->Draw(2, 1, wave::DrawMode::Scrolled);
    benchmark::ClobberMemory();
  }
  w->Done();
}
BENCHMARK(BM_DrawScrolled)->ComputeStatistics("best", Best);

// The decoder's pictures: the demo's own, two photo-like ones that
// ImageMagick and netpbm saved from one source at build time, noise, flat.
Bytes ReadBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Bytes Quazmor() { return ReadBytes(QUAZMOR_PCX); }
Bytes PhotoMagick() { return ReadBytes(BENCH_PICTURES "/photo_magick.pcx"); }
Bytes PhotoNetpbm() { return ReadBytes(BENCH_PICTURES "/photo_netpbm.pcx"); }

Bytes Noise() {
  Bytes pixels(pc::kPageBytes), rgb(pc::kPaletteBytes);
  std::mt19937 rng(5);
  for (auto& p : pixels) p = static_cast<uint8_t>(rng());
  for (auto& c : rgb) c = static_cast<uint8_t>(rng());
  return wave::gen::EncodePcx(pixels.data(), rgb.data());
}

Bytes Flat() {
  Bytes pixels(pc::kPageBytes, 0x2A), rgb(pc::kPaletteBytes, 0x80);
  return wave::gen::EncodePcx(pixels.data(), rgb.data());
}

struct Picture {
  const char* name;
  Bytes (*make)();
};
const Picture kPictures[] = {{"quazmor.pcx", Quazmor},
                             {"photo_magick", PhotoMagick},
                             {"photo_netpbm", PhotoNetpbm},
                             {"noise", Noise},
                             {"flat", Flat}};

// The palette marker and the palette at a PCX file's end.
constexpr size_t kPcxTail = 1 + pc::kPaletteBytes;

// The loader's work on a file already in memory: the run-length data in
// blocks of the loader's size, then the palette.
void DecodeLikeTheLoader(const Bytes& file, uint8_t* page,
                         void (*decode)(const uint8_t*, uint16_t) = wave::DecodePcxBlock) {
  wave::g_video.ActiveSegment = page;
  wave::g_video.ActiveOffset = 0;
  wave::g_pcx.PcxOutOffset = 0;
  wave::g_pcx.PcxRunCount = 0;
  const size_t end = file.size() - kPcxTail;
  for (size_t at = 128; at < end; at += wave::kPcxBlockBytes) {
    size_t n = std::min<size_t>(wave::kPcxBlockBytes, end - at);
    decode(file.data() + at, static_cast<uint16_t>(n));
  }
  wave::StorePcxPalette(file.data() + file.size() - pc::kPaletteBytes);
}

void BM_PcxOurs(benchmark::State& state, const Picture* picture) {
  Bytes file = picture->make();
  if (file.size() < 128 + kPcxTail) {
    state.SkipWithError("picture missing");
    return;
  }
  for (auto _ : state) {
    DecodeLikeTheLoader(file, g_dst);
    benchmark::ClobberMemory();
  }
}

// The windowed SIMD decoder it replaced.
void BM_PcxBefore(benchmark::State& state, const Picture* picture) {
  Bytes file = picture->make();
  if (file.size() < 128 + kPcxTail) {
    state.SkipWithError("picture missing");
    return;
  }
  for (auto _ : state) {
    DecodeLikeTheLoader(file, g_dst, before::DecodePcxBlock);
    benchmark::ClobberMemory();
  }
}

void BM_PcxSdlImage(benchmark::State& state, const Picture* picture) {
  Bytes file = picture->make();
  for (auto _ : state) {
    SDL_RWops* rw = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
    SDL_Surface* s = IMG_Load_RW(rw, 1);
    if (!s) {
      state.SkipWithError("SDL2_image could not read the picture");
      break;
    }
    benchmark::DoNotOptimize(s->pixels);
    SDL_FreeSurface(s);
  }
}

void RegisterPcx() {
  for (const Picture& p : kPictures) {
    benchmark::RegisterBenchmark((std::string("BM_PcxOurs/") + p.name).c_str(), BM_PcxOurs, &p)
        ->ComputeStatistics("best", Best);
    benchmark::RegisterBenchmark((std::string("BM_PcxBefore/") + p.name).c_str(), BM_PcxBefore, &p)
        ->ComputeStatistics("best", Best);
    benchmark::RegisterBenchmark((std::string("BM_PcxSdlImage/") + p.name).c_str(), BM_PcxSdlImage,
                                 &p)
        ->ComputeStatistics("best", Best);
  }
}

// The console output as usual, and each benchmark's best kept for the table.
class BestReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Aggregate && r.aggregate_name == "best")
        ns[r.run_name.str()] =
            r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e9;
    ConsoleReporter::ReportRuns(runs);
  }
  double Get(const std::string& name) const {
    auto it = ns.find(name);
    return it == ns.end() ? 0 : it->second;
  }
  std::map<std::string, double> ns;
};

void PrintSideBySide(const BestReporter& rep) {
  const double page = rep.Get("BM_PageMemcpy");
  std::printf(
      "\nDraw, one frame (best)     ours ns   2-memcpy rotate ns   ratio   AVX2 rows before ns   "
      "page memcpy ns   ratio\n");
  auto row = [&](const char* what, const std::string& ours, const std::string& floor,
                 const std::string& avx2) {
    const double o = rep.Get(ours), f = floor.empty() ? 0 : rep.Get(floor);
    const double a = avx2.empty() ? 0 : rep.Get(avx2);
    char fs[32] = "-", rs[32] = "-", as[32] = "-";
    if (f > 0)
      std::snprintf(fs, sizeof fs, "%.0f", f), std::snprintf(rs, sizeof rs, "%.2fx", o / f);
    if (a > 0) std::snprintf(as, sizeof as, "%.0f", a);
    std::printf("%-26s %9.0f %20s %7s %21s %16.0f %6.2fx\n", what, o, fs, rs, as, page, o / page);
  };
  row("Waved, amplitude 30", "BM_DrawWaved/30", "BM_TwoMemcpyRotate/30", "BM_Avx2RowsBefore/30");
  row("Waved, amplitude 100", "BM_DrawWaved/100", "BM_TwoMemcpyRotate/100",
      "BM_Avx2RowsBefore/100");
  row("Scrolled", "BM_DrawScrolled", "", "");
  std::printf(
      "\nPCX decoding (best)        ours us   SIMD before us   before / ours   SDL2_image us   "
      "SDL2_image / ours\n");
  for (const Picture& p : kPictures) {
    const double o = rep.Get(std::string("BM_PcxOurs/") + p.name);
    const double b = rep.Get(std::string("BM_PcxBefore/") + p.name);
    const double s = rep.Get(std::string("BM_PcxSdlImage/") + p.name);
    std::printf("%-26s %9.1f %16.1f %14.2fx %15.1f %18.1fx\n", p.name, o / 1e3, b / 1e3,
                o > 0 ? b / o : 0.0, s / 1e3, o > 0 ? s / o : 0.0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Repetitions interleaved at random, so a burst of load on the machine
  // falls on both sides of a comparison; flags on the command line win.
  std::vector<char*> args(argv, argv + argc);
  std::string reps = "--benchmark_repetitions=7",
              interleave = "--benchmark_enable_random_interleaving=true",
              aggregates = "--benchmark_report_aggregates_only=true",
              min_time = "--benchmark_min_time=0.1";
  for (std::string* flag : {&reps, &interleave, &aggregates, &min_time}) {
    const std::string key = flag->substr(0, flag->find('='));
    bool given = false;
    for (int i = 1; i < argc; ++i) given |= std::string(argv[i]).rfind(key, 0) == 0;
    if (!given) args.insert(args.begin() + 1, flag->data());
  }
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  RegisterPcx();
  BestReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  benchmark::Shutdown();
  PrintSideBySide(rep);
  return 0;
}
