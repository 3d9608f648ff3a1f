#include "wavedemo/wave.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "wavedemo/video.h"

namespace wave {

void RotateRow(const uint8_t* source, uint8_t* dest, uint16_t offset, uint16_t count) {
  if (count == 0) return;
  if (offset >= count) offset %= count;
  std::memcpy(dest, source + offset, count - offset);
  std::memcpy(dest + (count - offset), source, offset);
}

void WaveBackground::SetWave(int16_t period, uint16_t amplitude) {
  // The table holds 100 entries and the phase step divides by the period.
  if (period > static_cast<int16_t>(MaxPeriod)) period = MaxPeriod;
  if (period < 1) period = 1;
  Period = static_cast<uint16_t>(period);
  Amplitude = amplitude;
  const double step = 2.0 * std::numbers::pi / Period;
  for (int i = 0; i < Period; ++i)
    Offsets[i] = static_cast<int16_t>(std::round(Amplitude * std::cos(i * step)));
}

void WaveBackground::StepPhase() { Phase = static_cast<uint16_t>((Phase + 1u) % Period); }

int16_t WaveBackground::WrapColumn(int16_t v) const {
  if (v < 0)
    v = static_cast<int16_t>(v + Width);
  else if (v > Width - 1)
    v = static_cast<int16_t>(v - Width);
  // Out of reach of one correction only when the amplitude exceeds the
  // width; reduce fully so the rotation stays inside the row.
  if ((v < 0 || v > Width - 1) && Width > 0) {
    v = static_cast<int16_t>(v % Width);
    if (v < 0) v = static_cast<int16_t>(v + Width);
  }
  return v;
}

void WaveBackground::Draw(uint8_t source_page, uint8_t dest_page, DrawMode mode) {
  const uint16_t height = Height > 0 ? static_cast<uint16_t>(Height) : 0;
  const uint16_t width = Width > 0 ? static_cast<uint16_t>(Width) : 0;
  const int16_t first_row = static_cast<int16_t>(SourceY + (height ? ScrollY % height : 0));
  uint16_t src_pos = PixelOffset(SourceX, first_row);
  const uint16_t src_last_row_start =
      PixelOffset(SourceX, static_cast<int16_t>(SourceY + height - 1));
  uint8_t* const src_page = Video.PageTable[source_page];
  uint8_t* const dst_page = Video.PageTable[dest_page];
  const uint8_t* src = src_page ? src_page + src_pos : nullptr;
  uint8_t* dst = dst_page ? dst_page + PixelOffset(DestX, DestY) : nullptr;

  StepPhase();
  if (src != nullptr && dst != nullptr) {
    const uint16_t period = Period ? Period : 1;
    // The table index (row + Phase) mod Period, kept by counting instead of dividing.
    uint32_t index = Phase % period;
    // One walk over the rows; the mode picks what each row receives.
    auto walk = [&](auto draw_row) {
      for (uint32_t row = 0; row < height; ++row) {
        draw_row(row, index);
        if (++index == period) index = 0;
        src += kPageWidth;
        dst += kPageWidth;
        src_pos = static_cast<uint16_t>(src_pos + kPageWidth);
        if (src_pos > src_last_row_start) {
          src_pos = PixelOffset(SourceX, SourceY);
          src = src_page + src_pos;
        }
      }
    };
    switch (mode) {
      case DrawMode::Scrolled:
        walk([&](uint32_t, uint32_t) { RotateRow(src, dst, ScrollX, width); });
        break;
      case DrawMode::Waved:
        walk([&](uint32_t, uint32_t i) {
          const int16_t column = WrapColumn(static_cast<int16_t>(Offsets[i] + ScrollX));
          RotateRow(src, dst, static_cast<uint16_t>(column), width);
        });
        break;
      default: walk([](uint32_t, uint32_t) {}); break;
    }
  }
  AfterDraw();
}

}  // namespace wave
