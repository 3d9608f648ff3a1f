// The ANSI console driver: turns CP437 bytes and ANSI X3.64 escape sequences
// into writes on the text screen, as the DOS driver did. A small state
// machine: ground, escape, control sequence. Sequences it does not know are
// consumed and dropped whole; over-long parameter lists are dropped too.
// What it writes goes through the screen writer (screen_writer.h), onto any
// grid it knows: the 80 x 25 text screen (AnsiDriver), or the taller and
// wider canvas of the art tools.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/screen_writer.h"
#include "platform/text_screen.h"

namespace pc {

template <class Grid>
class BasicAnsiDriver {
 public:
  explicit BasicAnsiDriver(Grid grid) : out_(grid) {}

  void Put(uint8_t byte);
  // The same as Put for each byte; runs of glyphs take a short path.
  void Write(std::string_view bytes);
  // Byte as a glyph even where it is a control byte (text that names the
  // glyph itself, as UTF-8 does). Inside a sequence it ends the sequence
  // and is dropped, as any byte that does not belong there.
  void PutGlyph(uint8_t byte);

  // For art made for another line width (1 to 999 columns, 80 at start):
  // glyphs wrap after that column; columns past the 80th are cut.
  void SetColumns(int columns);
  // iCE colours: the blink attribute (SGR 5) gives a bright background
  // instead, so that attributes use bit 7 (off at start).
  void SetIceColours(bool on) { ice_colours_ = on; }

  // The attribute printable bytes are written in (light grey on black at start).
  uint8_t attr() const { return out_.attr; }

  // Back to the state the driver has when DOS loads it.
  void Reset();

  // Called for every redundant save-cursor sequence (one DelayUnit), and for BEL.
  std::function<void()> on_delay_unit;
  std::function<void()> on_bell;
  uint64_t delay_units = 0;

 private:
  enum class State { kGround, kEscape, kSequence };
  static constexpr int kMaxParams = 16;

  // The parameters read so far of a control sequence.
  struct Sequence {
    int count = 0;          // parameters in params_ (-1 in a slot: left empty)
    int value = -1;         // the one being read (-1: no digit yet)
    bool dropping = false;  // the list ran over: the sequence is dropped
  };
  enum class Step { kMore, kFinal, kAbort };
  // One byte of a control sequence (after ESC [): the one place that
  // parses parameters, for Put and for Write.
  static Step SequenceByte(uint8_t byte, Sequence& seq, int* params);

  // A byte in the ground state that is not a glyph.
  void Control(uint8_t byte);
  // The byte after ESC.
  void Escape(uint8_t byte);
  // After the byte that ended a sequence.
  void EndSequence(Step step, uint8_t byte);
  void Dispatch(uint8_t final_byte);
  void SelectRendition();
  // Parameter i, at least `min`, `fallback` when missing.
  int Param(int i, int fallback, int min) const;

  ScreenWriter<Grid> out_;
  State state_ = State::kGround;
  std::array<int, kMaxParams> params_{};
  Sequence seq_;
  int fg_ = 7;
  int bg_ = 0;
  bool bold_ = false;
  bool blink_ = false;
  bool ice_colours_ = false;
  bool saved_valid_ = false;
  int saved_row_ = 1;
  int saved_col_ = 1;
};

// The driver of the text screen.
class AnsiDriver : public BasicAnsiDriver<TextGrid> {
 public:
  explicit AnsiDriver(TextScreen& screen) : BasicAnsiDriver(TextGrid{&screen}) {}
};

}  // namespace pc

#include "platform/ansi_driver_impl.h"

namespace pc {
extern template class BasicAnsiDriver<TextGrid>;
}  // namespace pc
