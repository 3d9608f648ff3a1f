// One frame of the waved picture against a plain page copy (the floor), and
// the PCX decoder against SDL2_image's PCX reader on the same bytes.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "wavedemo/gen/pcx_writer.h"
#include "wavedemo/pcx.h"
#include "wavedemo/video.h"
#include "wavedemo/wave.h"

namespace {

std::vector<uint8_t> g_src(wave::kPageBytes), g_dst(wave::kPageBytes);

void SetUpPages() {
  wave::InitVideo();
  // The cast keeps the low byte, so the pattern shifts from row to row: pixel 1 is 13, and pixel
  // 320, the first of the second row, is 4160 + 1 = 4161, stored as 65.
  for (int i = 0; i < wave::kPageBytes; ++i) g_src[i] = static_cast<uint8_t>(i * 13 + i / 320);
  wave::Video.PageTable[1] = g_dst.data();
  wave::Video.PageTable[2] = g_src.data();
}

void BM_PageMemcpy(benchmark::State& state) {
  SetUpPages();
  for (auto _ : state) {
    std::memcpy(g_dst.data(), g_src.data(), wave::kPageBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * wave::kPageBytes);
}
BENCHMARK(BM_PageMemcpy);

void BM_DrawWaved(benchmark::State& state) {
  SetUpPages();
  // Init and Done stay outside the timed loop, so only Draw is measured.
  auto* w = wave::WaveBackground::Init(50, static_cast<uint16_t>(state.range(0)));
  w->ScrollX = 17;
  for (auto _ : state) {
    w->Draw(2, 1, wave::DrawMode::Waved);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * wave::kPageBytes);
  w->Done();
}
// 30 and 100 are the amplitudes the demo starts with and stops at.
BENCHMARK(BM_DrawWaved)->Arg(30)->Arg(100);

void BM_DrawScrolled(benchmark::State& state) {
  SetUpPages();
  auto* w = wave::WaveBackground::Init(50, 30);
  w->ScrollX = 17;
  w->ScrollY = 3;
  for (auto _ : state) {
    w->Draw(2, 1, wave::DrawMode::Scrolled);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * wave::kPageBytes);
  w->Done();
}
BENCHMARK(BM_DrawScrolled);

std::vector<uint8_t> QuazmorBytes() {
  std::ifstream in(QUAZMOR_PCX, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> FlatBytes() {
  // A single colour over the whole page is the extreme case for run-length data, beside the drawn
  // picture's mixed one.
  std::vector<uint8_t> pixels(wave::kPageBytes, 0x2A), rgb(768, 0x80);
  return wave::gen::EncodePcx(pixels.data(), rgb.data());
}

// The loader's work on a file already in memory: the run-length data in
// blocks of the loader's size, then the palette.
void DecodeLikeTheLoader(const std::vector<uint8_t>& file, uint8_t* page) {
  wave::Video.ActiveSegment = page;
  wave::Video.ActiveOffset = 0;
  // The decoder keeps its place in globals from one block to the next; without this reset a second
  // pass would carry on where the first ended.
  wave::Pcx.PcxOutOffset = 0;
  wave::Pcx.PcxRunCount = 0;
  // A 256-colour PCX file ends with a marker byte and 768 palette bytes, 769 together; its
  // run-length data starts after the 128-byte header.
  const size_t end = file.size() - 769;
  for (size_t at = 128; at < end; at += wave::kPcxBlockBytes) {
    size_t n = std::min<size_t>(wave::kPcxBlockBytes, end - at);
    wave::DecodePcxBlock(file.data() + at, static_cast<uint16_t>(n));
  }
  wave::StorePcxPalette(file.data() + file.size() - 768);
}

void BM_OurDecoder(benchmark::State& state, std::vector<uint8_t> (*make)()) {
  // The file is made once, before timing starts, so reading or encoding it does not count.
  std::vector<uint8_t> file = make();
  std::vector<uint8_t> page(wave::kPageBytes);
  for (auto _ : state) {
    DecodeLikeTheLoader(file, page.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK_CAPTURE(BM_OurDecoder, quazmor, QuazmorBytes);
BENCHMARK_CAPTURE(BM_OurDecoder, flat, FlatBytes);

void BM_SdlImage(benchmark::State& state, std::vector<uint8_t> (*make)()) {
  std::vector<uint8_t> file = make();
  for (auto _ : state) {
    SDL_RWops* rw = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
    SDL_Surface* s = IMG_LoadPCX_RW(rw);
    // IMG_LoadPCX_RW leaves the stream open, so it is closed here, ahead of the null check, for
    // both outcomes.
    SDL_RWclose(rw);
    if (!s) {
      state.SkipWithError("SDL2_image could not read the picture");
      break;
    }
    benchmark::DoNotOptimize(s->pixels);
    // Each pass gets a new surface, so its allocation and release count in the time, while
    // BM_OurDecoder reuses one page.
    SDL_FreeSurface(s);
  }
}
BENCHMARK_CAPTURE(BM_SdlImage, quazmor, QuazmorBytes);
BENCHMARK_CAPTURE(BM_SdlImage, flat, FlatBytes);

}  // namespace

BENCHMARK_MAIN();
