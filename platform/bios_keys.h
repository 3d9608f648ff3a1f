// The PC keyboard as the BIOS and the keyboard controller see it: the keys
// int 16h hands out, and the one table of physical keys that every front end
// translates into. A front end names a host key by its PcKey; the table gives
// the scan code set 1 bytes and the BIOS code for each shift state.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>

namespace pc {

// A key as the BIOS buffer holds it: character and scan code. An extended
// key has character 0. Ctrl+Break is (0, 0); Ctrl+C is (3, 0x2E).
struct BiosKey {
  uint8_t ch = 0;
  uint8_t scan = 0;
  bool operator==(const BiosKey&) const = default;
};
constexpr BiosKey kCtrlBreak{0, 0};
constexpr BiosKey kCtrlC{3, 0x2E};
inline bool IsBreakKey(BiosKey k) { return k == kCtrlBreak || k == kCtrlC; }

// Whether a key is read as an extended key (0, then its scan code): character
// 0, or E0h with a scan code, which the enhanced BIOS gives for the grey keys.
// A typed E0h (the code page's alpha) has scan code 0.
constexpr bool IsExtendedKey(BiosKey k) { return k.ch == 0 || (k.ch == 0xE0 && k.scan != 0); }

// The keys of a PC/AT enhanced (102-key) keyboard in PC order: the main block
// and keypad by their make codes, then the keys sent after E0h.
// clang-format off
enum class PcKey : uint8_t {
  kNone,
  kEsc, k1, k2, k3, k4, k5, k6, k7, k8, k9, k0, kMinus, kEquals, kBackspace,
  kTab, kQ, kW, kE, kR, kT, kY, kU, kI, kO, kP, kLeftBracket, kRightBracket, kEnter,
  kLeftCtrl, kA, kS, kD, kF, kG, kH, kJ, kK, kL, kSemicolon, kApostrophe, kGrave,
  kLeftShift, kBackslash, kZ, kX, kC, kV, kB, kN, kM, kComma, kPeriod, kSlash, kRightShift,
  kPadStar, kLeftAlt, kSpace, kCapsLock,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kNumLock, kScrollLock,
  kPad7, kPad8, kPad9, kPadMinus, kPad4, kPad5, kPad6, kPadPlus, kPad1, kPad2, kPad3,
  kPad0, kPadPeriod, kIntlBackslash, kF11, kF12,
  kPadEnter, kRightCtrl, kPadSlash, kRightAlt, kHome, kUp, kPgUp, kLeft, kRight, kEnd,
  kDown, kPgDn, kIns, kDel, kLeftWin, kRightWin, kMenu, kPrintScreen, kPause,
  kCount
};
// clang-format on

// A BIOS code as int 16h returns it in AX: (scan << 8) | character.
using BiosCode = uint16_t;
constexpr BiosCode kNoCode = 0xFFFF;  // a combination the BIOS ignores
constexpr BiosCode Code(uint8_t scan, uint8_t ch = 0) {
  return static_cast<BiosCode>(scan << 8 | ch);
}
constexpr BiosKey ToBiosKey(BiosCode c) {
  return BiosKey{static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>(c >> 8)};
}

// The lock that swaps a key's normal and shifted codes.
enum class KeyLock : uint8_t { kNone, kCaps, kNum };
// The four columns of the table.
enum class KeyColumn : uint8_t { kNormal, kShift, kCtrl, kAlt };

struct PcKeyInfo {
  PcKey key = PcKey::kNone;
  const char* name = "";
  uint8_t make = 0;  // scan code set 1 make code (the break is make | 80h); 0: none
  bool e0 = false;   // sent after an E0h prefix (the enhanced keyboard's own keys)
  KeyLock lock = KeyLock::kNone;
  BiosCode codes[4] = {kNoCode, kNoCode, kNoCode, kNoCode};  // by KeyColumn
};

namespace key_rows {
constexpr BiosCode X = kNoCode;
constexpr PcKeyInfo Key(PcKey k, const char* name, uint8_t make, BiosCode normal, BiosCode shift,
                        BiosCode ctrl, BiosCode alt) {
  return PcKeyInfo{k, name, make, false, KeyLock::kNone, {normal, shift, ctrl, alt}};
}
// A letter: Caps Lock swaps its cases; Ctrl gives its control code, Alt 0/make.
constexpr PcKeyInfo Letter(PcKey k, const char* name, uint8_t make) {
  const auto upper = static_cast<uint8_t>(name[0]);
  return PcKeyInfo{k,
                   name,
                   make,
                   false,
                   KeyLock::kCaps,
                   {Code(make, upper + 32), Code(make, upper), Code(make, upper - 64), Code(make)}};
}
// A numeric keypad key: the navigation code normally, the digit with Num Lock
// or Shift; Alt with a keypad digit is the BIOS's character entry.
constexpr PcKeyInfo Pad(PcKey k, const char* name, uint8_t make, char digit, BiosCode ctrl) {
  return PcKeyInfo{k, name, make, false, KeyLock::kNum, {Code(make), Code(make, digit), ctrl, X}};
}
// A key sent after E0h.
constexpr PcKeyInfo Grey(PcKey k, const char* name, uint8_t make, BiosCode normal, BiosCode shift,
                         BiosCode ctrl, BiosCode alt) {
  return PcKeyInfo{k, name, make, true, KeyLock::kNone, {normal, shift, ctrl, alt}};
}
// A shift or lock key, or one the BIOS gives no code for.
constexpr PcKeyInfo Bare(PcKey k, const char* name, uint8_t make, bool e0 = false) {
  return PcKeyInfo{k, name, make, e0, KeyLock::kNone, {X, X, X, X}};
}
using P = PcKey;

// The codes are the int 16h values, extended ones included (Ctrl+Up 0/141,
// Alt+F1 0/104); the grey keys give character 0, as the BIOS's classic read
// service returns them.
inline constexpr PcKeyInfo kRows[] = {
    Bare(P::kNone, "", 0),
    Key(P::kEsc, "Esc", 0x01, Code(1, 27), Code(1, 27), Code(1, 27), Code(1)),
    Key(P::k1, "1", 0x02, Code(2, '1'), Code(2, '!'), X, Code(0x78)),
    Key(P::k2, "2", 0x03, Code(3, '2'), Code(3, '@'), Code(3, 0), Code(0x79)),
    Key(P::k3, "3", 0x04, Code(4, '3'), Code(4, '#'), X, Code(0x7A)),
    Key(P::k4, "4", 0x05, Code(5, '4'), Code(5, '$'), X, Code(0x7B)),
    Key(P::k5, "5", 0x06, Code(6, '5'), Code(6, '%'), X, Code(0x7C)),
    Key(P::k6, "6", 0x07, Code(7, '6'), Code(7, '^'), Code(7, 0x1E), Code(0x7D)),
    Key(P::k7, "7", 0x08, Code(8, '7'), Code(8, '&'), X, Code(0x7E)),
    Key(P::k8, "8", 0x09, Code(9, '8'), Code(9, '*'), X, Code(0x7F)),
    Key(P::k9, "9", 0x0A, Code(10, '9'), Code(10, '('), X, Code(0x80)),
    Key(P::k0, "0", 0x0B, Code(11, '0'), Code(11, ')'), X, Code(0x81)),
    Key(P::kMinus, "-", 0x0C, Code(12, '-'), Code(12, '_'), Code(12, 0x1F), Code(0x82)),
    Key(P::kEquals, "=", 0x0D, Code(13, '='), Code(13, '+'), X, Code(0x83)),
    Key(P::kBackspace, "Backspace", 0x0E, Code(14, 8), Code(14, 8), Code(14, 0x7F), Code(14)),
    Key(P::kTab, "Tab", 0x0F, Code(15, 9), Code(15), Code(0x94), Code(0xA5)),
    Letter(P::kQ, "Q", 0x10),
    Letter(P::kW, "W", 0x11),
    Letter(P::kE, "E", 0x12),
    Letter(P::kR, "R", 0x13),
    Letter(P::kT, "T", 0x14),
    Letter(P::kY, "Y", 0x15),
    Letter(P::kU, "U", 0x16),
    Letter(P::kI, "I", 0x17),
    Letter(P::kO, "O", 0x18),
    Letter(P::kP, "P", 0x19),
    Key(P::kLeftBracket, "[", 0x1A, Code(0x1A, '['), Code(0x1A, '{'), Code(0x1A, 0x1B), Code(0x1A)),
    Key(P::kRightBracket, "]", 0x1B, Code(0x1B, ']'), Code(0x1B, '}'), Code(0x1B, 0x1D),
        Code(0x1B)),
    Key(P::kEnter, "Enter", 0x1C, Code(0x1C, 13), Code(0x1C, 13), Code(0x1C, 10), Code(0x1C)),
    Bare(P::kLeftCtrl, "Left Ctrl", 0x1D),
    Letter(P::kA, "A", 0x1E),
    Letter(P::kS, "S", 0x1F),
    Letter(P::kD, "D", 0x20),
    Letter(P::kF, "F", 0x21),
    Letter(P::kG, "G", 0x22),
    Letter(P::kH, "H", 0x23),
    Letter(P::kJ, "J", 0x24),
    Letter(P::kK, "K", 0x25),
    Letter(P::kL, "L", 0x26),
    Key(P::kSemicolon, ";", 0x27, Code(0x27, ';'), Code(0x27, ':'), X, Code(0x27)),
    Key(P::kApostrophe, "'", 0x28, Code(0x28, '\''), Code(0x28, '"'), X, Code(0x28)),
    Key(P::kGrave, "`", 0x29, Code(0x29, '`'), Code(0x29, '~'), X, Code(0x29)),
    Bare(P::kLeftShift, "Left Shift", 0x2A),
    Key(P::kBackslash, "\\", 0x2B, Code(0x2B, '\\'), Code(0x2B, '|'), Code(0x2B, 0x1C), Code(0x2B)),
    Letter(P::kZ, "Z", 0x2C),
    Letter(P::kX, "X", 0x2D),
    Letter(P::kC, "C", 0x2E),
    Letter(P::kV, "V", 0x2F),
    Letter(P::kB, "B", 0x30),
    Letter(P::kN, "N", 0x31),
    Letter(P::kM, "M", 0x32),
    Key(P::kComma, ",", 0x33, Code(0x33, ','), Code(0x33, '<'), X, Code(0x33)),
    Key(P::kPeriod, ".", 0x34, Code(0x34, '.'), Code(0x34, '>'), X, Code(0x34)),
    Key(P::kSlash, "/", 0x35, Code(0x35, '/'), Code(0x35, '?'), X, Code(0x35)),
    Bare(P::kRightShift, "Right Shift", 0x36),
    Key(P::kPadStar, "Keypad *", 0x37, Code(0x37, '*'), Code(0x37, '*'), Code(0x96), Code(0x37)),
    Bare(P::kLeftAlt, "Left Alt", 0x38),
    Key(P::kSpace, "Space", 0x39, Code(0x39, ' '), Code(0x39, ' '), Code(0x39, ' '),
        Code(0x39, ' ')),
    Bare(P::kCapsLock, "Caps Lock", 0x3A),
    Key(P::kF1, "F1", 0x3B, Code(0x3B), Code(0x54), Code(0x5E), Code(0x68)),
    Key(P::kF2, "F2", 0x3C, Code(0x3C), Code(0x55), Code(0x5F), Code(0x69)),
    Key(P::kF3, "F3", 0x3D, Code(0x3D), Code(0x56), Code(0x60), Code(0x6A)),
    Key(P::kF4, "F4", 0x3E, Code(0x3E), Code(0x57), Code(0x61), Code(0x6B)),
    Key(P::kF5, "F5", 0x3F, Code(0x3F), Code(0x58), Code(0x62), Code(0x6C)),
    Key(P::kF6, "F6", 0x40, Code(0x40), Code(0x59), Code(0x63), Code(0x6D)),
    Key(P::kF7, "F7", 0x41, Code(0x41), Code(0x5A), Code(0x64), Code(0x6E)),
    Key(P::kF8, "F8", 0x42, Code(0x42), Code(0x5B), Code(0x65), Code(0x6F)),
    Key(P::kF9, "F9", 0x43, Code(0x43), Code(0x5C), Code(0x66), Code(0x70)),
    Key(P::kF10, "F10", 0x44, Code(0x44), Code(0x5D), Code(0x67), Code(0x71)),
    Bare(P::kNumLock, "Num Lock", 0x45),
    Bare(P::kScrollLock, "Scroll Lock", 0x46),
    Pad(P::kPad7, "Keypad 7", 0x47, '7', Code(0x77)),
    Pad(P::kPad8, "Keypad 8", 0x48, '8', Code(0x8D)),
    Pad(P::kPad9, "Keypad 9", 0x49, '9', Code(0x84)),
    Key(P::kPadMinus, "Keypad -", 0x4A, Code(0x4A, '-'), Code(0x4A, '-'), Code(0x8E), Code(0x4A)),
    Pad(P::kPad4, "Keypad 4", 0x4B, '4', Code(0x73)),
    Pad(P::kPad5, "Keypad 5", 0x4C, '5', Code(0x8F)),
    Pad(P::kPad6, "Keypad 6", 0x4D, '6', Code(0x74)),
    Key(P::kPadPlus, "Keypad +", 0x4E, Code(0x4E, '+'), Code(0x4E, '+'), Code(0x90), Code(0x4E)),
    Pad(P::kPad1, "Keypad 1", 0x4F, '1', Code(0x75)),
    Pad(P::kPad2, "Keypad 2", 0x50, '2', Code(0x91)),
    Pad(P::kPad3, "Keypad 3", 0x51, '3', Code(0x76)),
    Pad(P::kPad0, "Keypad 0", 0x52, '0', Code(0x92)),
    Pad(P::kPadPeriod, "Keypad .", 0x53, '.', Code(0x93)),
    Key(P::kIntlBackslash, "102nd key", 0x56, Code(0x56, '\\'), Code(0x56, '|'), X, X),
    Key(P::kF11, "F11", 0x57, Code(0x85), Code(0x87), Code(0x89), Code(0x8B)),
    Key(P::kF12, "F12", 0x58, Code(0x86), Code(0x88), Code(0x8A), Code(0x8C)),
    // The enhanced keyboard's own keys: E0h, then the code of the key they copy.
    Grey(P::kPadEnter, "Keypad Enter", 0x1C, Code(0x1C, 13), Code(0x1C, 13), Code(0x1C, 10),
         Code(0xA6)),
    Bare(P::kRightCtrl, "Right Ctrl", 0x1D, true),
    Grey(P::kPadSlash, "Keypad /", 0x35, Code(0x35, '/'), Code(0x35, '/'), Code(0x95), Code(0xA4)),
    Bare(P::kRightAlt, "Right Alt", 0x38, true),
    Grey(P::kHome, "Home", 0x47, Code(0x47), Code(0x47), Code(0x77), Code(0x97)),
    Grey(P::kUp, "Up", 0x48, Code(0x48), Code(0x48), Code(0x8D), Code(0x98)),
    Grey(P::kPgUp, "PgUp", 0x49, Code(0x49), Code(0x49), Code(0x84), Code(0x99)),
    Grey(P::kLeft, "Left", 0x4B, Code(0x4B), Code(0x4B), Code(0x73), Code(0x9B)),
    Grey(P::kRight, "Right", 0x4D, Code(0x4D), Code(0x4D), Code(0x74), Code(0x9D)),
    Grey(P::kEnd, "End", 0x4F, Code(0x4F), Code(0x4F), Code(0x75), Code(0x9F)),
    Grey(P::kDown, "Down", 0x50, Code(0x50), Code(0x50), Code(0x91), Code(0xA0)),
    Grey(P::kPgDn, "PgDn", 0x51, Code(0x51), Code(0x51), Code(0x76), Code(0xA1)),
    Grey(P::kIns, "Ins", 0x52, Code(0x52), Code(0x52), Code(0x92), Code(0xA2)),
    Grey(P::kDel, "Del", 0x53, Code(0x53), Code(0x53), Code(0x93), Code(0xA3)),
    Bare(P::kLeftWin, "Left Windows", 0x5B, true),
    Bare(P::kRightWin, "Right Windows", 0x5C, true),
    Bare(P::kMenu, "Menu", 0x5D, true),
    // Print Screen and Pause send sequences of their own (ScanBytesFor);
    // Ctrl+PrtSc is the BIOS's 0/114, Ctrl+Pause the break key.
    Grey(P::kPrintScreen, "Print Screen", 0x37, X, X, Code(0x72), X),
    Bare(P::kPause, "Pause", 0x45),
};
}  // namespace key_rows

inline constexpr auto& kPcKeys = key_rows::kRows;
constexpr size_t kPcKeyCount = static_cast<size_t>(PcKey::kCount);
static_assert(std::size(kPcKeys) == kPcKeyCount, "one row for every PcKey");
constexpr bool RowsInPcOrder() {
  for (size_t i = 0; i < kPcKeyCount; ++i)
    if (kPcKeys[i].key != static_cast<PcKey>(i)) return false;
  return true;
}
static_assert(RowsInPcOrder(), "row i describes PcKey i");

constexpr const PcKeyInfo& Info(PcKey k) {
  return static_cast<size_t>(k) < kPcKeyCount ? kPcKeys[static_cast<size_t>(k)] : kPcKeys[0];
}
constexpr BiosCode CodeAt(PcKey k, KeyColumn c) { return Info(k).codes[static_cast<int>(c)]; }

struct KeyMods {
  bool shift = false, ctrl = false, alt = false, caps = false, num = false;
};

// The table's code for a press as the BIOS picks it: Alt before Ctrl before
// Shift, with Caps Lock or Num Lock swapping the normal and shifted codes.
constexpr BiosCode CodeFor(PcKey k, KeyMods m) {
  const PcKeyInfo& e = Info(k);
  if (m.alt) return e.codes[static_cast<int>(KeyColumn::kAlt)];
  if (m.ctrl) return e.codes[static_cast<int>(KeyColumn::kCtrl)];
  bool shifted = m.shift;
  if ((e.lock == KeyLock::kCaps && m.caps) || (e.lock == KeyLock::kNum && m.num))
    shifted = !shifted;
  return e.codes[static_cast<int>(shifted ? KeyColumn::kShift : KeyColumn::kNormal)];
}

// The BIOS key for a press; Ctrl+Pause is Ctrl+Break. nullopt for shift
// keys and the combinations the BIOS ignores.
std::optional<BiosKey> BiosKeyFor(PcKey k, KeyMods m);

// True when the press types a printable character (no Ctrl, no Alt).
bool TypesText(PcKey k, KeyMods m);

// The scan code set 1 bytes of a press or release, at most six (Pause).
struct ScanBytes {
  uint8_t bytes[6] = {};
  int count = 0;
};
ScanBytes ScanBytesFor(PcKey k, bool pressed, bool ctrl_down);

// The scan byte of an extended code in the table; fails to compile where
// the table holds no extended code.
void NotAnExtendedCode();
constexpr uint8_t ExtendedScan(PcKey k, KeyColumn c) {
  const BiosCode v = CodeAt(k, c);
  if (v == kNoCode || (v & 0xFF) != 0) NotAnExtendedCode();
  return static_cast<uint8_t>(v >> 8);
}

// Named extended codes (character 0, this scan code), read from the table.
namespace ext {
using C = KeyColumn;
inline constexpr uint8_t kCtrl2 = ExtendedScan(PcKey::k2, C::kCtrl);
inline constexpr uint8_t kShiftTab = ExtendedScan(PcKey::kTab, C::kShift);
inline constexpr uint8_t kAltQ = ExtendedScan(PcKey::kQ, C::kAlt);  // Alt with Q-P: 16-25
inline constexpr uint8_t kAltP = ExtendedScan(PcKey::kP, C::kAlt);
inline constexpr uint8_t kAltA = ExtendedScan(PcKey::kA, C::kAlt);  // Alt with A-L: 30-38
inline constexpr uint8_t kAltL = ExtendedScan(PcKey::kL, C::kAlt);
inline constexpr uint8_t kAltZ = ExtendedScan(PcKey::kZ, C::kAlt);  // Alt with Z-M: 44-50
inline constexpr uint8_t kAltM = ExtendedScan(PcKey::kM, C::kAlt);
inline constexpr uint8_t kF1 = ExtendedScan(PcKey::kF1, C::kNormal);
inline constexpr uint8_t kF10 = ExtendedScan(PcKey::kF10, C::kNormal);
inline constexpr uint8_t kShiftF1 = ExtendedScan(PcKey::kF1, C::kShift);
inline constexpr uint8_t kAltF10 = ExtendedScan(PcKey::kF10, C::kAlt);
inline constexpr uint8_t kHome = ExtendedScan(PcKey::kHome, C::kNormal);
inline constexpr uint8_t kUp = ExtendedScan(PcKey::kUp, C::kNormal);
inline constexpr uint8_t kPgUp = ExtendedScan(PcKey::kPgUp, C::kNormal);
inline constexpr uint8_t kLeft = ExtendedScan(PcKey::kLeft, C::kNormal);
inline constexpr uint8_t kRight = ExtendedScan(PcKey::kRight, C::kNormal);
inline constexpr uint8_t kEnd = ExtendedScan(PcKey::kEnd, C::kNormal);
inline constexpr uint8_t kDown = ExtendedScan(PcKey::kDown, C::kNormal);
inline constexpr uint8_t kPgDn = ExtendedScan(PcKey::kPgDn, C::kNormal);
inline constexpr uint8_t kIns = ExtendedScan(PcKey::kIns, C::kNormal);
inline constexpr uint8_t kDel = ExtendedScan(PcKey::kDel, C::kNormal);
inline constexpr uint8_t kCtrlPrtSc = ExtendedScan(PcKey::kPrintScreen, C::kCtrl);
inline constexpr uint8_t kCtrlLeft = ExtendedScan(PcKey::kLeft, C::kCtrl);
inline constexpr uint8_t kCtrlRight = ExtendedScan(PcKey::kRight, C::kCtrl);
inline constexpr uint8_t kCtrlEnd = ExtendedScan(PcKey::kEnd, C::kCtrl);
inline constexpr uint8_t kCtrlPgDn = ExtendedScan(PcKey::kPgDn, C::kCtrl);
inline constexpr uint8_t kCtrlHome = ExtendedScan(PcKey::kHome, C::kCtrl);
inline constexpr uint8_t kAlt1 =
    ExtendedScan(PcKey::k1, C::kAlt);  // Alt with the digit row: 120-131
inline constexpr uint8_t kAltEquals = ExtendedScan(PcKey::kEquals, C::kAlt);
inline constexpr uint8_t kCtrlPgUp = ExtendedScan(PcKey::kPgUp, C::kCtrl);
inline constexpr uint8_t kF11 = ExtendedScan(PcKey::kF11, C::kNormal);
inline constexpr uint8_t kF12 = ExtendedScan(PcKey::kF12, C::kNormal);
inline constexpr uint8_t kAltF12 = ExtendedScan(PcKey::kF12, C::kAlt);
}  // namespace ext

// The codes a PC BIOS is known to give, held against the table.
static_assert(ext::kCtrlLeft == 115 && ext::kCtrlPgUp == 132 && ext::kAltF12 == 140);
static_assert(ExtendedScan(PcKey::kN, KeyColumn::kAlt) == 49, "Alt+N is 0/49");
static_assert(ext::kShiftF1 == 84 && ext::kAltF10 == 113 && ext::kAlt1 == 120);
static_assert(ExtendedScan(PcKey::kDel, KeyColumn::kCtrl) == 147, "Ctrl+Del is 0/147");

}  // namespace pc
