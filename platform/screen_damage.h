// The one record of what a front end shows of the emulated screen, and what
// differs from it now: the text cells and the cursor (old and new, with its
// blink) in text mode, the box of changed pixels and the palette in mode
// 13h. Every front end that draws only what changed keeps one of these.
//
// Look compares the screen with the record; the front end draws what the
// damage names; Record then takes the screen looked at as shown.
#pragma once
#include <bitset>
#include <cstdint>
#include <vector>

#include "platform/render.h"
#include "platform/text_screen.h"
#include "platform/vga.h"

namespace pc {

struct Machine;

// A rectangle of pixels of the native screen.
struct PixelBox {
  int x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
  bool operator==(const PixelBox&) const = default;
};

// What differs between the screen now and the record.
class Damage {
 public:
  // Nothing to compare with: nothing was recorded yet (or it was forgotten),
  // the mode changed, or in mode 13h the palette changed. Everything is new.
  bool all() const { return all_; }
  bool gfx() const { return gfx_; }
  // Anything at all to draw.
  bool any() const;

  // Text mode, when not all(): the cell's glyph or colours differ.
  bool cell(int row, int col) const { return cells_[Index(row, col)]; }
  bool any_cell() const { return cells_.any(); }
  // The cursor as recorded and as it is now; lit is visible and in the lit
  // half of its blink.
  const Cursor& old_cursor() const { return old_cursor_; }
  bool old_lit() const { return old_lit_; }
  const Cursor& cursor() const { return cursor_; }
  bool lit() const { return lit_; }
  // The cursor moved, changed its shape or visibility, or blinked.
  bool cursor_changed() const { return !(cursor_ == old_cursor_) || lit_ != old_lit_; }
  // The changed cells as boxes, one per run of rows with changes, spanning
  // their changed columns. With the cursor: also the cell it left lit and
  // the cell it is in when it changed (for a front end that draws it).
  std::vector<CellRange> CellBoxes(bool with_cursor) const;

  // Mode 13h, when not all(): the box around the pixels that differ.
  const PixelBox& pixels() const { return pixels_; }

 private:
  friend class DamageTracker;
  static int Index(int row, int col) { return (row - 1) * kTextCols + (col - 1); }

  bool all_ = true;
  bool gfx_ = false;
  std::bitset<kTextRows * kTextCols> cells_;
  Cursor old_cursor_, cursor_;
  bool old_lit_ = false, lit_ = false;
  PixelBox pixels_;
};

class DamageTracker {
 public:
  // The front end no longer shows what was recorded (a resize, a lost
  // surface): the next look finds everything new.
  void Forget() { valid_ = false; }

  // Compares the machine's screen, in its current mode, with the record.
  // cursor_lit: the blinking cursor is in its lit half now (a front end whose
  // host blinks the cursor itself passes true).
  const Damage& Look(const Machine& m, bool cursor_lit);
  // The text screen alone, whatever the mode (the terminal shows nothing else).
  const Damage& LookText(const TextScreen& text, bool cursor_lit);
  // Records the screen of the last look, as it is now, as shown.
  void Record();

  // The record: what the front end shows.
  bool valid() const { return valid_; }
  bool shown_gfx() const { return shown_gfx_; }
  const TextScreen& shown_text() const { return shown_text_; }
  bool shown_lit() const { return shown_lit_; }
  // Mode 13h's frame buffer and palette as shown (kPageBytes; empty before
  // a picture of mode 13h was recorded).
  const uint8_t* shown_vram() const { return shown_vram_.data(); }
  const Dac& shown_dac() const { return shown_dac_; }

 private:
  void LookAtText(const TextScreen& text, bool cursor_lit);
  void LookAtGfx(const Vga& vga);

  Damage damage_;
  // The screen of the last look.
  const TextScreen* text_ = nullptr;
  const Vga* vga_ = nullptr;

  bool valid_ = false;
  bool shown_gfx_ = false;
  TextScreen shown_text_;
  bool shown_lit_ = false;
  std::vector<uint8_t> shown_vram_;
  Dac shown_dac_;
};

}  // namespace pc
