// The ANSI console driver: turns CP437 bytes and ANSI X3.64 escape sequences
// into writes on the text screen, as the DOS driver did. A small state
// machine: ground, escape, control sequence. Sequences it does not know are
// consumed and dropped whole; over-long parameter lists are dropped too.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/text_screen.h"

namespace pc {

class AnsiDriver {
 public:
  explicit AnsiDriver(TextScreen& screen) : screen_(screen) {}

  void Put(uint8_t byte);
  // The same as Put for each byte; runs of glyphs take a short path.
  void Write(std::string_view bytes);

  // The attribute printable bytes are written in (light grey on black at start).
  uint8_t attr() const { return static_cast<uint8_t>(fg_ | (bold_ ? 8 : 0) | (bg_ << 4)); }

  // Back to the state the driver has when DOS loads it.
  void Reset();

  // Called for every redundant save-cursor sequence (one DelayUnit), and for BEL.
  std::function<void()> on_delay_unit;
  std::function<void()> on_bell;
  uint64_t delay_units = 0;

 private:
  enum class State { kGround, kEscape, kCsi, kDrop };
  static constexpr int kMaxParams = 16;

  void Printable(uint8_t byte);
  // Writes glyphs from p while they last; returns where it stopped.
  const uint8_t* GlyphRun(const uint8_t* p, const uint8_t* end);
  // Parses and runs a whole control sequence that starts at p (ESC [) and
  // ends before end; nullptr when it does not, so the byte path takes it.
  const uint8_t* WholeSequence(const uint8_t* p, const uint8_t* end);
  void LineFeed();
  void Dispatch(uint8_t final_byte);
  void SelectRendition();
  // Parameter i, at least `min`, `fallback` when missing.
  int Param(int i, int fallback, int min) const;

  TextScreen& screen_;
  State state_ = State::kGround;
  std::array<int, kMaxParams> params_{};
  int param_count_ = 0;
  bool param_started_ = false;
  int fg_ = 7;
  int bg_ = 0;
  bool bold_ = false;
  bool saved_valid_ = false;
  int saved_row_ = 1;
  int saved_col_ = 1;
};

}  // namespace pc
