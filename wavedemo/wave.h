// The wave background: a 320 x 200 picture in one page redrawn into another
// every frame, each row rotated by the horizontal scroll and, in the waved
// mode, by a cosine table indexed by row plus a phase that moves each frame.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>

#include "wavedemo/registry.h"

namespace wave {

// The row modes. The values are the ones the modes always had; any other
// value draws nothing, while the phase step and AfterDraw still happen.
enum class DrawMode : uint8_t { Scrolled = 1, Waved = 2 };

constexpr uint16_t MaxPeriod = 100;

// dest[k] = source[(k + offset) mod count]: the content moves left by
// offset, which lies in 0 .. count - 1.
inline void RotateRow(const uint8_t* source, uint8_t* dest, uint16_t offset, uint16_t count) {
  std::memcpy(dest, source + offset, count - offset);
  std::memcpy(dest + (count - offset), source, offset);
}

class WaveBackground : public BaseObject {
 public:
  // Creates an instance of T on the heap and builds its wave through the
  // virtual SetWave, so a descendant's SetWave is the one used.
  template <class T = WaveBackground>
  static T* Init(int16_t period, uint16_t amplitude) {
    T* object = new T();
    object->SetWave(period, amplitude);
    return object;
  }

  // Stores the wave's shape (period capped to 1..100) and rebuilds Offsets.
  virtual void SetWave(int16_t period, uint16_t amplitude);
  // One frame: StepPhase, every row from the source page into the
  // destination page as the mode says, then AfterDraw.
  virtual void Draw(uint8_t source_page, uint8_t dest_page, DrawMode mode);
  // End-of-frame hook for descendants.
  virtual void AfterDraw() {}
  virtual void StepPhase();

  // A column moved into 0 .. Width - 1 by one correction of Width.
  int16_t WrapColumn(int16_t v) const;

  uint16_t Phase = 0;
  int16_t SourceX = 0;
  int16_t SourceY = 0;
  int16_t DestX = 0;
  int16_t DestY = 0;
  int16_t Width = 320;
  int16_t Height = 200;
  uint16_t ScrollY = 0;
  uint16_t ScrollX = 0;
  uint16_t Period = 1;
  uint16_t Amplitude = 0;
  std::array<int16_t, MaxPeriod> Offsets{};

 protected:
  WaveBackground() = default;
};

}  // namespace wave
