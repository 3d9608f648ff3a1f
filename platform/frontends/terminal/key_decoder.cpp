#define NCURSES_WIDECHAR 1
#include "platform/frontends/terminal/key_decoder.h"

#include <ncursesw/curses.h>

#include "platform/cp437.h"

namespace pc::term {
namespace {

constexpr Decoded Key(uint8_t ch, uint8_t scan) { return {Decoded::kKey, BiosKey{ch, scan}}; }
constexpr Decoded kDropped{};

// Scan codes of the letters a-z.
constexpr uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                     0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                     0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// BIOS extended codes of F1-F12 alone and with Shift, Ctrl, Alt.
constexpr uint8_t kFnPlain[12] = {59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 133, 134};
constexpr uint8_t kFnShift[12] = {84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 135, 136};
constexpr uint8_t kFnCtrl[12] = {94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 137, 138};
constexpr uint8_t kFnAlt[12] = {104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 139, 140};

// The punctuation keys of the US layout: both characters of a key and its
// scan code.
struct PunctuationKey {
  char plain, shifted;
  uint8_t scan;
};
constexpr PunctuationKey kPunctuation[] = {
    {'0', ')', 0x0B}, {'-', '_', 0x0C},  {'=', '+', 0x0D}, {'[', '{', 0x1A},  {']', '}', 0x1B},
    {';', ':', 0x27}, {'\'', '"', 0x28}, {'`', '~', 0x29}, {'\\', '|', 0x2B}, {',', '<', 0x33},
    {'.', '>', 0x34}, {'/', '?', 0x35},  {' ', ' ', 0x39},
};
// Shift with the digit row: !@#$%^&*( on keys 1-9.
constexpr char kShiftedDigits[] = "!@#$%^&*(";

}  // namespace

uint8_t AsciiScanCode(char32_t ch) {
  if (ch >= 'a' && ch <= 'z') return kLetterScan[ch - 'a'];
  if (ch >= 'A' && ch <= 'Z') return kLetterScan[ch - 'A'];
  if (ch >= '1' && ch <= '9') return static_cast<uint8_t>(0x02 + (ch - '1'));
  for (int i = 0; i < 9; ++i)
    if (ch == static_cast<char32_t>(kShiftedDigits[i])) return static_cast<uint8_t>(0x02 + i);
  for (const PunctuationKey& k : kPunctuation)
    if (ch == static_cast<char32_t>(k.plain) || ch == static_cast<char32_t>(k.shifted))
      return k.scan;
  return 0;
}

Decoded KeyDecoder::Char(char32_t ch, bool alt) const {
  if (alt) {
    if (ch >= 'a' && ch <= 'z') return Key(0, kLetterScan[ch - 'a']);
    if (ch >= 'A' && ch <= 'Z') return Key(0, kLetterScan[ch - 'A']);
    if (ch >= '1' && ch <= '9') return Key(0, static_cast<uint8_t>(120 + (ch - '1')));
    if (ch == '0') return Key(0, 129);
    if (ch == '-') return Key(0, 130);
    if (ch == '=') return Key(0, 131);
    return kDropped;
  }
  switch (ch) {
    case 0: return Key(0, 0x03);  // Ctrl+2 (Ctrl+@, Ctrl+Space)
    case 8:
    case 127: return Key(8, 0x0E);
    case 9: return Key(9, 0x0F);
    case 10: return Key(10, 0x24);  // Ctrl+J; Enter comes as CR
    case 13: return Key(13, 0x1C);
    case 27: return Key(27, 0x01);
    case 28: return Key(28, 0x2B);
    case 29: return Key(29, 0x1B);
    case 30: return Key(30, 0x07);
    case 31: return Key(31, 0x0C);
    default: break;
  }
  if (ch >= 1 && ch <= 26) return Key(static_cast<uint8_t>(ch), kLetterScan[ch - 1]);
  if (ch >= 0x20 && ch < 0x7F) return Key(static_cast<uint8_t>(ch), AsciiScanCode(ch));
  if (ch >= 0x80 && ch < 0xA0) return kDropped;  // C1 controls: no key sends them
  // The code page's own glyphs from 127 up (the house, the accented letters,
  // the box pieces) are typed characters; the glyphs of 1-31 stand for
  // control codes, which only Ctrl+letter gives.
  if (auto byte = UnicodeToCp437(ch); byte && *byte >= 0x7F) return Key(*byte, 0);
  return {Decoded::kBell, {}};
}

Decoded KeyDecoder::KeyCode(int code, bool alt) const {
  if (code >= KEY_F(1) && code <= KEY_F(60)) {
    int n = code - KEY_F(1);  // 0-59: plain, Shift, Ctrl, Ctrl+Shift, Alt
    int group = n / 12, i = n % 12;
    if (alt && group == 0) return Key(0, kFnAlt[i]);
    if (alt) return kDropped;
    switch (group) {
      case 0: return Key(0, kFnPlain[i]);
      case 1: return Key(0, kFnShift[i]);
      case 2:
      case 3: return Key(0, kFnCtrl[i]);  // Ctrl wins over Shift, as in the BIOS
      default: return Key(0, kFnAlt[i]);
    }
  }
  if (alt) return kDropped;  // Alt with cursor keys: enhanced codes nothing reads
  switch (code) {
    case KEY_UP:
    case KEY_SR: return Key(0, 72);
    case KEY_DOWN:
    case KEY_SF: return Key(0, 80);
    case KEY_LEFT:
    case KEY_SLEFT: return Key(0, 75);
    case KEY_RIGHT:
    case KEY_SRIGHT: return Key(0, 77);
    case KEY_HOME:
    case KEY_SHOME:
    case KEY_A1: return Key(0, 71);
    case KEY_END:
    case KEY_SEND:
    case KEY_C1: return Key(0, 79);
    case KEY_PPAGE:
    case KEY_SPREVIOUS:
    case KEY_A3: return Key(0, 73);
    case KEY_NPAGE:
    case KEY_SNEXT:
    case KEY_C3: return Key(0, 81);
    case KEY_IC:
    case KEY_SIC: return Key(0, 82);
    case KEY_DC:
    case KEY_SDC: return Key(0, 83);
    case KEY_BTAB: return Key(0, 15);
    case KEY_BACKSPACE: return Key(8, 0x0E);
    case KEY_ENTER: return Key(13, 0x1C);
    default: break;
  }
  if (auto it = extended_.find(code); it != extended_.end()) return {Decoded::kKey, it->second};
  return kDropped;
}

// xterm's modifier digits: 5 is Ctrl, 6 Ctrl+Shift (Ctrl wins).
const KeyDecoder::Named KeyDecoder::kExtendedNames[] = {
    {"kLFT5", {0, 115}},
    {"kRIT5", {0, 116}},
    {"kEND5", {0, 117}},
    {"kNXT5", {0, 118}},
    {"kHOM5", {0, 119}},
    {"kPRV5", {0, 132}},
    {"kUP5", {0, 141}},
    {"kDN5", {0, 145}},
    {"kIC5", {0, 146}},
    {"kDC5", {0, 147}},
    {"kLFT6", {0, 115}},
    {"kRIT6", {0, 116}},
    {"kEND6", {0, 117}},
    {"kNXT6", {0, 118}},
    {"kHOM6", {0, 119}},
    {"kPRV6", {0, 132}},
    {"kUP6", {0, 141}},
    {"kDN6", {0, 145}},
    {"kIC6", {0, 146}},
    {"kDC6", {0, 147}},
    // Shift alone changes none of these keys' BIOS codes.
    {"kUP", {0, 72}},
    {"kDN", {0, 80}},
    {"kHOM2", {0, 71}},
    {"kEND2", {0, 79}},
    {"kPRV2", {0, 73}},
    {"kNXT2", {0, 81}},
    {"kDC2", {0, 83}},
    {"kIC2", {0, 82}},
};
const int KeyDecoder::kExtendedNameCount =
    static_cast<int>(sizeof kExtendedNames / sizeof kExtendedNames[0]);

}  // namespace pc::term
