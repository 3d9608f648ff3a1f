// The console driver's members, for every grid it is built on (see
// ansi_driver.h; the text screen's driver is built once, in ansi_driver.cpp).
#pragma once
#include <algorithm>

#include "platform/ansi_driver.h"

namespace pc {
namespace ansi_detail {

// ANSI colour order (black, red, green, brown, blue, magenta, cyan, grey)
// to the PC's (black, blue, green, cyan, red, magenta, brown, grey).
inline constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
inline constexpr int kParamCap = 9999;

// Bytes the driver acts on in the ground state; every other byte is a glyph.
inline constexpr std::array<bool, 256> kControl = [] {
  std::array<bool, 256> t{};
  for (int b : {0x1B, 0x0D, 0x0A, 0x08, 0x07, 0x09}) t[b] = true;
  return t;
}();
constexpr bool IsControl(uint8_t b) { return kControl[b]; }

}  // namespace ansi_detail

template <class Grid>
void BasicAnsiDriver<Grid>::Reset() {
  state_ = State::kGround;
  fg_ = 7;
  bg_ = 0;
  bold_ = false;
  blink_ = false;
  out_.attr = kNormalAttr;
  saved_valid_ = false;
  saved_row_ = saved_col_ = 1;
}

template <class Grid>
int BasicAnsiDriver<Grid>::Param(int i, int fallback, int min) const {
  int v = i < seq_.count ? params_[i] : -1;
  if (v < 0) v = fallback;
  return std::max(v, min);
}

template <class Grid>
inline typename BasicAnsiDriver<Grid>::Step BasicAnsiDriver<Grid>::SequenceByte(uint8_t byte,
                                                                                Sequence& seq,
                                                                                int* params) {
  if (byte >= '0' && byte <= '9') {
    seq.value = seq.value < 0 ? byte - '0'
                              : std::min(ansi_detail::kParamCap, seq.value * 10 + (byte - '0'));
    return Step::kMore;
  }
  // A ';' ends a parameter, empty or not; so does the final byte, but only
  // a parameter with digits (a trailing ';' adds no empty one of its own).
  const bool final_byte = byte >= 0x40 && byte <= 0x7E;
  if (byte == ';' || (final_byte && seq.value >= 0)) {
    if (seq.count == kMaxParams)
      seq.dropping = true;
    else
      params[seq.count++] = seq.value;
    seq.value = -1;
  }
  if (final_byte) return Step::kFinal;
  if (byte >= 0x20 && byte <= 0x3F) return Step::kMore;  // private and intermediate bytes
  // A control byte inside a sequence ends it; the byte itself is dropped.
  return Step::kAbort;
}

template <class Grid>
void BasicAnsiDriver<Grid>::EndSequence(Step step, uint8_t byte) {
  state_ = State::kGround;
  if (step == Step::kFinal && !seq_.dropping) Dispatch(byte);
}

template <class Grid>
void BasicAnsiDriver<Grid>::Escape(uint8_t byte) {
  if (byte == '[') {
    state_ = State::kSequence;
    seq_ = Sequence{};
    return;
  }
  // ESC followed by anything else: the pair is dropped.
  state_ = State::kGround;
}

template <class Grid>
void BasicAnsiDriver<Grid>::Control(uint8_t byte) {
  switch (byte) {
    case 0x1B: state_ = State::kEscape; return;
    case '\r': out_.CarriageReturn(); return;
    case '\n': out_.LineFeed(); return;
    case '\b': out_.Backspace(); return;
    case '\a':
      if (on_bell) on_bell();
      return;
    case '\t':
      do out_.Glyph(' ');
      while ((out_.col() - 1) % 8 != 0);
      return;
    default: return;
  }
}

template <class Grid>
void BasicAnsiDriver<Grid>::Put(uint8_t byte) {
  switch (state_) {
    case State::kGround:
      if (ansi_detail::IsControl(byte))
        Control(byte);
      else
        out_.Glyph(byte);
      return;
    case State::kEscape: Escape(byte); return;
    case State::kSequence:
      if (Step step = SequenceByte(byte, seq_, params_.data()); step != Step::kMore)
        EndSequence(step, byte);
      return;
  }
}

template <class Grid>
void BasicAnsiDriver<Grid>::PutGlyph(uint8_t byte) {
  if (state_ == State::kGround)
    out_.Glyph(byte);
  else
    state_ = State::kGround;
}

template <class Grid>
void BasicAnsiDriver<Grid>::SetColumns(int columns) {
  out_.columns = std::clamp(columns, 1, 999);
}

template <class Grid>
void BasicAnsiDriver<Grid>::Write(std::string_view bytes) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    if (state_ == State::kGround) {
      const uint8_t* run = p;
      while (p < end && !ansi_detail::IsControl(*p)) ++p;
      if (p > run) {
        out_.Glyphs(run, static_cast<size_t>(p - run));
        continue;
      }
      // ESC [ in one piece goes straight to the sequence's bytes.
      if (*p == 0x1B && end - p >= 2 && p[1] == '[') {
        Escape(p[1]);
        p += 2;
      } else {
        Control(*p++);
        continue;
      }
    } else if (state_ == State::kEscape) {
      Escape(*p++);
      continue;
    }
    // The sequence's state in locals while its bytes are read.
    Sequence seq = seq_;
    Step step = Step::kMore;
    while (p < end && (step = SequenceByte(*p++, seq, params_.data())) == Step::kMore) {
    }
    seq_ = seq;
    if (step != Step::kMore) EndSequence(step, p[-1]);
  }
}

