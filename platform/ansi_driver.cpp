#include "platform/ansi_driver.h"

#include <algorithm>

namespace pc {
namespace {

// ANSI colour order (black, red, green, brown, blue, magenta, cyan, grey)
// to the PC's (black, blue, green, cyan, red, magenta, brown, grey).
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kParamCap = 9999;

// Bytes the driver acts on in the ground state; every other byte is a glyph.
constexpr std::array<bool, 256> kControl = [] {
  std::array<bool, 256> t{};
  for (int b : {0x1B, 0x0D, 0x0A, 0x08, 0x07, 0x09}) t[b] = true;
  return t;
}();
constexpr bool IsControl(uint8_t b) { return kControl[b]; }

}  // namespace

void AnsiDriver::Reset() {
  state_ = State::kGround;
  fg_ = 7;
  bg_ = 0;
  bold_ = false;
  saved_valid_ = false;
  saved_row_ = saved_col_ = 1;
}

int AnsiDriver::Param(int i, int fallback, int min) const {
  int v = i < param_count_ ? params_[i] : -1;
  if (v < 0) v = fallback;
  return std::max(v, min);
}

void AnsiDriver::LineFeed() {
  Cursor& c = screen_.cursor;
  if (c.row == kTextRows)
    screen_.ScrollUp(1, kTextRows, attr());
  else
    ++c.row;
}

void AnsiDriver::Printable(uint8_t byte) {
  Cursor& c = screen_.cursor;
  screen_.Put(c.row, c.col, byte, attr());
  if (c.col == kTextCols) {
    c.col = 1;
    LineFeed();
  } else {
    ++c.col;
  }
}

const uint8_t* AnsiDriver::GlyphRun(const uint8_t* p, const uint8_t* end) {
  Cursor& c = screen_.cursor;
  const uint8_t a = attr();
  while (p < end && !IsControl(*p)) {
    // Up to the end of the row without a wrap check per byte.
    int room = kTextCols - c.col + 1;
    Cell* row = &screen_.At(c.row, c.col);
    int n = 0;
    while (n < room && p + n < end && !IsControl(p[n])) {
      row[n] = Cell{p[n], a};
      ++n;
    }
    p += n;
    c.col += n;
    if (c.col > kTextCols) {
      c.col = 1;
      LineFeed();
    }
  }
  ++screen_.generation;
  return p;
}

const uint8_t* AnsiDriver::WholeSequence(const uint8_t* p, const uint8_t* end) {
  if (end - p < 3 || p[1] != '[') return nullptr;
  int count = 0;
  int value = -1;
  for (const uint8_t* q = p + 2; q < end; ++q) {
    uint8_t b = *q;
    if (b >= '0' && b <= '9') {
      value = value < 0 ? b - '0' : std::min(kParamCap, value * 10 + (b - '0'));
    } else if (b == ';') {
      if (count == kMaxParams) return nullptr;
      params_[count++] = value;
      value = -1;
    } else if (b >= 0x40 && b <= 0x7E) {
      // As in Put: a trailing ';' adds no empty parameter of its own.
      if (value >= 0) {
        if (count == kMaxParams) return nullptr;
        params_[count++] = value;
      }
      param_count_ = count;
      Dispatch(b);
      return q + 1;
    } else if (b < 0x20 || b > 0x3F) {
      return nullptr;
    }
  }
  return nullptr;
}

void AnsiDriver::Write(std::string_view bytes) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    if (state_ == State::kGround) {
      if (!IsControl(*p)) {
        p = GlyphRun(p, end);
        continue;
      }
      if (*p == 0x1B) {
        if (const uint8_t* next = WholeSequence(p, end)) {
          p = next;
          continue;
        }
      }
    }
    Put(*p++);
  }
}

