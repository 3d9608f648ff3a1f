/*
 * Checks how SDL keys become PC keyboard input, from SDL scancode through KeyOf to the three ways
 * a key is used: as a BIOS character and code pair, as raw make and break bytes, and as a yes or
 * no on whether it types text. A fourth part checks how SDL's modifier bits become the KeyMods
 * that the BIOS and text lookups take. The tables hold fixed expected values, while one loop runs
 * over the whole scancode range to catch codes that clash. No window or SDL start-up is used, and
 * the tests share only the modifier constants.
 */
#include "platform/frontends/window/keymap.h"

#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include <vector>

namespace pc::keymap {
namespace {

// One row of the BIOS table. An empty want means the press gives the program no key at all, which
// differs from a key whose character is 0.
struct BiosCase {
  const char* name;
  SDL_Scancode code;
  KeyMods mods;
  std::optional<BiosKey> want;
};

constexpr KeyMods kShift{.shift = true};
constexpr KeyMods kCtrl{.ctrl = true};
constexpr KeyMods kAlt{.alt = true};
constexpr KeyMods kCaps{.caps = true};
constexpr KeyMods kNum{.num = true};

class BiosKeys : public testing::TestWithParam<BiosCase> {};

// Compares the whole optional, so a row fails on a wrong character, on a wrong code, or on a key
// given where none is due.
TEST_P(BiosKeys, AsThePcBiosGivesThem) {
  const BiosCase& c = GetParam();
  EXPECT_EQ(BiosKeyFor(KeyOf(c.code), c.mods), c.want) << c.name;
}

// A key without a character has 0 first and is told apart by its second number: F1 gives 59,
// Shift+F1 84. Where modifiers meet, the rows fix which wins: Shift undoes Caps Lock on a letter,
// Shift undoes Num Lock on the keypad, and Alt beats Ctrl. Ctrl+2 and Ctrl+1 show the two kinds of
// nothing: a real key with character 0 and code 3, against no key.
INSTANTIATE_TEST_SUITE_P(
    Table, BiosKeys,
    testing::Values(
        BiosCase{"a", SDL_SCANCODE_A, {}, BiosKey{'a', 0x1E}},
        BiosCase{"Shift+A", SDL_SCANCODE_A, kShift, BiosKey{'A', 0x1E}},
        BiosCase{"CapsLock a", SDL_SCANCODE_A, kCaps, BiosKey{'A', 0x1E}},
        BiosCase{
            "CapsLock+Shift a", SDL_SCANCODE_A, {.shift = true, .caps = true}, BiosKey{'a', 0x1E}},
        BiosCase{"CapsLock leaves digits", SDL_SCANCODE_1, kCaps, BiosKey{'1', 0x02}},
        BiosCase{"Ctrl+C is the break key", SDL_SCANCODE_C, kCtrl, kCtrlC},
        BiosCase{"Ctrl+Pause is Ctrl+Break", SDL_SCANCODE_PAUSE, kCtrl, kCtrlBreak},
        BiosCase{"Pause alone", SDL_SCANCODE_PAUSE, {}, std::nullopt},
        BiosCase{"Alt+N", SDL_SCANCODE_N, kAlt, BiosKey{0, 49}},
        BiosCase{"Alt+1", SDL_SCANCODE_1, kAlt, BiosKey{0, 0x78}},
        BiosCase{"Alt before Ctrl", SDL_SCANCODE_N, {.ctrl = true, .alt = true}, BiosKey{0, 49}},
        BiosCase{"Ctrl+Left", SDL_SCANCODE_LEFT, kCtrl, BiosKey{0, 115}},
        BiosCase{"Ctrl+Right", SDL_SCANCODE_RIGHT, kCtrl, BiosKey{0, 116}},
        BiosCase{"Ctrl+Home", SDL_SCANCODE_HOME, kCtrl, BiosKey{0, 119}},
        BiosCase{"Ctrl+End", SDL_SCANCODE_END, kCtrl, BiosKey{0, 117}},
        BiosCase{"Ctrl+PgUp", SDL_SCANCODE_PAGEUP, kCtrl, BiosKey{0, 132}},
        BiosCase{"Ctrl+PgDn", SDL_SCANCODE_PAGEDOWN, kCtrl, BiosKey{0, 118}},
        BiosCase{"Ctrl+Up (enhanced)", SDL_SCANCODE_UP, kCtrl, BiosKey{0, 141}},
        BiosCase{"Shift+Up stays Up", SDL_SCANCODE_UP, kShift, BiosKey{0, 72}},
        BiosCase{"Down", SDL_SCANCODE_DOWN, {}, BiosKey{0, 80}},
        BiosCase{"F1", SDL_SCANCODE_F1, {}, BiosKey{0, 59}},
        BiosCase{"Shift+F1", SDL_SCANCODE_F1, kShift, BiosKey{0, 84}},
        BiosCase{"Ctrl+F10", SDL_SCANCODE_F10, kCtrl, BiosKey{0, 103}},
        BiosCase{"Alt+F10", SDL_SCANCODE_F10, kAlt, BiosKey{0, 113}},
        BiosCase{"F11", SDL_SCANCODE_F11, {}, BiosKey{0, 133}},
        BiosCase{"Shift+Tab", SDL_SCANCODE_TAB, kShift, BiosKey{0, 15}},
        BiosCase{"Tab", SDL_SCANCODE_TAB, {}, BiosKey{9, 15}},
        BiosCase{"Enter", SDL_SCANCODE_RETURN, {}, BiosKey{13, 0x1C}},
        BiosCase{"Ctrl+Enter", SDL_SCANCODE_RETURN, kCtrl, BiosKey{10, 0x1C}},
        BiosCase{"keypad Enter", SDL_SCANCODE_KP_ENTER, {}, BiosKey{13, 0x1C}},
        BiosCase{"Esc", SDL_SCANCODE_ESCAPE, {}, BiosKey{27, 1}},
        BiosCase{"Backspace", SDL_SCANCODE_BACKSPACE, {}, BiosKey{8, 0x0E}},
        BiosCase{"Ctrl+2 is NUL", SDL_SCANCODE_2, kCtrl, BiosKey{0, 3}},
        BiosCase{"Ctrl+1 is ignored", SDL_SCANCODE_1, kCtrl, std::nullopt},
        BiosCase{"Ctrl+PrtSc", SDL_SCANCODE_PRINTSCREEN, kCtrl, BiosKey{0, 114}},
        BiosCase{"Alt+comma (enhanced)", SDL_SCANCODE_COMMA, kAlt, BiosKey{0, 0x33}},
        BiosCase{"keypad 4 without Num Lock", SDL_SCANCODE_KP_4, {}, BiosKey{0, 0x4B}},
        BiosCase{"keypad 4 with Num Lock", SDL_SCANCODE_KP_4, kNum, BiosKey{'4', 0x4B}},
        BiosCase{"keypad 4 with Num Lock and Shift",
                 SDL_SCANCODE_KP_4,
                 {.shift = true, .num = true},
                 BiosKey{0, 0x4B}},
        BiosCase{"keypad plus", SDL_SCANCODE_KP_PLUS, {}, BiosKey{'+', 0x4E}},
        BiosCase{"left shift alone", SDL_SCANCODE_LSHIFT, {}, std::nullopt},
        BiosCase{"a key the PC lacks", SDL_SCANCODE_AUDIOPLAY, {}, std::nullopt}),
    [](const testing::TestParamInfo<BiosCase>& param) {
      std::string n;
      // GoogleTest takes only letters, digits and underscores in these names, so "Ctrl+Left"
      // becomes "Ctrl_Left". They must also be unique, so two rows may not differ in punctuation
      // alone.
      for (const char* p = param.param.name; *p; ++p)
        n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return n;
    });

struct ScanCase {
  SDL_Scancode code;
  bool pressed;
  bool ctrl;
  std::vector<uint8_t> want;
};

TEST(ScanBytes, MakeBreakAndGreyPrefix) {
  // A break is the make with 0x80 added, after the same prefix: Esc 0x01 and 0x81, Left 0xE0 0x4B
  // and 0xE0 0xCB. Pause sends its makes and breaks together on the press (0x1D, 0x45, then 0x9D,
  // 0xC5), so its release is empty; with Ctrl held it sends another sequence.
  const ScanCase cases[] = {
      {SDL_SCANCODE_ESCAPE, true, false, {0x01}},
      {SDL_SCANCODE_ESCAPE, false, false, {0x81}},
      {SDL_SCANCODE_SPACE, true, false, {0x39}},
      {SDL_SCANCODE_SPACE, false, false, {0xB9}},
      {SDL_SCANCODE_KP_4, true, false, {0x4B}},
      {SDL_SCANCODE_LEFT, true, false, {0xE0, 0x4B}},
      {SDL_SCANCODE_LEFT, false, false, {0xE0, 0xCB}},
      {SDL_SCANCODE_UP, true, false, {0xE0, 0x48}},
      {SDL_SCANCODE_KP_ENTER, true, false, {0xE0, 0x1C}},
      {SDL_SCANCODE_KP_DIVIDE, false, false, {0xE0, 0xB5}},
      {SDL_SCANCODE_RCTRL, true, false, {0xE0, 0x1D}},
      {SDL_SCANCODE_RALT, false, false, {0xE0, 0xB8}},
      {SDL_SCANCODE_LCTRL, true, false, {0x1D}},
      {SDL_SCANCODE_EQUALS, true, false, {0x0D}},
      {SDL_SCANCODE_KP_PLUS, false, false, {0xCE}},
      {SDL_SCANCODE_F10, true, false, {0x44}},
      {SDL_SCANCODE_PAUSE, true, false, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}},
      {SDL_SCANCODE_PAUSE, false, false, {}},
      {SDL_SCANCODE_PAUSE, true, true, {0xE0, 0x46, 0xE0, 0xC6}},
      {SDL_SCANCODE_PRINTSCREEN, true, false, {0xE0, 0x2A, 0xE0, 0x37}},
      {SDL_SCANCODE_AUDIOPLAY, true, false, {}},
  };
  for (const ScanCase& c : cases) {
    ScanBytes b = ScanBytesFor(KeyOf(c.code), c.pressed, c.ctrl);
    // Only the first count bytes belong to the result; a count of 0 makes the empty list that the
    // silent keys expect.
    EXPECT_EQ(std::vector<uint8_t>(b.bytes, b.bytes + b.count), c.want)
        << SDL_GetScancodeName(c.code) << (c.pressed ? " down" : " up");
  }
}

// Every key that sends a make code sends its break as make + 0x80, and no
// two keys share a code (apart from the grey copies, told apart by 0xE0).
TEST(ScanBytes, EveryKeyBreaksWithItsOwnCode) {
  // Indexed by prefix, then make code, so keypad 4 and Left may both use 0x4B without clashing.
  bool seen[2][128] = {};
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    auto code = static_cast<SDL_Scancode>(sc);
    // These two send sequences that break the simple rule; Pause gives no bytes on release, so
    // there would be no last byte to check below.
    if (code == SDL_SCANCODE_PAUSE || code == SDL_SCANCODE_PRINTSCREEN) continue;
    const PcKeyInfo& e = Info(KeyOf(code));
    if (e.make == 0) continue;
    // Must stop the test rather than just report, since the code is the index into seen; it also
    // leaves the top bit free to mark a break.
    ASSERT_LT(e.make, 0x80) << SDL_GetScancodeName(code);
    EXPECT_FALSE(seen[e.e0][e.make]) << SDL_GetScancodeName(code) << " shares its code";
    seen[e.e0][e.make] = true;
    ScanBytes up = ScanBytesFor(KeyOf(code), false, false);
    // The last byte is the code itself, whether or not 0xE0 comes before it.
    EXPECT_EQ(up.bytes[up.count - 1], e.make + 0x80);
  }
}

