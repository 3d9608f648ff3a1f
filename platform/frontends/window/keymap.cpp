#include "platform/frontends/window/keymap.h"

#include <array>
#include <utility>

namespace pc::keymap {
namespace {

constexpr uint16_t K(uint8_t scan, uint8_t ch = 0) { return static_cast<uint16_t>(scan << 8 | ch); }
constexpr uint16_t X = kNone;

struct Row {
  SDL_Scancode code;
  KeyEntry entry;
};

constexpr KeyEntry Key(uint8_t make, uint16_t normal, uint16_t shift, uint16_t ctrl, uint16_t alt) {
  return KeyEntry{make, false, false, false, normal, shift, ctrl, alt};
}
constexpr KeyEntry Letter(uint8_t make, char lower) {
  const uint8_t l = static_cast<uint8_t>(lower);
  return KeyEntry{make, false, true, false, K(make, l), K(make, l - 32), K(make, l - 96), K(make)};
}
constexpr KeyEntry Grey(uint8_t make, uint16_t normal, uint16_t shift, uint16_t ctrl, uint16_t alt) {
  return KeyEntry{make, true, false, false, normal, shift, ctrl, alt};
}
// A numeric keypad key: the navigation code normally, the digit with Num
// Lock or Shift; Alt with a keypad digit is the BIOS's character entry.
constexpr KeyEntry Pad(uint8_t make, uint16_t normal, uint16_t shift, uint16_t ctrl) {
  return KeyEntry{make, false, false, true, normal, shift, ctrl, X};
}
constexpr KeyEntry Mod(uint8_t make, bool grey = false) { return KeyEntry{make, grey, false, false, X, X, X, X}; }

// The keys of a PC/AT enhanced keyboard. Codes are the int 16h values
// (extended ones included, e.g. Ctrl+Up 0/141, Alt+F1 0/104); the grey keys
// give character 0 as the BIOS's classic read service returns them.
constexpr Row kRows[] = {
    {SDL_SCANCODE_ESCAPE, Key(0x01, K(1, 27), K(1, 27), K(1, 27), K(1))},
    {SDL_SCANCODE_1, Key(0x02, K(2, '1'), K(2, '!'), X, K(0x78))},
    {SDL_SCANCODE_2, Key(0x03, K(3, '2'), K(3, '@'), K(3, 0), K(0x79))},
    {SDL_SCANCODE_3, Key(0x04, K(4, '3'), K(4, '#'), X, K(0x7A))},
    {SDL_SCANCODE_4, Key(0x05, K(5, '4'), K(5, '$'), X, K(0x7B))},
    {SDL_SCANCODE_5, Key(0x06, K(6, '5'), K(6, '%'), X, K(0x7C))},
    {SDL_SCANCODE_6, Key(0x07, K(7, '6'), K(7, '^'), K(7, 0x1E), K(0x7D))},
    {SDL_SCANCODE_7, Key(0x08, K(8, '7'), K(8, '&'), X, K(0x7E))},
    {SDL_SCANCODE_8, Key(0x09, K(9, '8'), K(9, '*'), X, K(0x7F))},
    {SDL_SCANCODE_9, Key(0x0A, K(10, '9'), K(10, '('), X, K(0x80))},
    {SDL_SCANCODE_0, Key(0x0B, K(11, '0'), K(11, ')'), X, K(0x81))},
    {SDL_SCANCODE_MINUS, Key(0x0C, K(12, '-'), K(12, '_'), K(12, 0x1F), K(0x82))},
    {SDL_SCANCODE_EQUALS, Key(0x0D, K(13, '='), K(13, '+'), X, K(0x83))},
    {SDL_SCANCODE_BACKSPACE, Key(0x0E, K(14, 8), K(14, 8), K(14, 0x7F), K(14))},
    {SDL_SCANCODE_TAB, Key(0x0F, K(15, 9), K(15), K(0x94), K(0xA5))},
    {SDL_SCANCODE_Q, Letter(0x10, 'q')},
    {SDL_SCANCODE_W, Letter(0x11, 'w')},
    {SDL_SCANCODE_E, Letter(0x12, 'e')},
    {SDL_SCANCODE_R, Letter(0x13, 'r')},
    {SDL_SCANCODE_T, Letter(0x14, 't')},
    {SDL_SCANCODE_Y, Letter(0x15, 'y')},
    {SDL_SCANCODE_U, Letter(0x16, 'u')},
    {SDL_SCANCODE_I, Letter(0x17, 'i')},
    {SDL_SCANCODE_O, Letter(0x18, 'o')},
    {SDL_SCANCODE_P, Letter(0x19, 'p')},
    {SDL_SCANCODE_LEFTBRACKET, Key(0x1A, K(0x1A, '['), K(0x1A, '{'), K(0x1A, 0x1B), K(0x1A))},
    {SDL_SCANCODE_RIGHTBRACKET, Key(0x1B, K(0x1B, ']'), K(0x1B, '}'), K(0x1B, 0x1D), K(0x1B))},
    {SDL_SCANCODE_RETURN, Key(0x1C, K(0x1C, 13), K(0x1C, 13), K(0x1C, 10), K(0x1C))},
    {SDL_SCANCODE_LCTRL, Mod(0x1D)},
    {SDL_SCANCODE_A, Letter(0x1E, 'a')},
    {SDL_SCANCODE_S, Letter(0x1F, 's')},
    {SDL_SCANCODE_D, Letter(0x20, 'd')},
    {SDL_SCANCODE_F, Letter(0x21, 'f')},
    {SDL_SCANCODE_G, Letter(0x22, 'g')},
    {SDL_SCANCODE_H, Letter(0x23, 'h')},
    {SDL_SCANCODE_J, Letter(0x24, 'j')},
    {SDL_SCANCODE_K, Letter(0x25, 'k')},
    {SDL_SCANCODE_L, Letter(0x26, 'l')},
    {SDL_SCANCODE_SEMICOLON, Key(0x27, K(0x27, ';'), K(0x27, ':'), X, K(0x27))},
    {SDL_SCANCODE_APOSTROPHE, Key(0x28, K(0x28, '\''), K(0x28, '"'), X, K(0x28))},
    {SDL_SCANCODE_GRAVE, Key(0x29, K(0x29, '`'), K(0x29, '~'), X, K(0x29))},
    {SDL_SCANCODE_LSHIFT, Mod(0x2A)},
    {SDL_SCANCODE_BACKSLASH, Key(0x2B, K(0x2B, '\\'), K(0x2B, '|'), K(0x2B, 0x1C), K(0x2B))},
    {SDL_SCANCODE_Z, Letter(0x2C, 'z')},
    {SDL_SCANCODE_X, Letter(0x2D, 'x')},
    {SDL_SCANCODE_C, Letter(0x2E, 'c')},
    {SDL_SCANCODE_V, Letter(0x2F, 'v')},
    {SDL_SCANCODE_B, Letter(0x30, 'b')},
    {SDL_SCANCODE_N, Letter(0x31, 'n')},
    {SDL_SCANCODE_M, Letter(0x32, 'm')},
    {SDL_SCANCODE_COMMA, Key(0x33, K(0x33, ','), K(0x33, '<'), X, K(0x33))},
    {SDL_SCANCODE_PERIOD, Key(0x34, K(0x34, '.'), K(0x34, '>'), X, K(0x34))},
    {SDL_SCANCODE_SLASH, Key(0x35, K(0x35, '/'), K(0x35, '?'), X, K(0x35))},
    {SDL_SCANCODE_RSHIFT, Mod(0x36)},
    {SDL_SCANCODE_KP_MULTIPLY, Key(0x37, K(0x37, '*'), K(0x37, '*'), K(0x96), K(0x37))},
    {SDL_SCANCODE_LALT, Mod(0x38)},
    {SDL_SCANCODE_SPACE, Key(0x39, K(0x39, ' '), K(0x39, ' '), K(0x39, ' '), K(0x39, ' '))},
    {SDL_SCANCODE_CAPSLOCK, Mod(0x3A)},
    {SDL_SCANCODE_F1, Key(0x3B, K(0x3B), K(0x54), K(0x5E), K(0x68))},
    {SDL_SCANCODE_F2, Key(0x3C, K(0x3C), K(0x55), K(0x5F), K(0x69))},
    {SDL_SCANCODE_F3, Key(0x3D, K(0x3D), K(0x56), K(0x60), K(0x6A))},
    {SDL_SCANCODE_F4, Key(0x3E, K(0x3E), K(0x57), K(0x61), K(0x6B))},
    {SDL_SCANCODE_F5, Key(0x3F, K(0x3F), K(0x58), K(0x62), K(0x6C))},
    {SDL_SCANCODE_F6, Key(0x40, K(0x40), K(0x59), K(0x63), K(0x6D))},
    {SDL_SCANCODE_F7, Key(0x41, K(0x41), K(0x5A), K(0x64), K(0x6E))},
    {SDL_SCANCODE_F8, Key(0x42, K(0x42), K(0x5B), K(0x65), K(0x6F))},
    {SDL_SCANCODE_F9, Key(0x43, K(0x43), K(0x5C), K(0x66), K(0x70))},
    {SDL_SCANCODE_F10, Key(0x44, K(0x44), K(0x5D), K(0x67), K(0x71))},
    {SDL_SCANCODE_NUMLOCKCLEAR, Mod(0x45)},
    {SDL_SCANCODE_SCROLLLOCK, Mod(0x46)},
    {SDL_SCANCODE_KP_7, Pad(0x47, K(0x47), K(0x47, '7'), K(0x77))},
    {SDL_SCANCODE_KP_8, Pad(0x48, K(0x48), K(0x48, '8'), K(0x8D))},
    {SDL_SCANCODE_KP_9, Pad(0x49, K(0x49), K(0x49, '9'), K(0x84))},
    {SDL_SCANCODE_KP_MINUS, Key(0x4A, K(0x4A, '-'), K(0x4A, '-'), K(0x8E), K(0x4A))},
    {SDL_SCANCODE_KP_4, Pad(0x4B, K(0x4B), K(0x4B, '4'), K(0x73))},
    {SDL_SCANCODE_KP_5, Pad(0x4C, K(0x4C), K(0x4C, '5'), K(0x8F))},
    {SDL_SCANCODE_KP_6, Pad(0x4D, K(0x4D), K(0x4D, '6'), K(0x74))},
    {SDL_SCANCODE_KP_PLUS, Key(0x4E, K(0x4E, '+'), K(0x4E, '+'), K(0x90), K(0x4E))},
    {SDL_SCANCODE_KP_1, Pad(0x4F, K(0x4F), K(0x4F, '1'), K(0x75))},
    {SDL_SCANCODE_KP_2, Pad(0x50, K(0x50), K(0x50, '2'), K(0x91))},
    {SDL_SCANCODE_KP_3, Pad(0x51, K(0x51), K(0x51, '3'), K(0x76))},
    {SDL_SCANCODE_KP_0, Pad(0x52, K(0x52), K(0x52, '0'), K(0x92))},
    {SDL_SCANCODE_KP_PERIOD, Pad(0x53, K(0x53), K(0x53, '.'), K(0x93))},
    {SDL_SCANCODE_NONUSBACKSLASH, Key(0x56, K(0x56, '\\'), K(0x56, '|'), X, X)},
    {SDL_SCANCODE_F11, Key(0x57, K(0x85), K(0x87), K(0x89), K(0x8B))},
    {SDL_SCANCODE_F12, Key(0x58, K(0x86), K(0x88), K(0x8A), K(0x8C))},
    // The enhanced keyboard's grey keys: 0xE0, then the code of the keypad key
    // they copy.
    {SDL_SCANCODE_KP_ENTER, Grey(0x1C, K(0x1C, 13), K(0x1C, 13), K(0x1C, 10), K(0xA6))},
    {SDL_SCANCODE_RCTRL, Mod(0x1D, true)},
    {SDL_SCANCODE_KP_DIVIDE, Grey(0x35, K(0x35, '/'), K(0x35, '/'), K(0x95), K(0xA4))},
    {SDL_SCANCODE_RALT, Mod(0x38, true)},
    {SDL_SCANCODE_HOME, Grey(0x47, K(0x47), K(0x47), K(0x77), K(0x97))},
    {SDL_SCANCODE_UP, Grey(0x48, K(0x48), K(0x48), K(0x8D), K(0x98))},
    {SDL_SCANCODE_PAGEUP, Grey(0x49, K(0x49), K(0x49), K(0x84), K(0x99))},
    {SDL_SCANCODE_LEFT, Grey(0x4B, K(0x4B), K(0x4B), K(0x73), K(0x9B))},
    {SDL_SCANCODE_RIGHT, Grey(0x4D, K(0x4D), K(0x4D), K(0x74), K(0x9D))},
    {SDL_SCANCODE_END, Grey(0x4F, K(0x4F), K(0x4F), K(0x75), K(0x9F))},
    {SDL_SCANCODE_DOWN, Grey(0x50, K(0x50), K(0x50), K(0x91), K(0xA0))},
    {SDL_SCANCODE_PAGEDOWN, Grey(0x51, K(0x51), K(0x51), K(0x76), K(0xA1))},
    {SDL_SCANCODE_INSERT, Grey(0x52, K(0x52), K(0x52), K(0x92), K(0xA2))},
    {SDL_SCANCODE_DELETE, Grey(0x53, K(0x53), K(0x53), K(0x93), K(0xA3))},
    {SDL_SCANCODE_LGUI, Mod(0x5B, true)},
    {SDL_SCANCODE_RGUI, Mod(0x5C, true)},
    {SDL_SCANCODE_APPLICATION, Mod(0x5D, true)},
    // Print Screen and Pause have sequences of their own (ScanBytesFor);
    // Ctrl+PrtSc is the BIOS's 0/114, Ctrl+Pause the break key.
    {SDL_SCANCODE_PRINTSCREEN, Grey(0x37, X, X, K(0x72), X)},
    {SDL_SCANCODE_PAUSE, Mod(0x45)},
};

constexpr std::array<KeyEntry, SDL_NUM_SCANCODES> BuildTable() {
  std::array<KeyEntry, SDL_NUM_SCANCODES> t{};
  for (const Row& r : kRows) t[r.code] = r.entry;
  return t;
}

constexpr std::array<KeyEntry, SDL_NUM_SCANCODES> kTable = BuildTable();
static_assert(kTable.size() == SDL_NUM_SCANCODES, "one entry per SDL scancode");
static_assert(kTable[SDL_SCANCODE_LEFT].ctrl == K(115), "Ctrl+Left is 0/115");
static_assert(kTable[SDL_SCANCODE_N].alt == K(49), "Alt+N is 0/49");
static_assert(kTable[SDL_SCANCODE_F1].shift == K(84), "Shift+F1 is 0/84");

void Add(ScanBytes& s, uint8_t b) { s.bytes[s.count++] = b; }

uint16_t Pick(const KeyEntry& e, Mods m) {
  if (m.alt) return e.alt;
  if (m.ctrl) return e.ctrl;
  bool shifted = m.shift;
  if ((e.letter && m.caps) || (e.keypad && m.num)) shifted = !shifted;
  return shifted ? e.shift : e.normal;
}

}  // namespace

const KeyEntry& Entry(SDL_Scancode code) {
  static constexpr KeyEntry kNoKey{};
  if (code < 0 || code >= SDL_NUM_SCANCODES) return kNoKey;
  return kTable[code];
}

ScanBytes ScanBytesFor(SDL_Scancode code, bool pressed, bool ctrl_down) {
  ScanBytes s;
  if (code == SDL_SCANCODE_PAUSE) {
    // Pause sends its make and break together on the press and nothing on
    // release; with Ctrl it is Break, a grey Scroll Lock.
    if (!pressed) return s;
    if (ctrl_down) {
      for (uint8_t b : {0xE0, 0x46, 0xE0, 0xC6}) Add(s, b);
    } else {
      for (uint8_t b : {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}) Add(s, b);
    }
    return s;
  }
  if (code == SDL_SCANCODE_PRINTSCREEN) {
    // A fake left shift around the key, as the keyboard sends it unshifted.
    if (pressed) {
      for (uint8_t b : {0xE0, 0x2A, 0xE0, 0x37}) Add(s, b);
    } else {
      for (uint8_t b : {0xE0, 0xB7, 0xE0, 0xAA}) Add(s, b);
    }
    return s;
  }
  const KeyEntry& e = Entry(code);
  if (e.make == 0) return s;
  if (e.grey) Add(s, 0xE0);
  Add(s, pressed ? e.make : static_cast<uint8_t>(e.make | 0x80));
  return s;
}

std::optional<BiosKey> BiosKeyFor(SDL_Scancode code, Mods mods) {
  if (code == SDL_SCANCODE_PAUSE) {
    if (mods.ctrl) return kCtrlBreak;
    return std::nullopt;
  }
  uint16_t v = Pick(Entry(code), mods);
  if (v == kNone) return std::nullopt;
  return BiosKey{static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)};
}

bool TypesText(SDL_Scancode code, Mods mods) {
  if (mods.ctrl || mods.alt) return false;
  uint16_t v = Pick(Entry(code), mods);
  if (v == kNone) return false;
  uint8_t ch = v & 0xFF;
  return ch >= 0x20 && ch != 0x7F;
}

}  // namespace pc::keymap
