/*
 * Translates SDL's keyboard values into the PC's own. The pairs are written as a readable list,
 * which the compiler turns into an array indexed by scancode, so KeyOf costs a range check and one
 * read at run time. ModsOf does the same job for the modifier state by handing SDL's masks to
 * ModsFromBits. The checks on the list and the array run at compile time, so a key added to the
 * PC's table without a partner here stops the build.
 */
#include "platform/frontends/window/keymap.h"

#include <array>

#include "platform/keyboard.h"

namespace pc::keymap {
namespace {

// One row of the list; the order of rows does not matter, since BuildTable places each by its
// scancode.
struct Pair {
  SDL_Scancode code;
  PcKey key;
};
using P = PcKey;

// SDL's USB-based scancodes against the PC's keys.
constexpr Pair kPairs[] = {
    {SDL_SCANCODE_ESCAPE, P::kEsc},
    {SDL_SCANCODE_1, P::k1},
    {SDL_SCANCODE_2, P::k2},
    {SDL_SCANCODE_3, P::k3},
    {SDL_SCANCODE_4, P::k4},
    {SDL_SCANCODE_5, P::k5},
    {SDL_SCANCODE_6, P::k6},
    {SDL_SCANCODE_7, P::k7},
    {SDL_SCANCODE_8, P::k8},
    {SDL_SCANCODE_9, P::k9},
    {SDL_SCANCODE_0, P::k0},
    {SDL_SCANCODE_MINUS, P::kMinus},
    {SDL_SCANCODE_EQUALS, P::kEquals},
    {SDL_SCANCODE_BACKSPACE, P::kBackspace},
    {SDL_SCANCODE_TAB, P::kTab},
    {SDL_SCANCODE_Q, P::kQ},
    {SDL_SCANCODE_W, P::kW},
    {SDL_SCANCODE_E, P::kE},
    {SDL_SCANCODE_R, P::kR},
    {SDL_SCANCODE_T, P::kT},
    {SDL_SCANCODE_Y, P::kY},
    {SDL_SCANCODE_U, P::kU},
    {SDL_SCANCODE_I, P::kI},
    {SDL_SCANCODE_O, P::kO},
    {SDL_SCANCODE_P, P::kP},
    {SDL_SCANCODE_LEFTBRACKET, P::kLeftBracket},
    {SDL_SCANCODE_RIGHTBRACKET, P::kRightBracket},
    {SDL_SCANCODE_RETURN, P::kEnter},
    {SDL_SCANCODE_LCTRL, P::kLeftCtrl},
    {SDL_SCANCODE_A, P::kA},
    {SDL_SCANCODE_S, P::kS},
    {SDL_SCANCODE_D, P::kD},
    {SDL_SCANCODE_F, P::kF},
    {SDL_SCANCODE_G, P::kG},
    {SDL_SCANCODE_H, P::kH},
    {SDL_SCANCODE_J, P::kJ},
    {SDL_SCANCODE_K, P::kK},
    {SDL_SCANCODE_L, P::kL},
    {SDL_SCANCODE_SEMICOLON, P::kSemicolon},
    {SDL_SCANCODE_APOSTROPHE, P::kApostrophe},
    {SDL_SCANCODE_GRAVE, P::kGrave},
    {SDL_SCANCODE_LSHIFT, P::kLeftShift},
    {SDL_SCANCODE_BACKSLASH, P::kBackslash},
    {SDL_SCANCODE_Z, P::kZ},
    {SDL_SCANCODE_X, P::kX},
    {SDL_SCANCODE_C, P::kC},
    {SDL_SCANCODE_V, P::kV},
    {SDL_SCANCODE_B, P::kB},
    {SDL_SCANCODE_N, P::kN},
    {SDL_SCANCODE_M, P::kM},
    {SDL_SCANCODE_COMMA, P::kComma},
    {SDL_SCANCODE_PERIOD, P::kPeriod},
    {SDL_SCANCODE_SLASH, P::kSlash},
    {SDL_SCANCODE_RSHIFT, P::kRightShift},
    {SDL_SCANCODE_KP_MULTIPLY, P::kPadStar},
    {SDL_SCANCODE_LALT, P::kLeftAlt},
    {SDL_SCANCODE_SPACE, P::kSpace},
    {SDL_SCANCODE_CAPSLOCK, P::kCapsLock},
    {SDL_SCANCODE_F1, P::kF1},
    {SDL_SCANCODE_F2, P::kF2},
    {SDL_SCANCODE_F3, P::kF3},
    {SDL_SCANCODE_F4, P::kF4},
    {SDL_SCANCODE_F5, P::kF5},
    {SDL_SCANCODE_F6, P::kF6},
    {SDL_SCANCODE_F7, P::kF7},
    {SDL_SCANCODE_F8, P::kF8},
    {SDL_SCANCODE_F9, P::kF9},
    {SDL_SCANCODE_F10, P::kF10},
    {SDL_SCANCODE_NUMLOCKCLEAR, P::kNumLock},
    {SDL_SCANCODE_SCROLLLOCK, P::kScrollLock},
    {SDL_SCANCODE_KP_7, P::kPad7},
    {SDL_SCANCODE_KP_8, P::kPad8},
    {SDL_SCANCODE_KP_9, P::kPad9},
    {SDL_SCANCODE_KP_MINUS, P::kPadMinus},
    {SDL_SCANCODE_KP_4, P::kPad4},
    {SDL_SCANCODE_KP_5, P::kPad5},
    {SDL_SCANCODE_KP_6, P::kPad6},
    {SDL_SCANCODE_KP_PLUS, P::kPadPlus},
    {SDL_SCANCODE_KP_1, P::kPad1},
    {SDL_SCANCODE_KP_2, P::kPad2},
    {SDL_SCANCODE_KP_3, P::kPad3},
    {SDL_SCANCODE_KP_0, P::kPad0},
    {SDL_SCANCODE_KP_PERIOD, P::kPadPeriod},
    {SDL_SCANCODE_NONUSBACKSLASH, P::kIntlBackslash},
    {SDL_SCANCODE_F11, P::kF11},
    {SDL_SCANCODE_F12, P::kF12},
    {SDL_SCANCODE_KP_ENTER, P::kPadEnter},
    {SDL_SCANCODE_RCTRL, P::kRightCtrl},
    {SDL_SCANCODE_KP_DIVIDE, P::kPadSlash},
    {SDL_SCANCODE_RALT, P::kRightAlt},
    {SDL_SCANCODE_HOME, P::kHome},
    {SDL_SCANCODE_UP, P::kUp},
    {SDL_SCANCODE_PAGEUP, P::kPgUp},
    {SDL_SCANCODE_LEFT, P::kLeft},
    {SDL_SCANCODE_RIGHT, P::kRight},
    {SDL_SCANCODE_END, P::kEnd},
    {SDL_SCANCODE_DOWN, P::kDown},
    {SDL_SCANCODE_PAGEDOWN, P::kPgDn},
    {SDL_SCANCODE_INSERT, P::kIns},
    {SDL_SCANCODE_DELETE, P::kDel},
    {SDL_SCANCODE_LGUI, P::kLeftWin},
    {SDL_SCANCODE_RGUI, P::kRightWin},
    {SDL_SCANCODE_APPLICATION, P::kMenu},
    {SDL_SCANCODE_PRINTSCREEN, P::kPrintScreen},
    {SDL_SCANCODE_PAUSE, P::kPause},
};
// The one key left out of the count is kNone, which no row names: it is the answer for scancodes
// without a row. A new PcKey therefore needs a row here before the program builds.
static_assert(std::size(kPairs) == kPcKeyCount - 1, "every PC key has its SDL scancode");

// Inverts the list into a direct lookup. The braces zero every entry first, so a scancode that no
// row names keeps the PcKey whose value is 0. Were two rows to share a scancode, the later one
// would win. Evaluated as a constant, an index past the array's end would be a compile error.
constexpr std::array<PcKey, SDL_NUM_SCANCODES> BuildTable() {
  std::array<PcKey, SDL_NUM_SCANCODES> t{};
  for (const Pair& p : kPairs) t[p.code] = p.key;
  return t;
}
// Being constexpr, the table is complete before any code runs, so KeyOf may be called at any time,
// even during static initialisation.
constexpr std::array<PcKey, SDL_NUM_SCANCODES> kTable = BuildTable();
// Samples both kinds of entry: a scancode with a row gives its key, and one without gives kNone.
// The second half also proves that kNone is the zero value BuildTable relies on for its unfilled
// entries.
static_assert(kTable[SDL_SCANCODE_LEFT] == PcKey::kLeft &&
              kTable[SDL_SCANCODE_AUDIOPLAY] == PcKey::kNone);

}  // namespace

PcKey KeyOf(SDL_Scancode code) {
  // SDL_NUM_SCANCODES is the array's size, so the last valid index is one less. An enum variable
  // can hold a number outside its named values, and without this test such a code would read
  // outside the table.
  if (code < 0 || code >= SDL_NUM_SCANCODES) return PcKey::kNone;
  return kTable[code];
}

// SDL's shift, Ctrl and Alt masks each join the left and right key's bits, so either side counts:
// 0x2002 is right Shift (0x0002) with Caps Lock (0x2000). The Alt mask is the same on every call,
// so right Alt counts as Alt here.
KeyMods ModsOf(Uint16 mod) {
  return ModsFromBits(mod, ModBits{.shift = KMOD_SHIFT,
                                   .ctrl = KMOD_CTRL,
                                   .alt = KMOD_ALT,
                                   .caps = KMOD_CAPS,
                                   .num = KMOD_NUM});
}

}  // namespace pc::keymap