void AnsiDriver::Put(uint8_t byte) {
  Cursor& c = screen_.cursor;
  switch (state_) {
    case State::kGround:
      switch (byte) {
        case 0x1B: state_ = State::kEscape; return;
        case '\r': c.col = 1; return;
        case '\n': LineFeed(); return;
        case '\b': c.col = std::max(1, c.col - 1); return;
        case '\a':
          if (on_bell) on_bell();
          return;
        case '\t':
          do Printable(' ');
          while ((c.col - 1) % 8 != 0);
          return;
        default: Printable(byte); return;
      }
    case State::kEscape:
      if (byte == '[') {
        state_ = State::kCsi;
        param_count_ = 0;
        param_started_ = false;
        params_.fill(-1);
        return;
      }
      // ESC followed by anything else: the pair is dropped.
      state_ = State::kGround;
      return;
    case State::kCsi:
    case State::kDrop:
      if (byte >= '0' && byte <= '9') {
        if (state_ == State::kDrop) return;
        if (!param_started_) {
          if (param_count_ == kMaxParams) {
            state_ = State::kDrop;
            return;
          }
          params_[param_count_++] = 0;
          param_started_ = true;
        }
        int& p = params_[param_count_ - 1];
        p = std::min(kParamCap, p * 10 + (byte - '0'));
        return;
      }
      if (byte == ';') {
        if (state_ == State::kDrop) return;
        if (!param_started_) {
          if (param_count_ == kMaxParams) {
            state_ = State::kDrop;
            return;
          }
          params_[param_count_++] = -1;
        }
        param_started_ = false;
        return;
      }
      if (byte >= 0x40 && byte <= 0x7E) {
        bool drop = state_ == State::kDrop;
        state_ = State::kGround;
        if (!drop) Dispatch(byte);
        return;
      }
      if (byte >= 0x20 && byte <= 0x3F) return;  // private and intermediate bytes
      // A control byte inside a sequence ends it; the byte itself is dropped.
      state_ = State::kGround;
      return;
  }
}

void AnsiDriver::Dispatch(uint8_t final_byte) {
  Cursor& c = screen_.cursor;
  switch (final_byte) {
    case 'H':
    case 'f':
      c.row = std::min(kTextRows, Param(0, 1, 1));
      c.col = std::min(kTextCols, Param(1, 1, 1));
      break;
    case 'A': c.row = std::max(1, c.row - Param(0, 1, 1)); break;
    case 'B': c.row = std::min(kTextRows, c.row + Param(0, 1, 1)); break;
    case 'C': c.col = std::min(kTextCols, c.col + Param(0, 1, 1)); break;
    case 'D': c.col = std::max(1, c.col - Param(0, 1, 1)); break;
    case 'J':
      screen_.Fill(1, kTextRows, attr());
      c.row = c.col = 1;
      break;
    case 'K':
      for (int col = c.col; col <= kTextCols; ++col) screen_.Put(c.row, col, ' ', attr());
      break;
    case 's':
      if (saved_valid_ && saved_row_ == c.row && saved_col_ == c.col) {
        ++delay_units;
        if (on_delay_unit) on_delay_unit();
      }
      saved_valid_ = true;
      saved_row_ = c.row;
      saved_col_ = c.col;
      break;
    case 'u':
      c.row = saved_row_;
      c.col = saved_col_;
      break;
    case 'm': SelectRendition(); break;
    default: break;  // h, l, n and the rest change nothing here
  }
}

void AnsiDriver::SelectRendition() {
  if (param_count_ == 0) {
    fg_ = 7;
    bg_ = 0;
    bold_ = false;
    return;
  }
  for (int i = 0; i < param_count_; ++i) {
    int p = params_[i] < 0 ? 0 : params_[i];
    if (p == 0) {
      fg_ = 7;
      bg_ = 0;
      bold_ = false;
    } else if (p == 1) {
      bold_ = true;
    } else if (p == 7) {
      std::swap(fg_, bg_);
    } else if (p >= 30 && p <= 37) {
      fg_ = kAnsiToPc[p - 30];
    } else if (p >= 40 && p <= 47) {
      bg_ = kAnsiToPc[p - 40];
    }
  }
}

}  // namespace pc