TEST(TypesText, PrintableKeysOnlyWithoutCtrlOrAlt) {
  EXPECT_TRUE(TypesText(KeyOf(SDL_SCANCODE_A), {}));
  EXPECT_TRUE(TypesText(KeyOf(SDL_SCANCODE_SPACE), {}));
  EXPECT_TRUE(TypesText(KeyOf(SDL_SCANCODE_1), kShift));
  // Num Lock alone decides here: the same key types a digit with it and moves the cursor without
  // it.
  EXPECT_TRUE(TypesText(KeyOf(SDL_SCANCODE_KP_7), kNum));
  EXPECT_FALSE(TypesText(KeyOf(SDL_SCANCODE_KP_7), {}));  // Home
  EXPECT_FALSE(TypesText(KeyOf(SDL_SCANCODE_A), kCtrl));
  EXPECT_FALSE(TypesText(KeyOf(SDL_SCANCODE_A), kAlt));
  EXPECT_FALSE(TypesText(KeyOf(SDL_SCANCODE_RETURN), {}));
  EXPECT_FALSE(TypesText(KeyOf(SDL_SCANCODE_BACKSPACE), {}));
  EXPECT_FALSE(TypesText(KeyOf(SDL_SCANCODE_F1), {}));
}

// SDL's modifier bits: either of a pair counts, AltGr (right Alt) is Alt.
TEST(ModsOf, EachModifierFromEitherKey) {
  struct Case {
    Uint16 mod;
    KeyMods want;
  };
  const Case cases[] = {
      {KMOD_NONE, {}},
      {KMOD_LSHIFT, kShift},
      {KMOD_RSHIFT, kShift},
      {KMOD_LCTRL, kCtrl},
      {KMOD_RCTRL, kCtrl},
      {KMOD_LALT, kAlt},
      {KMOD_RALT, kAlt},
      {KMOD_CAPS, kCaps},
      {KMOD_NUM, kNum},
      {KMOD_LGUI | KMOD_SCROLL, {}},
      {KMOD_RSHIFT | KMOD_LCTRL | KMOD_NUM, {.shift = true, .ctrl = true, .num = true}},
  };
  for (const Case& c : cases) {
    const KeyMods got = ModsOf(c.mod);
    // Compared field by field, so that a failure names the wrong modifier; the printed mask tells
    // which row it was.
    EXPECT_EQ(got.shift, c.want.shift) << c.mod;
    EXPECT_EQ(got.ctrl, c.want.ctrl) << c.mod;
    EXPECT_EQ(got.alt, c.want.alt) << c.mod;
    EXPECT_EQ(got.caps, c.want.caps) << c.mod;
    EXPECT_EQ(got.num, c.want.num) << c.mod;
  }
}

}  // namespace
}  // namespace pc::keymap
