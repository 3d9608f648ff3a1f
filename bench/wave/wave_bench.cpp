// One frame of the waved picture against its floor (two library copies per
// rotated row, the same rotations) and a plain page copy; the PCX decoder
// against SDL2_image on the same files. Each benchmark runs in repetitions
// interleaved with the others, and the best of each is printed side by side
// (on a shared machine other work only ever adds time).
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <algorithm>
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
void DecodeLikeTheLoader(const Bytes& file, uint8_t* page) {
  wave::g_video.ActiveSegment = page;
  wave::g_video.ActiveOffset = 0;
  wave::g_pcx.PcxOutOffset = 0;
  wave::g_pcx.PcxRunCount = 0;
  const size_t end = file.size() - kPcxTail;
  for (size_t at = 128; at < end; at += wave::kPcxBlockBytes) {
    size_t n = std::min<size_t>(wave::kPcxBlockBytes, end - at);
    wave::DecodePcxBlock(file.data() + at, static_cast<uint16_t>(n));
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
      "\nDraw, one frame (best)     ours ns   2-memcpy rotate ns   ratio   page memcpy ns   "
      "ratio\n");
  auto row = [&](const char* what, const std::string& ours, const std::string& floor) {
    const double o = rep.Get(ours), f = floor.empty() ? 0 : rep.Get(floor);
    if (f > 0)
      std::printf("%-26s %9.0f %20.0f %7.2fx %16.0f %6.2fx\n", what, o, f, o / f, page, o / page);
    else
      std::printf("%-26s %9.0f %20s %8s %16.0f %6.2fx\n", what, o, "-", "-", page, o / page);
  };
  row("Waved, amplitude 30", "BM_DrawWaved/30", "BM_TwoMemcpyRotate/30");
  row("Waved, amplitude 100", "BM_DrawWaved/100", "BM_TwoMemcpyRotate/100");
  row("Scrolled", "BM_DrawScrolled", "");
  std::printf("\nPCX decoding (best)        ours us   SDL2_image us   SDL2_image / ours\n");
  for (const Picture& p : kPictures) {
    const double o = rep.Get(std::string("BM_PcxOurs/") + p.name);
    const double s = rep.Get(std::string("BM_PcxSdlImage/") + p.name);
    std::printf("%-26s %9.1f %15.1f %18.1fx\n", p.name, o / 1e3, s / 1e3, o > 0 ? s / o : 0.0);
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
