// The window front end's cost per frame: turning the frame buffer and DAC
// (or the text screen) into the window's pixels and presenting them.
// Runs on SDL's dummy video driver unless SDL_VIDEODRIVER says otherwise
// (SDL_VIDEODRIVER=x11 under Xvfb measures a real window).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "platform/frontends/window/window.h"
#include "platform/render.h"

namespace pc {
namespace {

const bool kDriver = setenv("SDL_VIDEODRIVER", "dummy", 0) == 0;

// The process's CPU time in all its threads (a GL driver may draw in its own).
double ProcessCpuUs() { return static_cast<double>(std::clock()) * 1e6 / CLOCKS_PER_SEC; }

void CountProcessCpu(benchmark::State& state, double start_us) {
  state.counters["process_cpu_us"] =
      benchmark::Counter(ProcessCpuUs() - start_us, benchmark::Counter::kAvgIterations);
}

std::unique_ptr<WindowFrontend> OpenWindow() {
  ResetMachine();
  auto fe = std::make_unique<WindowFrontend>("window_bench");
  M().frontend = fe.get();
  return fe;
}

// A frame as the wave demo makes one: every pixel may have moved.
void BM_PresentGfxFrame(benchmark::State& state) {
  auto fe = OpenWindow();
  SetVideoMode(kModeGfx);
  uint8_t frame = 0;
  const double cpu0 = ProcessCpuUs();
  for (auto _ : state) {
    ++frame;
    for (int i = 0; i < kPageBytes; i += 64) M().vga.vram[i] = static_cast<uint8_t>(frame + i);
    fe->Present();
  }
  state.counters["redraws"] = static_cast<double>(fe->redraws());
  CountProcessCpu(state, cpu0);
  M().frontend = nullptr;
}
BENCHMARK(BM_PresentGfxFrame)->Unit(benchmark::kMicrosecond);

// A palette step as the logo viewer makes one: the DAC changes, the pixels do not.
void BM_PresentDacStep(benchmark::State& state) {
  auto fe = OpenWindow();
  SetVideoMode(kModeGfx);
  for (int i = 0; i < kPageBytes; ++i) M().vga.vram[i] = static_cast<uint8_t>(i);
  PaletteBlock pal;
  int step = 0;
  const double cpu0 = ProcessCpuUs();
  for (auto _ : state) {
    ++step;
    for (int i = 0; i < kPaletteBytes; ++i) pal[i] = static_cast<uint8_t>((i + step) & 63);
    M().vga.dac.Load(pal.data());
    fe->Present();
  }
  CountProcessCpu(state, cpu0);
  M().frontend = nullptr;
}
BENCHMARK(BM_PresentDacStep)->Unit(benchmark::kMicrosecond);

// A retrace with nothing new: only the check for changes.
void BM_PresentUnchangedGfx(benchmark::State& state) {
  auto fe = OpenWindow();
  SetVideoMode(kModeGfx);
  fe->Present();
  for (auto _ : state) fe->Present();
  state.counters["redraws"] = static_cast<double>(fe->redraws());
  M().frontend = nullptr;
}
BENCHMARK(BM_PresentUnchangedGfx)->Unit(benchmark::kMicrosecond);

// One changed cell of the text screen: that cell's rectangle alone.
void BM_PresentTextChange(benchmark::State& state) {
  auto fe = OpenWindow();
  for (int r = 1; r <= kTextRows; ++r)
    for (int c = 1; c <= kTextCols; ++c)
      M().text.Put(r, c, static_cast<uint8_t>(r * 80 + c), static_cast<uint8_t>(c));
  int n = 0;
  const double cpu0 = ProcessCpuUs();
  for (auto _ : state) {
    ++n;
    M().text.Put(1 + n % 25, 1 + n % 80, static_cast<uint8_t>(n), 0x1F);
    fe->Present();
  }
  CountProcessCpu(state, cpu0);
  M().frontend = nullptr;
}
BENCHMARK(BM_PresentTextChange)->Unit(benchmark::kMicrosecond);

// The conversions alone, without SDL.
void BM_DrawGfxScreen(benchmark::State& state) {
  std::vector<uint8_t> vram(kPageBytes, 7);
  Dac dac;
  std::vector<uint32_t> px(kGfxWidth * kGfxHeight);
  for (auto _ : state) {
    DrawGfxScreen(vram.data(), dac, px.data(), kGfxWidth);
    benchmark::DoNotOptimize(px.data());
  }
}
BENCHMARK(BM_DrawGfxScreen)->Unit(benchmark::kMicrosecond);

void BM_DrawTextScreen(benchmark::State& state) {
  TextScreen t;
  std::vector<uint32_t> px(720 * 400);
  for (auto _ : state) {
    DrawTextScreen(t, CellWidth::kNine, true, px.data(), 720);
    benchmark::DoNotOptimize(px.data());
  }
}
BENCHMARK(BM_DrawTextScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pc

BENCHMARK_MAIN();
