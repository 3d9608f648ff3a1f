// The demo program: the keys screen, the picture set-up, the frame loop
// and the orderly end, plus the background whose AfterDraw scrolls with
// the direction keys.
#pragma once
#include <cstdint>

#include "wavedemo/wave.h"

namespace wave {

constexpr int16_t kWavePeriod = 50;
constexpr int16_t kStartAmplitude = 30;
constexpr int16_t kMaxAmplitude = 100;
constexpr uint16_t kFadeSteps = 40;
constexpr const char* kPictureFile = "quazmor.pcx";

// The demo's background: the keypad column of PadKeys moves the scroll
// positions by one pixel per frame, with wrap-around.
class DemoBackground : public WaveBackground {
 public:
  void AfterDraw() override;
};

// The program's state: the one background and the amplitude last given to it.
struct DemoState {
  DemoBackground* Background = nullptr;
  int16_t CurrentAmplitude = 0;
};
extern DemoState g_demo;

// Starts the units in their fixed order: registry, video, keyboard (the
// wave unit has nothing to start).
void StartUnits();
void ShowKeys();
void StartPicture();
void RunDemo();
// The whole program after the unit start-ups; ends with Halt(0).
void DemoMain();

}  // namespace wave