template <class Grid>
void BasicAnsiDriver<Grid>::Dispatch(uint8_t final_byte) {
  switch (final_byte) {
    case 'H':
    case 'f': out_.MoveTo(Param(0, 1, 1), Param(1, 1, 1)); break;
    case 'A': out_.MoveBy(-Param(0, 1, 1), 0); break;
    case 'B': out_.MoveBy(Param(0, 1, 1), 0); break;
    case 'C': out_.MoveBy(0, Param(0, 1, 1)); break;
    case 'D': out_.MoveBy(0, -Param(0, 1, 1)); break;
    case 'J': out_.Clear(); break;
    case 'K': out_.ClearToLineEnd(); break;
    case 's':
      if (saved_valid_ && saved_row_ == out_.row() && saved_col_ == out_.col()) {
        ++delay_units;
        if (on_delay_unit) on_delay_unit();
      }
      saved_valid_ = true;
      saved_row_ = out_.row();
      saved_col_ = out_.col();
      break;
    case 'u': out_.MoveTo(saved_row_, saved_col_); break;
    case 'm': SelectRendition(); break;
    default: break;  // h, l, n and the rest change nothing here
  }
}

template <class Grid>
void BasicAnsiDriver<Grid>::SelectRendition() {
  if (seq_.count == 0) fg_ = 7, bg_ = 0, bold_ = blink_ = false;
  for (int i = 0; i < seq_.count; ++i) {
    int p = params_[i] < 0 ? 0 : params_[i];
    if (p == 0) {
      fg_ = 7;
      bg_ = 0;
      bold_ = blink_ = false;
    } else if (p == 1) {
      bold_ = true;
    } else if (p == 5) {
      blink_ = ice_colours_;
    } else if (p == 7) {
      std::swap(fg_, bg_);
    } else if (p >= 30 && p <= 37) {
      fg_ = ansi_detail::kAnsiToPc[p - 30];
    } else if (p >= 40 && p <= 47) {
      bg_ = ansi_detail::kAnsiToPc[p - 40];
    }
  }
  out_.attr = static_cast<uint8_t>(fg_ | (bold_ ? 8 : 0) | (bg_ << 4) | (blink_ ? 0x80 : 0));
}

}  // namespace pc
