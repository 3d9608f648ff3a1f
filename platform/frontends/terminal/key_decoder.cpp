#define NCURSES_WIDECHAR 1
#include "platform/frontends/terminal/key_decoder.h"

#include <ncursesw/curses.h>

#include <array>

#include "platform/cp437.h"

namespace pc::term {
namespace {

using P = PcKey;
constexpr Decoded kDropped{};

Decoded FromCode(BiosCode c) {
  if (c == kNoCode) return kDropped;
  return {Decoded::kKey, ToBiosKey(c)};
}

// The key and column that type each ASCII character: the first in PC order,
// so the main block wins over the keypad and Backspace, Tab, Enter and Esc
// over Ctrl+H, I, M and [.
struct TypedBy {
  PcKey key = P::kNone;
  KeyColumn column = KeyColumn::kNormal;
};
constexpr std::array<TypedBy, 128> BuildAsciiKeys() {
  std::array<TypedBy, 128> t{};
  for (const PcKeyInfo& row : kPcKeys) {
    for (KeyColumn c : {KeyColumn::kNormal, KeyColumn::kShift, KeyColumn::kCtrl}) {
      const BiosCode v = row.codes[static_cast<int>(c)];
      const uint8_t ch = v & 0xFF;
      if (v != kNoCode && ch != 0 && ch < 128 && t[ch].key == P::kNone) t[ch] = {row.key, c};
    }
  }
  // What terminals send for keys without a character there: NUL is Ctrl+2
  // (Ctrl+@, Ctrl+Space), DEL the Backspace key, LF Ctrl+J (Enter comes as CR).
  t[0] = {P::k2, KeyColumn::kCtrl};
  t[0x7F] = {P::kBackspace, KeyColumn::kNormal};
  t['\n'] = {P::kJ, KeyColumn::kCtrl};
  return t;
}
constexpr std::array<TypedBy, 128> kAsciiKeys = BuildAsciiKeys();
static_assert(kAsciiKeys['*'].key == P::k8 && kAsciiKeys['\t'].key == P::kTab);

constexpr KeyMods ModsOf(KeyColumn c, bool alt) {
  return KeyMods{.shift = c == KeyColumn::kShift, .ctrl = c == KeyColumn::kCtrl, .alt = alt};
}

constexpr P kFunctionKeys[12] = {P::kF1, P::kF2, P::kF3, P::kF4,  P::kF5,  P::kF6,
                                 P::kF7, P::kF8, P::kF9, P::kF10, P::kF11, P::kF12};
// curses numbers the function keys on in groups of twelve, as xterm sends
// them: plain, Shift, Ctrl, Ctrl+Shift, Alt, Alt+Shift (F61-F63).
constexpr KeyMods kFunctionGroups[] = {{},
                                       {.shift = true},
                                       {.ctrl = true},
                                       {.shift = true, .ctrl = true},
                                       {.alt = true},
                                       {.shift = true, .alt = true}};

// curses' own codes for keys: the cursor and editing keys, alone and with
// Shift, and the suspend key that the Linux console's description makes of ^Z.
struct CursesKey {
  int code;
  PcKey key;
  KeyMods mods;
};
constexpr KeyMods kShift{.shift = true};
const CursesKey kCursesKeys[] = {
    {KEY_UP, P::kUp, {}},          {KEY_SR, P::kUp, kShift},
    {KEY_DOWN, P::kDown, {}},      {KEY_SF, P::kDown, kShift},
    {KEY_LEFT, P::kLeft, {}},      {KEY_SLEFT, P::kLeft, kShift},
    {KEY_RIGHT, P::kRight, {}},    {KEY_SRIGHT, P::kRight, kShift},
    {KEY_HOME, P::kHome, {}},      {KEY_SHOME, P::kHome, kShift},
    {KEY_A1, P::kHome, {}},        {KEY_END, P::kEnd, {}},
    {KEY_SEND, P::kEnd, kShift},   {KEY_C1, P::kEnd, {}},
    {KEY_PPAGE, P::kPgUp, {}},     {KEY_SPREVIOUS, P::kPgUp, kShift},
    {KEY_A3, P::kPgUp, {}},        {KEY_NPAGE, P::kPgDn, {}},
    {KEY_SNEXT, P::kPgDn, kShift}, {KEY_C3, P::kPgDn, {}},
    {KEY_IC, P::kIns, {}},         {KEY_SIC, P::kIns, kShift},
    {KEY_DC, P::kDel, {}},         {KEY_SDC, P::kDel, kShift},
    {KEY_BTAB, P::kTab, kShift},   {KEY_BACKSPACE, P::kBackspace, {}},
    {KEY_ENTER, P::kEnter, {}},    {KEY_SUSPEND, P::kZ, {.ctrl = true}},
};

// The keys of ESC [ n ~, by n: the VT220's numbers, Home 7 and End 8 as
// rxvt sends them.
constexpr PcKey KeyByNumber(int n) {
  switch (n) {
    case 1:
    case 7: return P::kHome;
    case 2: return P::kIns;
    case 3: return P::kDel;
    case 4:
    case 8: return P::kEnd;
    case 5: return P::kPgUp;
    case 6: return P::kPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return kFunctionKeys[n - 11];
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return kFunctionKeys[n - 12];
    case 23:
    case 24: return kFunctionKeys[n - 13];
    default: return P::kNone;
  }
}

// The keys of ESC [ x and ESC O x, by the final byte x.
constexpr PcKey KeyByFinal(char final) {
  switch (final) {
    case 'A': return P::kUp;
    case 'B': return P::kDown;
    case 'C': return P::kRight;
    case 'D': return P::kLeft;
    case 'H': return P::kHome;
    case 'F': return P::kEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return kFunctionKeys[final - 'P'];
    default: return P::kNone;
  }
}

// The keypad in application mode, ESC O x by x: the VT100's keypad keys,
// each on the PC keypad key in its place. The VT100's comma is where the
// PC has +, and PuTTY sends it for +.
constexpr PcKey KeypadByFinal(char final) {
  constexpr P kDigits[] = {P::kPad0, P::kPad1, P::kPad2, P::kPad3, P::kPad4,
                           P::kPad5, P::kPad6, P::kPad7, P::kPad8, P::kPad9};
  if (final >= 'p' && final <= 'y') return kDigits[final - 'p'];
  switch (final) {
    case 'M': return P::kPadEnter;
    case 'j': return P::kPadStar;
    case 'k':
    case 'l': return P::kPadPlus;
    case 'm': return P::kPadMinus;
    case 'n': return P::kPadPeriod;
    case 'o': return P::kPadSlash;
    default: return P::kNone;
  }
}

// xterm's modifier parameter: 1 plus the sum of Shift 1, Alt 2, Ctrl 4 (Meta 8 as Alt).
KeyMods XtermMods(int param) {
  const int bits = param - 1;
  return KeyMods{.shift = (bits & 1) != 0, .ctrl = (bits & 4) != 0, .alt = (bits & 10) != 0};
}

}  // namespace

uint8_t AsciiScanCode(char32_t ch) {
  if (ch < 0x20 || ch >= 0x7F) return 0;
  return Info(kAsciiKeys[ch].key).make;
}

Decoded KeyDecoder::Char(char32_t ch, bool alt) const {
  if (ch < 0x80) {
    const TypedBy t = kAsciiKeys[ch];
    return FromCode(CodeFor(t.key, ModsOf(t.column, alt)));
  }
  if (alt) return kDropped;
  if (ch < 0xA0) return kDropped;  // C1 controls: no key sends them
  // The code page's own glyphs from 127 up (the house, the accented letters,
  // the box pieces) are typed characters; the glyphs of 1-31 stand for
  // control codes, which only Ctrl+letter gives.
  if (auto byte = UnicodeToCp437(ch); byte && *byte >= 0x7F) return {Decoded::kKey, {*byte, 0}};
  return {Decoded::kBell, {}};
}

Decoded KeyDecoder::KeyCode(int code, bool alt) const {
  // The string the description binds to the code says which key it is
  // (the VT100's kf5-kf10 are its keypad's 4-9 by their strings).
  if (auto it = learned_.find(code); it != learned_.end()) {
    Press press = it->second;
    press.mods.alt = press.mods.alt || alt;
    return FromCode(CodeFor(press.key, press.mods));
  }
  if (code >= KEY_F(1) && code <= KEY_F(63)) {
    const int n = code - KEY_F(1);
    KeyMods mods = kFunctionGroups[n / 12];
    mods.alt = mods.alt || alt;
    return FromCode(CodeFor(kFunctionKeys[n % 12], mods));
  }
  KeyDecoder::Press press;
  for (const CursesKey& k : kCursesKeys)
    if (k.code == code) press = {k.key, k.mods};
  press.mods.alt = press.mods.alt || alt;
  return FromCode(CodeFor(press.key, press.mods));
}

namespace {

// The press a control sequence stands for; PcKey::kNone when it is no key's.
// ctrl_arrows_ss3: ESC O A to D are Ctrl with the cursor keys (PuTTY's).
KeyDecoder::Press ParseSequence(char introducer, std::string_view body, bool ctrl_arrows_ss3) {
  constexpr KeyDecoder::Press kNoKey{};
  if (body.empty()) return kNoKey;
  const char final = body.back();
  std::string_view params = body.substr(0, body.size() - 1);
  // The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
  if (introducer == '[' && params == "[") {
    if (final < 'A' || final > 'E') return kNoKey;
    return {kFunctionKeys[final - 'A'], {}};
  }
  // Up to two decimal parameters; anything else (private markers,
  // intermediate bytes) is no key.
  int p[2] = {0, 0};
  int count = params.empty() ? 0 : 1;
  for (char c : params) {
    if (c == ';') {
      if (++count > 2) return kNoKey;
    } else if (c >= '0' && c <= '9') {
      int& v = p[count - 1];
      v = v * 10 + (c - '0');
      if (v > 999) return kNoKey;
    } else {
      return kNoKey;
    }
  }
  PcKey key = P::kNone;
  KeyMods mods{};
  int modifier = 1;  // xterm's: 1 + Shift 1 + Alt 2 + Ctrl 4
  if (final == '~' || final == '^' || final == '$' || final == '@') {
    if (introducer != '[') return kNoKey;
    key = KeyByNumber(p[0]);
    if (final == '~') {
      if (count == 2) modifier = p[1];
    } else if (count == 1) {
      // rxvt: ^ Ctrl, $ Shift, @ Ctrl+Shift.
      mods.ctrl = final != '$';
      mods.shift = final != '^';
    } else {
      return kNoKey;
    }
  } else if (final >= 'a' && final <= 'd') {
    // rxvt's Shift (ESC [) and Ctrl (ESC O) with the arrows.
    constexpr P kArrows[] = {P::kUp, P::kDown, P::kRight, P::kLeft};
    if (count != 0) return kNoKey;
    key = kArrows[final - 'a'];
    (introducer == '[' ? mods.shift : mods.ctrl) = true;
  } else if (final == 'Z' && introducer == '[') {
    if (count != 0) return kNoKey;
    key = P::kTab;
    mods.shift = true;
  } else if (introducer == 'O' && KeypadByFinal(final) != P::kNone) {
    // Only a terminal with Num Lock on sends the digits so.
    key = KeypadByFinal(final);
    mods.num = true;
    if (count > 0) modifier = p[count - 1];
  } else {
    // ESC [ 1 ; 5 C as xterm sends it; ESC [ 5 C and ESC O 5 C as older
    // terminals did.
    key = KeyByFinal(final);
    if (count > 0) modifier = p[count - 1];
    if (ctrl_arrows_ss3 && introducer == 'O' && count == 0 && final >= 'A' && final <= 'D')
      mods.ctrl = true;
  }
  if (key == P::kNone || modifier < 1 || modifier > 16) return kNoKey;
  const KeyMods m = XtermMods(modifier);
  mods.shift = mods.shift || m.shift;
  mods.ctrl = mods.ctrl || m.ctrl;
  mods.alt = m.alt;
  return {key, mods};
}

}  // namespace

Decoded KeyDecoder::Sequence(char introducer, std::string_view body, bool alt) const {
  // The answer to a status request: "ready" (0) or "malfunction" (3).
  if (introducer == '[' && (body == "0n" || body == "3n")) return {Decoded::kReport, {}};
  Press press = ParseSequence(introducer, body, ctrl_arrows_ss3_);
  press.mods.alt = press.mods.alt || alt;
  return FromCode(CodeFor(press.key, press.mods));
}

void KeyDecoder::LearnKeyCode(int code, std::string_view bound) {
  if (bound.size() < 3 || bound[0] != 27 || (bound[1] != '[' && bound[1] != 'O')) return;
  const Press press = ParseSequence(bound[1], bound.substr(2), ctrl_arrows_ss3_);
  if (press.key != P::kNone) learned_[code] = press;
}

Utf8Reader::Result Utf8Reader::Feed(uint8_t b) {
  Result r;
  if (need_ > 0) {
    if (b >= lo_ && b <= hi_) {
      cp_ = cp_ << 6 | (b & 0x3F);
      lo_ = 0x80;
      hi_ = 0xBF;
      if (--need_ == 0) r.ch = cp_;
      return r;
    }
    // Cut short: b starts afresh.
    need_ = 0;
    ++r.broken;
  }
  // The ranges keep out overlong forms, surrogates and code points past U+10FFFF.
  lo_ = 0x80;
  hi_ = 0xBF;
  if (b < 0x80) {
    r.ch = b;
  } else if (b >= 0xC2 && b <= 0xDF) {
    need_ = 1;
    cp_ = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need_ = 2;
    cp_ = b & 0x0F;
    lo_ = b == 0xE0 ? 0xA0 : 0x80;
    hi_ = b == 0xED ? 0x9F : 0xBF;
  } else if (b >= 0xF0 && b <= 0xF4) {
    need_ = 3;
    cp_ = b & 0x07;
    lo_ = b == 0xF0 ? 0x90 : 0x80;
    hi_ = b == 0xF4 ? 0x8F : 0xBF;
  } else {
    ++r.broken;  // a stray continuation byte, C0, C1 or F5-FF: never UTF-8 here
  }
  return r;
}

bool Utf8Reader::Drop() {
  const bool was = need_ > 0;
  need_ = 0;
  lo_ = 0x80;
  hi_ = 0xBF;
  return was;
}

namespace {
constexpr size_t kMaxSequence = 32;  // longer control sequences are dropped whole
}  // namespace

namespace {
constexpr size_t kMaxOsc = 256;  // longer operating system commands are still dropped whole
}  // namespace

void KeyStream::Byte(uint8_t b) {
  if (state_ == State::kOsc) {
    if (b == 0x07) {
      state_ = State::kGround;  // BEL ends it
    } else if (b == 0x1b) {
      state_ = State::kOscEsc;
    } else if (body_.size() < kMaxOsc) {
      body_ += static_cast<char>(b);
    }
    return;
  }
  if (state_ == State::kOscEsc) {
    state_ = State::kGround;
    if (b == '\\') return;  // ST ends it
    // An ESC alone ended it (rxvt-unicode ends its answers so) when another
    // ESC follows; else it starts the next sequence.
    if (b != 0x1b) state_ = State::kEsc;
  }
  if (state_ == State::kSequence) {
    if (b >= 0x20 && b <= 0x3F) {  // parameter and intermediate bytes
      if (body_.size() < kMaxSequence)
        body_ += static_cast<char>(b);
      else
        overlong_ = true;
      return;
    }
    if (introducer_ == '[' && body_.empty() && b == '[') {  // the Linux console's ESC [ [
      body_.push_back('[');
      return;
    }
    if (b >= 0x40 && b <= 0x7E) {
      body_ += static_cast<char>(b);
      state_ = State::kGround;
      sink_(overlong_ ? Decoded{} : decoder_.Sequence(introducer_, body_, prefixed_));
      return;
    }
    BreakSequence();  // b is no part of it: b is a key of its own
  }
  if (cp437_ && b >= 0x80) {
    Char(Cp437ToUnicode(b));
    return;
  }
  const Utf8Reader::Result r = utf8_.Feed(b);
  Broken(r.broken);
  if (r.ch) Char(*r.ch);
}

void KeyStream::KeyCode(int code) {
  if (state_ == State::kSequence) BreakSequence();
  if (state_ == State::kOsc || state_ == State::kOscEsc) BreakOsc();
  if (utf8_.Drop()) Broken(1);
  const bool alt = state_ != State::kGround;
  if (state_ == State::kEscEsc) sink_(decoder_.Char(27, false));
  state_ = State::kGround;
  sink_(decoder_.KeyCode(code, alt));
}

void KeyStream::Finish() {
  if (state_ == State::kSequence) BreakSequence();
  if (state_ == State::kOsc || state_ == State::kOscEsc) BreakOsc();
  if (utf8_.Drop()) Broken(1);
  if (state_ == State::kEscEsc) sink_(decoder_.Char(27, false));
  if (state_ != State::kGround) sink_(decoder_.Char(27, false));
  state_ = State::kGround;
}

void KeyStream::Char(char32_t ch) {
  switch (state_) {
    case State::kGround:
      if (ch == 27)
        state_ = State::kEsc;
      else
        sink_(decoder_.Char(ch, false));
      return;
    case State::kEsc:
      // ESC starts Alt+key when the key follows at once; a second ESC may
      // still be the Alt of a key's sequence (rxvt's ESC ESC [ A).
      if (ch == 27) {
        state_ = State::kEscEsc;
      } else if (ch == '[' || ch == 'O') {
        StartSequence(static_cast<char>(ch), false);
      } else if (ch == ']') {
        state_ = State::kOsc;
        body_.clear();
      } else {
        state_ = State::kGround;
        sink_(decoder_.Char(ch, true));
      }
      return;
    case State::kEscEsc:
      if (ch == '[' || ch == 'O') {
        StartSequence(static_cast<char>(ch), true);
        return;
      }
      sink_(decoder_.Char(27, false));  // the first ESC was the Esc key
      if (ch != 27) {
        state_ = State::kGround;
        sink_(decoder_.Char(ch, true));
      }
      return;
    case State::kSequence:
    case State::kOsc:
    case State::kOscEsc: return;  // Byte() keeps these to itself
  }
}

void KeyStream::StartSequence(char introducer, bool prefixed) {
  state_ = State::kSequence;
  introducer_ = introducer;
  prefixed_ = prefixed;
  overlong_ = false;
  body_.clear();
}

void KeyStream::BreakSequence() {
  state_ = State::kGround;
  if (!body_.empty()) return;  // a sequence cut short: no key, dropped whole
  // ESC [ or ESC O alone: Alt+[ or Alt+O.
  if (prefixed_) sink_(decoder_.Char(27, false));
  sink_(decoder_.Char(static_cast<unsigned char>(introducer_), true));
}

void KeyStream::BreakOsc() {
  const bool alone = state_ == State::kOsc && body_.empty();
  state_ = State::kGround;
  if (alone) sink_(decoder_.Char(']', true));
}

void KeyStream::Broken(int count) {
  if (count == 0) return;
  // After ESC the broken character takes the place of the key: Alt is used up.
  if (state_ == State::kEscEsc) sink_(decoder_.Char(27, false));
  state_ = State::kGround;
  for (int i = 0; i < count; ++i) sink_(Decoded{Decoded::kBell, {}});
}

}  // namespace pc::term
