// The page's key names on the PC key table: every PC key has exactly one
// KeyboardEvent.code, and a few keys come out as a PC gives them.
#include "platform/frontends/web/web_keys.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace pc {
namespace {

TEST(WebKeys, EveryPcKeyHasOneCodeName) {
  // Every name a DOM keyboard event can carry for a key of a 102-key PC
  // keyboard (UI Events KeyboardEvent code values).
  std::map<PcKey, std::string> named;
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
    EXPECT_TRUE(named.emplace(k, c).second) << c << " and " << named[k] << " name one key";
  }
  EXPECT_EQ(named.size(), kPcKeyCount - 1);  // all but kNone
}

TEST(WebKeys, KeysComeOutAsAPcGivesThem) {
  EXPECT_EQ(BiosKeyFor(WebKeyFor("KeyA"), {}), (BiosKey{'a', 0x1E}));
  KeyMods alt;
  alt.alt = true;
  EXPECT_EQ(BiosKeyFor(WebKeyFor("KeyN"), alt), (BiosKey{0, 49}));
  const ScanBytes up = ScanBytesFor(WebKeyFor("ArrowUp"), false, false);
  ASSERT_EQ(up.count, 2);
  EXPECT_EQ(up.bytes[0], 0xE0);
  EXPECT_EQ(up.bytes[1], 0xC8);
  EXPECT_EQ(Info(WebKeyFor("NumpadEnter")).make, 0x1C);
  for (const char* unknown : {"", "Lang1", "keya", "KeyA ", "Fn"})
    EXPECT_EQ(WebKeyFor(unknown), PcKey::kNone) << unknown;
}

}  // namespace
}  // namespace pc
