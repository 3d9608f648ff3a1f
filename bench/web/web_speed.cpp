// What Asyncify costs in speed: the same work timed in a build with it and
// one without. The work is the programs' own code on the headless front
// end: ZENTHAPP's flow through its title, menu and artist form (the console
// driver, the screens, the line editor), then wavedemo's waved frames.
// The front end's pump can reach a sleep, as the web front end's does, so
// Asyncify instruments the same call paths it does in the page.
#include <emscripten.h>

#include <cstdio>
#include <vector>

#include "platform/exit_chain.h"
#include "platform/frontends/headless.h"
#include "platform/machine.h"
#include "wavedemo/video.h"
#include "wavedemo/wave.h"
#include "zenthapp/console.h"
#include "zenthapp/flow.h"

namespace {

class SleepingHeadless : public pc::HeadlessFrontend {
 public:
  explicit SleepingHeadless(volatile int* sleep_ms) : sleep_ms_(sleep_ms) {}
  void Pump(int timeout_ms) override {
    if (*sleep_ms_ > 0) emscripten_sleep(*sleep_ms_);  // never taken; the compiler cannot know
    HeadlessFrontend::Pump(timeout_ms);
  }

 private:
  volatile int* sleep_ms_;
};

volatile int g_sleep_ms = 0;

double ZenthFlows(int runs) {
  const double start = emscripten_get_now();
  for (int i = 0; i < runs; ++i) {
    pc::ResetMachine();
    zenth::ResetConsole();
    auto fe = std::make_unique<SleepingHeadless>(&g_sleep_ms);
    fe->Type(" \r");
    for (const char* a : {"zero cool", "Dade", "cult", "x", "555", "NY", "5550147", "18", "3", "4",
                          "neon", "0147", "", "ans", "yes", "2", "no"}) {
      fe->Type(a);
      fe->Type("\r");
    }
    fe->Type("free text\r\r\r\r\r\r\r\r\r\r ");
    pc::M().on_quit = [](int) { zenth::BreakProgram(); };
    try {
      pc::RunProgram(std::move(fe), [] { zenth::RunFlow(); });
    } catch (const pc::HeadlessStarved&) {
    }
  }
  return emscripten_get_now() - start;
}

double WaveFrames(int frames) {
  static std::vector<uint8_t> src(pc::kPageBytes), dst(pc::kPageBytes);
  wave::InitVideo();
  for (int i = 0; i < pc::kPageBytes; ++i) src[i] = static_cast<uint8_t>(i * 13 + i / 320);
  wave::g_video.PageTable[1] = dst.data();
  wave::g_video.PageTable[2] = src.data();
  auto* w = wave::WaveBackground::Init(50, 30);
  const double start = emscripten_get_now();
  for (int i = 0; i < frames; ++i) w->Draw(2, 1, wave::DrawMode::Waved);
  const double ms = emscripten_get_now() - start;
  w->Done();
  return ms;
}

}  // namespace

int main() {
  // The best of five, each timed whole.
  double zenth = 1e30, frames = 1e30;
  for (int i = 0; i < 5; ++i) {
    zenth = std::min(zenth, ZenthFlows(200));
    frames = std::min(frames, WaveFrames(20000));
  }
  std::printf("zenthapp_flows_ms %.2f\nwave_frames_ms %.2f\n", zenth, frames);
  return 0;
}
