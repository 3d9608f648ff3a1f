// The page's keys on the PC: every PC key has exactly one KeyboardEvent.code,
// the page's modifier bits are the shift state, and the page's events reach
// the keyboard as a PC gives them.
#include "platform/frontends/web/web_keys.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "tests/support/fresh_pc.h"

namespace pc {
namespace {

TEST(WebKeys, EveryPcKeyHasOneCodeName) {
  // Every name a DOM keyboard event can carry for a key of a 102-key PC
  // keyboard (UI Events KeyboardEvent code values).
  std::map<PcKey, std::string> named;
  // Both sides are held to this list: a key that no name here reaches fails the size check below,
  // and a name WebKeyFor does not know fails the kNone check.
  const char* codes[] = {"Escape",
                         "Digit1",
                         "Digit2",
                         "Digit3",
                         "Digit4",
                         "Digit5",
                         "Digit6",
                         "Digit7",
                         "Digit8",
                         "Digit9",
                         "Digit0",
                         "Minus",
                         "Equal",
                         "Backspace",
                         "Tab",
                         "KeyQ",
                         "KeyW",
                         "KeyE",
                         "KeyR",
                         "KeyT",
                         "KeyY",
                         "KeyU",
                         "KeyI",
                         "KeyO",
                         "KeyP",
                         "BracketLeft",
                         "BracketRight",
                         "Enter",
                         "ControlLeft",
                         "KeyA",
                         "KeyS",
                         "KeyD",
                         "KeyF",
                         "KeyG",
                         "KeyH",
                         "KeyJ",
                         "KeyK",
                         "KeyL",
                         "Semicolon",
                         "Quote",
                         "Backquote",
                         "ShiftLeft",
                         "Backslash",
                         "KeyZ",
                         "KeyX",
                         "KeyC",
                         "KeyV",
                         "KeyB",
                         "KeyN",
                         "KeyM",
                         "Comma",
                         "Period",
                         "Slash",
                         "ShiftRight",
                         "NumpadMultiply",
                         "AltLeft",
                         "Space",
                         "CapsLock",
                         "F1",
                         "F2",
                         "F3",
                         "F4",
                         "F5",
                         "F6",
                         "F7",
                         "F8",
                         "F9",
                         "F10",
                         "NumLock",
                         "ScrollLock",
                         "Numpad7",
                         "Numpad8",
                         "Numpad9",
                         "NumpadSubtract",
                         "Numpad4",
                         "Numpad5",
                         "Numpad6",
                         "NumpadAdd",
                         "Numpad1",
                         "Numpad2",
                         "Numpad3",
                         "Numpad0",
                         "NumpadDecimal",
                         "IntlBackslash",
                         "F11",
                         "F12",
                         "NumpadEnter",
                         "ControlRight",
                         "NumpadDivide",
                         "AltRight",
                         "Home",
                         "ArrowUp",
                         "PageUp",
                         "ArrowLeft",
                         "ArrowRight",
                         "End",
                         "ArrowDown",
                         "PageDown",
                         "Insert",
                         "Delete",
                         "MetaLeft",
                         "MetaRight",
                         "ContextMenu",
                         "PrintScreen",
                         "Pause"};
  for (const char* c : codes) {
    const PcKey k = WebKeyFor(c);
    EXPECT_NE(k, PcKey::kNone) << c;
    // emplace fails when the key already has a name, and the message then shows both. The
    // expectations go on after a failure, so one run lists every bad name.
    EXPECT_TRUE(named.emplace(k, c).second) << c << " and " << named[k] << " name one key";
  }
  EXPECT_EQ(named.size(), kPcKeyCount - 1);  // all but kNone
}

TEST(WebKeys, KeysComeOutAsAPcGivesThem) {
  EXPECT_EQ(BiosKeyFor(WebKeyFor("KeyA"), {}), (BiosKey{'a', 0x1E}));
  KeyMods alt;
  alt.alt = true;
  // Alt takes the character away: 0 with scan code 49, which is 0x31, N's own make code.
  EXPECT_EQ(BiosKeyFor(WebKeyFor("KeyN"), alt), (BiosKey{0, 49}));
  // These are the bytes of a release: the prefix 0xE0 tells the arrow from keypad 8, which shares
  // its make code, and 0xC8 is that code, 0x48, with the top bit set.
  const ScanBytes up = ScanBytesFor(WebKeyFor("ArrowUp"), false, false);
  ASSERT_EQ(up.count, 2);
  EXPECT_EQ(up.bytes[0], 0xE0);
  EXPECT_EQ(up.bytes[1], 0xC8);
  EXPECT_EQ(Info(WebKeyFor("NumpadEnter")).make, 0x1C);
  // The match is exact: a different case, a trailing space or a key the PC lacks gives kNone, not
  // the nearest key.
  for (const char* unknown : {"", "Lang1", "keya", "KeyA ", "Fn"})
    EXPECT_EQ(WebKeyFor(unknown), PcKey::kNone) << unknown;
}

TEST(WebKeys, ModifierBitsAreTheShiftState) {
  const KeyMods none = WebModsFor(0);
  EXPECT_FALSE(none.shift || none.ctrl || none.alt || none.caps || none.num);
  const KeyMods all = WebModsFor(kWebShift | kWebCtrl | kWebAlt | kWebCaps | kWebNum);
  EXPECT_TRUE(all.shift && all.ctrl && all.alt && all.caps && all.num);
  // All bits at once would not show a mix-up of two of them, so Alt is also checked alone.
  EXPECT_TRUE(WebModsFor(kWebAlt).alt);
  // AltGraph (Ctrl+Alt on some systems) types: it is no Alt.
  const KeyMods altgr = WebModsFor(kWebCtrl | kWebAlt | kWebAltGraph);
  // AltGraph cancels Alt even with the Alt bit set, while Ctrl stays. Otherwise a character typed
  // with AltGr would come out as an Alt key without its character.
  EXPECT_FALSE(altgr.alt);
  EXPECT_TRUE(altgr.ctrl);
}

// The page's queue, as web/zenth.js fills it, through the keyboard.
WebKeyEvent Down(const char* code, int32_t mods = 0, char32_t typed = 0) {
  // mods is the state reported with this one event; the helper tracks nothing, so each call has to
  // give it anew. typed is the character the layout produced, 0 for none.
  return {WebKeyEvent::kKeyDown, mods, typed, WebKeyFor(code)};
}
WebKeyEvent Up(const char* code, int32_t mods = 0) {
  return {WebKeyEvent::kKeyUp, mods, 0, WebKeyFor(code)};
}
const WebKeyEvent kFocusLost{WebKeyEvent::kFocusLost};
// A character from the page's text input (a phone's keyboard).
WebKeyEvent Text(char32_t ch, const char* code = "") {
  // No modifiers go with text, for the character is already made. The key may be missing, and the
  // BIOS key then has scan code 0.
  return {WebKeyEvent::kText, 0, ch, WebKeyFor(code)};
}

struct PageCase {
  const char* name;
  std::vector<WebKeyEvent> events;
  std::vector<BiosKey> keys;  // the BIOS buffer
  int bells = 0;
};

// Alt with keypad 1, 3, 0 gathers the number 130, which is 0x82, and delivers it with scan code 0
// when Alt goes up. A focus loss in between forgets the number, so the later Alt release gives
// nothing. For typed letters the key sets the scan code and the layout the character: KeyY typing
// Z gives 0x15, the place of Y. Keypad 8 has scan code 72, or 0x48, either way; Num Lock decides
// whether a character comes with it.
TEST(WebKeys, PageEventsBecomeBiosKeys) {
  const PageCase cases[] = {
      {"a typed letter with its key's scan code",
       {Down("KeyA", 0, U'a'), Up("KeyA")},
       {{'a', 0x1E}}},
      {"the layout decides the character", {Down("KeyY", kWebShift, U'Z')}, {{'Z', 0x15}}},
      {"AltGraph types", {Down("KeyQ", kWebCtrl | kWebAlt | kWebAltGraph, U'@')}, {{'@', 0x10}}},
      {"Alt+N", {Down("AltLeft", kWebAlt), Down("KeyN", kWebAlt), Up("AltLeft")}, {{0, 49}}},
      {"Ctrl+C", {Down("KeyC", kWebCtrl)}, {kCtrlC}},
      {"Ctrl+Pause", {Down("Pause", kWebCtrl)}, {kCtrlBreak}},
      {"Alt with keypad 1 3 0 is e acute",
       {Down("AltLeft", kWebAlt), Down("Numpad1", kWebAlt), Up("Numpad1", kWebAlt),
        Down("Numpad3", kWebAlt), Down("Numpad0", kWebAlt), Up("AltLeft")},
       {{0x82, 0}}},
      {"keypad without Num Lock is the arrows", {Down("Numpad8")}, {{0, 72}}},
      {"keypad with Num Lock types its digit", {Down("Numpad8", kWebNum, U'8')}, {{'8', 0x48}}},
      {"a character code page 437 lacks rings", {Down("KeyE", kWebAltGraph, U'\u20AC')}, {}, 1},
      {"a focus loss drops the Alt number",
       {Down("Numpad6", kWebAlt), kFocusLost, Up("AltLeft")},
       {}},
      {"keys the PC lacks", {Down("Lang1"), Up("Lang1")}, {}},
      {"text input: a letter with the scan code of its US key",
       {Text(U'q', "KeyQ")},
       {{'q', 0x10}}},
      {"text input: e acute, with no key, as its CP437 byte", {Text(U'\u00e9')}, {{0x82, 0}}},
      {"text input: a character code page 437 lacks rings", {Text(U'\u20AC')}, {}, 1},
  };
  for (const PageCase& c : cases) {
    // The test main resets the PC once for the whole test, not for each row. The new machine
    // empties the key buffer, and the new Keyboard carries over no half-typed Alt number.
    test::FreshPc();
    Keyboard kb;
    int bells = 0;
    for (const WebKeyEvent& e : c.events)
      if (!FeedKeyboard(kb, e)) ++bells;
    // Copied into a vector so that length and order are compared too; an empty list in a row
    // proves that no key slipped in.
    EXPECT_EQ(std::vector<BiosKey>(M().keys.begin(), M().keys.end()), c.keys) << c.name;
    EXPECT_EQ(bells, c.bells) << c.name;
  }
}

// wavedemo's view: scan codes, and a break for every key held when the
// page loses the focus, in the order the keys went down.
TEST(WebKeys, PageEventsOnTheRawKeyboard) {
  std::vector<uint8_t> bytes;
  // The handler refers to the local bytes, so no key may be fed to it once this test is over.
  M().raw_keyboard = [&](uint8_t b) { bytes.push_back(b); };
  Keyboard kb;
  for (const WebKeyEvent& e :
       {Down("ArrowRight"), Down("Space", 0, U' '), Down("ArrowRight"), Up("KeyA"), kFocusLost,
        Up("ArrowRight"), Down("ControlLeft", kWebCtrl), Down("Pause", kWebCtrl)})
    EXPECT_TRUE(FeedKeyboard(kb, e));
  // ArrowRight gives E0 4D, Space 39, and the repeated ArrowRight E0 4D again. KeyA was not held,
  // so its release gives nothing. The focus loss releases E0 CD and B9, which leaves the later
  // ArrowRight release without bytes. Then come 1D for Ctrl and E0 46 E0 C6 for Ctrl+Pause, press
  // and release in one.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0xE0, 0x4D, 0x39, 0xE0, 0x4D, 0xE0, 0xCD, 0xB9, 0x1D, 0xE0,
                                         0x46, 0xE0, 0xC6}));
  // With a raw handler in place the BIOS buffer gets nothing.
  EXPECT_TRUE(M().keys.empty());
}

}  // namespace

// GoogleTest finds this by argument-dependent lookup, so it has to be in the namespace of BiosKey.
// The int casts print numbers instead of raw bytes: 'a' with 0x1E shows as 97/30.
void PrintTo(const BiosKey& k, std::ostream* os) { *os << int(k.ch) << "/" << int(k.scan); }

}  // namespace pc
