/*
 * Turns the page's key events into calls on a Keyboard. A key's name goes through WebKeyFor, a
 * binary search of a constant table that gives the PcKey the caller puts in the event.
 * FeedKeyboard then picks the Keyboard call from the event's type, running the modifier bits
 * through WebModsFor for a key press only. Nothing is stored here: which keys are down is the
 * business of the Keyboard passed in.
 */
#include "platform/frontends/web/web_keys.h"

#include <algorithm>
#include <iterator>

namespace pc {
namespace {

// One table row; the view points at a string literal, so it stays valid for the whole run.
struct Row {
  std::string_view code;
  PcKey key;
};

// The DOM's names of the keys of a PC keyboard, in name order.
constexpr Row kRows[] = {
    {"AltLeft", PcKey::kLeftAlt},
    {"AltRight", PcKey::kRightAlt},
    {"ArrowDown", PcKey::kDown},
    {"ArrowLeft", PcKey::kLeft},
    {"ArrowRight", PcKey::kRight},
    {"ArrowUp", PcKey::kUp},
    {"Backquote", PcKey::kGrave},
    {"Backslash", PcKey::kBackslash},
    {"Backspace", PcKey::kBackspace},
    {"BracketLeft", PcKey::kLeftBracket},
    {"BracketRight", PcKey::kRightBracket},
    {"CapsLock", PcKey::kCapsLock},
    {"Comma", PcKey::kComma},
    {"ContextMenu", PcKey::kMenu},
    {"ControlLeft", PcKey::kLeftCtrl},
    {"ControlRight", PcKey::kRightCtrl},
    {"Delete", PcKey::kDel},
    {"Digit0", PcKey::k0},
    {"Digit1", PcKey::k1},
    {"Digit2", PcKey::k2},
    {"Digit3", PcKey::k3},
    {"Digit4", PcKey::k4},
    {"Digit5", PcKey::k5},
    {"Digit6", PcKey::k6},
    {"Digit7", PcKey::k7},
    {"Digit8", PcKey::k8},
    {"Digit9", PcKey::k9},
    {"End", PcKey::kEnd},
    {"Enter", PcKey::kEnter},
    {"Equal", PcKey::kEquals},
    {"Escape", PcKey::kEsc},
    {"F1", PcKey::kF1},
    {"F10", PcKey::kF10},
    {"F11", PcKey::kF11},
    {"F12", PcKey::kF12},
    {"F2", PcKey::kF2},
    {"F3", PcKey::kF3},
    {"F4", PcKey::kF4},
    {"F5", PcKey::kF5},
    {"F6", PcKey::kF6},
    {"F7", PcKey::kF7},
    {"F8", PcKey::kF8},
    {"F9", PcKey::kF9},
    {"Home", PcKey::kHome},
    {"Insert", PcKey::kIns},
    {"IntlBackslash", PcKey::kIntlBackslash},
    {"KeyA", PcKey::kA},
    {"KeyB", PcKey::kB},
    {"KeyC", PcKey::kC},
    {"KeyD", PcKey::kD},
    {"KeyE", PcKey::kE},
    {"KeyF", PcKey::kF},
    {"KeyG", PcKey::kG},
    {"KeyH", PcKey::kH},
    {"KeyI", PcKey::kI},
    {"KeyJ", PcKey::kJ},
    {"KeyK", PcKey::kK},
    {"KeyL", PcKey::kL},
    {"KeyM", PcKey::kM},
    {"KeyN", PcKey::kN},
    {"KeyO", PcKey::kO},
    {"KeyP", PcKey::kP},
    {"KeyQ", PcKey::kQ},
    {"KeyR", PcKey::kR},
    {"KeyS", PcKey::kS},
    {"KeyT", PcKey::kT},
    {"KeyU", PcKey::kU},
    {"KeyV", PcKey::kV},
    {"KeyW", PcKey::kW},
    {"KeyX", PcKey::kX},
    {"KeyY", PcKey::kY},
    {"KeyZ", PcKey::kZ},
    {"MetaLeft", PcKey::kLeftWin},
    {"MetaRight", PcKey::kRightWin},
    {"Minus", PcKey::kMinus},
    {"NumLock", PcKey::kNumLock},
    {"Numpad0", PcKey::kPad0},
    {"Numpad1", PcKey::kPad1},
    {"Numpad2", PcKey::kPad2},
    {"Numpad3", PcKey::kPad3},
    {"Numpad4", PcKey::kPad4},
    {"Numpad5", PcKey::kPad5},
    {"Numpad6", PcKey::kPad6},
    {"Numpad7", PcKey::kPad7},
    {"Numpad8", PcKey::kPad8},
    {"Numpad9", PcKey::kPad9},
    {"NumpadAdd", PcKey::kPadPlus},
    {"NumpadDecimal", PcKey::kPadPeriod},
    {"NumpadDivide", PcKey::kPadSlash},
    {"NumpadEnter", PcKey::kPadEnter},
    {"NumpadMultiply", PcKey::kPadStar},
    {"NumpadSubtract", PcKey::kPadMinus},
    {"PageDown", PcKey::kPgDn},
    {"PageUp", PcKey::kPgUp},
    {"Pause", PcKey::kPause},
    {"Period", PcKey::kPeriod},
    {"PrintScreen", PcKey::kPrintScreen},
    {"Quote", PcKey::kApostrophe},
    {"ScrollLock", PcKey::kScrollLock},
    {"Semicolon", PcKey::kSemicolon},
    {"ShiftLeft", PcKey::kLeftShift},
    {"ShiftRight", PcKey::kRightShift},
    {"Slash", PcKey::kSlash},
    {"Space", PcKey::kSpace},
    {"Tab", PcKey::kTab},
};

// Compares each row with the one before it. The test is a strict less-than, so a repeated name
// fails as well as a misplaced one. Order is by character, not by number: F1, F10, F11, F12, F2.
constexpr bool InNameOrder() {
  for (size_t i = 1; i < std::size(kRows); ++i)
    if (!(kRows[i - 1].code < kRows[i].code)) return false;
  return true;
}
// WebKeyFor's binary search relies on this order; a row put in the wrong place stops the build
// instead of making some keys unfindable.
static_assert(InNameOrder(), "rows in name order, each name once");

}  // namespace

PcKey WebKeyFor(std::string_view code) {
  // Finds the first row whose name is not less than code, which is the only row that can match.
  auto it = std::lower_bound(std::begin(kRows), std::end(kRows), code,
                             [](const Row& r, std::string_view c) { return r.code < c; });
  // A near miss must still be ruled out: "F13" stops at the row "F2" and gives kNone, while a name
  // after "Tab" reaches the end, which must not be dereferenced.
  return it != std::end(kRows) && it->code == code ? it->key : PcKey::kNone;
}

KeyMods WebModsFor(int32_t bits) {
  // A mask of 0 can match no bit, so bits 36 (AltGraph 32 + Alt 4) give no Alt, while 4 alone
  // does. Shift, Ctrl and the locks keep their masks either way.
  const uint32_t alt = bits & kWebAltGraph ? 0 : kWebAlt;
  return ModsFromBits(
      static_cast<uint32_t>(bits),
      ModBits{.shift = kWebShift, .ctrl = kWebCtrl, .alt = alt, .caps = kWebCaps, .num = kWebNum});
}

bool FeedKeyboard(Keyboard& keyboard, const WebKeyEvent& e) {
  // A key of kNone is not filtered out here: a press with an unknown code still reaches Press with
  // its typed character. Releases type nothing, so they report true and cause no bell.
  switch (e.type) {
    case WebKeyEvent::kKeyDown: return keyboard.Press(e.key, WebModsFor(e.mods), e.typed);
    case WebKeyEvent::kKeyUp: keyboard.Release(e.key); return true;
    // Releases done where the page cannot see them.
    case WebKeyEvent::kFocusLost: keyboard.ReleaseAll(); return true;
    // Text carries no shift state into the keyboard: e.mods is not used here.
    case WebKeyEvent::kText: return keyboard.Type(e.typed, e.key);
    // The type is a plain integer from the page, so kNone and numbers outside the enum end here,
    // ignored without a bell.
    default: return true;
  }
}

}  // namespace pc
