#include "wavedemo/wave.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "wavedemo/video.h"

namespace wave {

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

// Phase stays below Period but for the frame after the period shrank, so
// the division is needed only then.
void WaveBackground::StepPhase() {
  const uint32_t next = Phase + 1u;
  Phase = static_cast<uint16_t>(next < Period ? next : next % Period);
}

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

namespace {

// Rows that follow one another in both pages, each with its rotation: the
// copy loop keeps only these few values, all in registers across the copies.
void RotateRows(const uint8_t* src, uint8_t* dst, const uint16_t* rotation, uint32_t rows,
                uint16_t width) {
  for (uint8_t* const end = dst + rows * pc::kGfxWidth; dst != end; dst += pc::kGfxWidth) {
    RotateRow(src, dst, *rotation++, width);
    src += pc::kGfxWidth;
  }
}

}  // namespace

void WaveBackground::Draw(uint8_t source_page, uint8_t dest_page, DrawMode mode) {
  const uint16_t height = Height > 0 ? static_cast<uint16_t>(Height) : 0;
  const uint16_t width = Width > 0 ? static_cast<uint16_t>(Width) : 0;
  const uint16_t scroll_y = ScrollY < height ? ScrollY : (height ? ScrollY % height : 0);
  // The source walk: the first row drawn, and the area's last row, past
  // which it goes back to the top.
  const uint16_t src_first = PixelOffset(SourceX, static_cast<int16_t>(SourceY + scroll_y));
  const uint16_t src_top = PixelOffset(SourceX, SourceY);
  const uint16_t src_last = PixelOffset(SourceX, static_cast<int16_t>(SourceY + height - 1));
  const uint16_t dst_first = PixelOffset(DestX, DestY);
  uint8_t* const src_page = g_video.PageTable[source_page];
  uint8_t* const dst_page = g_video.PageTable[dest_page];

  StepPhase();
  const bool draws = mode == DrawMode::Scrolled || mode == DrawMode::Waved;
  if (src_page == nullptr || dst_page == nullptr || width == 0 || !draws) {
    AfterDraw();
    return;
  }
  // The rotation of each table entry, worked out once for the frame. The
  // scrolled mode rotates every row alike: a full table of one value.
  uint16_t rotation[MaxPeriod];
  uint16_t period = MaxPeriod;
  if (mode == DrawMode::Waved) {
    period = Period < 1 ? 1 : Period > MaxPeriod ? MaxPeriod : Period;
    bool in_range = true;
    for (uint16_t i = 0; i < period; ++i) {
      // WrapColumn's one correction, without branches.
      int32_t v = static_cast<int16_t>(Offsets[i] + ScrollX);
      v += v < 0 ? width : 0;
      v -= v >= width ? width : 0;
      in_range &= v >= 0 && v < width;
      rotation[i] = static_cast<uint16_t>(v);
    }
    if (!in_range)
      for (uint16_t i = 0; i < period; ++i)
        rotation[i] = static_cast<uint16_t>(WrapColumn(static_cast<int16_t>(Offsets[i] + ScrollX)));
  } else {
    const uint16_t v = ScrollX < width ? ScrollX : ScrollX % width;
    for (uint16_t& r : rotation) r = v;
  }
  uint32_t index = Phase < period ? Phase : Phase % period;
  // Stretches of rows in which neither the source walk nor the table index
  // goes back to its start: at most a few per frame.
  uint32_t src_pos = src_first;
  uint8_t* dst = dst_page + dst_first;
  for (uint32_t left = height; left > 0;) {
    const uint32_t to_wrap = src_pos > src_last ? 1 : (src_last - src_pos) / pc::kGfxWidth + 1;
    const uint32_t rows = std::min({left, period - index, to_wrap});
    RotateRows(src_page + src_pos, dst, rotation + index, rows, width);
    left -= rows;
    dst += rows * pc::kGfxWidth;
    src_pos += rows * pc::kGfxWidth;
    if (src_pos > src_last) src_pos = src_top;
    index += rows;
    if (index == period) index = 0;
  }
  AfterDraw();
}

}  // namespace wave
