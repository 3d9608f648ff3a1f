/*
 * Compares the emulated screen with a copy of what was last shown. A look fills the tracker's
 * single Damage, which the next look overwrites, and keeps a pointer to the screen it saw. Record
 * copies through that pointer, so the screen must still exist then, and changes made between look
 * and Record are recorded as shown without having been reported.
 */
#include "platform/screen_damage.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/machine.h"

namespace pc {

bool Damage::any() const {
  if (all_) return true;
  if (gfx_) return !pixels_.empty();
  return cells_.any() || cursor_changed();
}

std::vector<CellRange> Damage::CellBoxes(bool with_cursor) const {
  std::array<int, kTextRows + 1> first{}, last{};  // changed columns per row, 0 for none
  auto mark = [&](int row, int col) {
    // A cursor position may lie outside the grid; dropping it keeps the row index within the
    // arrays.
    if (row < 1 || row > kTextRows || col < 1 || col > kTextCols) return;
    if (first[row] == 0 || col < first[row]) first[row] = col;
    last[row] = std::max(last[row], col);
  };
  if (cells_.any())
    for (int row = 1; row <= kTextRows; ++row)
      for (int col = 1; col <= kTextCols; ++col)
        if (cell(row, col)) mark(row, col);
  if (with_cursor && cursor_changed()) {
    // An unlit cursor left nothing on the picture to erase. One that blinks off in place is still
    // marked here, through its old position.
    if (old_lit_) mark(old_cursor_.row, old_cursor_.col);
    if (lit_ || !(cursor_ == old_cursor_)) mark(cursor_.row, cursor_.col);
  }
  std::vector<CellRange> boxes;
  for (int row = 1; row <= kTextRows;) {
    if (first[row] == 0) {
      ++row;
      continue;
    }
    // Columns 5-8 changed in row 3 and 2-6 in row 4 give one box: rows 3-4, columns 2-8.
    int left = first[row], right = last[row], end = row;
    while (end + 1 <= kTextRows && first[end + 1] != 0) {
      ++end;
      left = std::min(left, first[end]);
      right = std::max(right, last[end]);
    }
    boxes.push_back({row, left, end, right});
    row = end + 1;
  }
  return boxes;
}

const Damage& DamageTracker::Look(const Machine& m, bool cursor_lit) {
  if (m.vga.mode == kModeGfx) {
    LookAtGfx(m.vga);
  } else {
    LookAtText(m.text, cursor_lit);
  }
  return damage_;
}

const Damage& DamageTracker::LookText(const TextScreen& text, bool cursor_lit) {
  LookAtText(text, cursor_lit);
  return damage_;
}

void DamageTracker::LookAtText(const TextScreen& text, bool cursor_lit) {
  text_ = &text;
  vga_ = nullptr;
  Damage& d = damage_;
  d.gfx_ = false;
  d.pixels_ = {};
  d.cursor_ = text.cursor;
  d.lit_ = text.cursor.visible && cursor_lit;
  d.old_cursor_ = shown_text_.cursor;
  d.old_lit_ = shown_lit_;
  // After a mode 13h picture the recorded text is no longer what is shown, so comparing with it
  // would miss cells.
  d.all_ = !valid_ || shown_gfx_;
  if (d.all_) {
    d.cells_.set();
    return;
  }
  d.cells_.reset();
  // Cells are two bytes without padding: one compare finds most screens alike.
  const Cell* now = &text.At(1, 1);
  const Cell* was = &shown_text_.At(1, 1);
  if (std::memcmp(now, was, sizeof(Cell) * kTextRows * kTextCols) == 0) return;
  for (int i = 0; i < kTextRows * kTextCols; ++i)
    if (!(now[i] == was[i])) d.cells_.set(i);
}

void DamageTracker::LookAtGfx(const Vga& vga) {
  text_ = nullptr;
  vga_ = &vga;
  Damage& d = damage_;
  d.gfx_ = true;
  d.cells_.reset();
  // Equal cursors, both unlit, keep cursor_changed() false in mode 13h.
  d.cursor_ = d.old_cursor_ = Cursor{};
  d.lit_ = d.old_lit_ = false;
  // A palette change can recolour pixels whose bytes stayed the same. Past this test shown_vram_
  // is filled, since Record sets it together with shown_gfx_.
  d.all_ = !valid_ || !shown_gfx_ || vga.dac.rgb() != shown_dac_.rgb();
  if (d.all_) {
    d.pixels_ = {0, 0, kGfxWidth, kGfxHeight};
    return;
  }
  const uint8_t* now = vga.vram.data();
  const uint8_t* was = shown_vram_.data();
  int top = -1, bottom = -1, left = kGfxWidth, right = -1;
  for (int y = 0; y < kGfxHeight; ++y) {
    const uint8_t* a = now + y * kGfxWidth;
    const uint8_t* b = was + y * kGfxWidth;
    if (std::memcmp(a, b, kGfxWidth) == 0) continue;
    if (top < 0) top = y;
    bottom = y;
    // The row is known to differ, so both scans stop at a differing pixel before leaving it.
    int x0 = 0, x1 = kGfxWidth - 1;
    while (a[x0] == b[x0]) ++x0;
    while (a[x1] == b[x1]) --x1;
    left = std::min(left, x0);
    right = std::max(right, x1);
  }
  // Changes in columns 10-12 of rows 5-6 give x 10, y 5, w 3, h 2.
  d.pixels_ = top < 0 ? PixelBox{} : PixelBox{left, top, right - left + 1, bottom - top + 1};
}

// Before the first look both pointers are null, and the record stays invalid.
void DamageTracker::Record() {
  if (text_) {
    shown_gfx_ = false;
    shown_text_ = *text_;
    shown_lit_ = damage_.lit_;
  } else if (vga_) {
    shown_gfx_ = true;
    shown_vram_.assign(vga_->vram.begin(), vga_->vram.end());
    shown_dac_ = vga_->dac;
  } else {
    return;
  }
  valid_ = true;
}

}  // namespace pc
