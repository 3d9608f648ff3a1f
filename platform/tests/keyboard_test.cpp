// The PC keyboard of the window and the page: what presses and releases put
// in the BIOS buffer and on the raw keyboard, Alt with keypad digits, and
// letting go of every held key.
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/machine.h"

namespace pc {

void PrintTo(const BiosKey& k, std::ostream* os) { *os << int(k.ch) << "/" << int(k.scan); }

namespace {

using P = PcKey;
using Bytes = std::vector<uint8_t>;
using Keys = std::vector<BiosKey>;

constexpr KeyMods kNoMods{};
constexpr KeyMods kAlt{.alt = true};
constexpr KeyMods kCtrl{.ctrl = true};

// A script for the keyboard: each step presses or releases a key, or lets
// go of all.
struct Step {
  enum What { kPress, kRelease, kReleaseAll } what;
  PcKey key = P::kNone;
  KeyMods mods{};
};
Step Down(PcKey k, KeyMods m = {}) { return {Step::kPress, k, m}; }
Step Up(PcKey k) { return {Step::kRelease, k}; }
const Step kAll{Step::kReleaseAll};

class KeyboardTest : public testing::Test {
 protected:
  // Hands the raw keyboard to a "program" that records its bytes.
  void TakeRaw() {
    M().raw_keyboard = [this](uint8_t b) { bytes.push_back(b); };
  }
  void Run(const std::vector<Step>& steps, const char* name);
  Keys BufferAndClear() {
    Keys k(M().keys.begin(), M().keys.end());
    M().keys.clear();
    return k;
  }

  Keyboard kb;
  Bytes bytes;
};

void KeyboardTest::Run(const std::vector<Step>& steps, const char* name) {
  for (const Step& s : steps) {
    switch (s.what) {
      case Step::kPress: EXPECT_TRUE(kb.Press(s.key, s.mods)) << name; break;
      case Step::kRelease: kb.Release(s.key); break;
      case Step::kReleaseAll: kb.ReleaseAll(); break;
    }
  }
}

struct RawCase {
  const char* name;
  std::vector<Step> steps;
  Bytes want;
};

TEST_F(KeyboardTest, RawKeyboardGetsEachMakeAndOneBreak) {
  const RawCase cases[] = {
      {"make and break", {Down(P::kEsc), Up(P::kEsc)}, {0x01, 0x81}},
      {"grey keys after E0h", {Down(P::kLeft), Up(P::kLeft)}, {0xE0, 0x4B, 0xE0, 0xCB}},
      {"typematic repeat: makes again, one break",
       {Down(P::kRight), Down(P::kRight), Up(P::kRight), Up(P::kRight)},
       {0xE0, 0x4D, 0xE0, 0x4D, 0xE0, 0xCD}},
      {"a release without a press", {Up(P::kUp), kAll}, {}},
      {"let go of all, in press order",
       {Down(P::kRight), Down(P::kSpace), Down(P::kPad8), Up(P::kSpace), kAll, Up(P::kRight)},
       {0xE0, 0x4D, 0x39, 0x48, 0xB9, 0xE0, 0xCD, 0xC8}},
      {"press order, not table order",
       {Down(P::kDown), Down(P::kEsc), kAll},
       {0xE0, 0x50, 0x01, 0xE0, 0xD0, 0x81}},
      {"Pause breaks with its make", {Down(P::kPause), kAll}, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}},
      {"Ctrl+Pause is Break", {Down(P::kPause, kCtrl), Up(P::kPause)}, {0xE0, 0x46, 0xE0, 0xC6}},
      {"Print Screen's whole break",
       {Down(P::kPrintScreen), kAll},
       {0xE0, 0x2A, 0xE0, 0x37, 0xE0, 0xB7, 0xE0, 0xAA}},
      {"a key the PC lacks", {Down(P::kNone), Up(P::kNone), kAll}, {}},
      {"a key again after letting go",
       {Down(P::kA), kAll, Down(P::kA), Up(P::kA)},
       {0x1E, 0x9E, 0x1E, 0x9E}},
      {"Alt with keypad digits is only scan codes",
       {Down(P::kLeftAlt), Down(P::kPad6, kAlt), Down(P::kPad5, kAlt), Up(P::kPad5), Up(P::kPad6),
        Up(P::kLeftAlt)},
       {0x38, 0x4D, 0x4C, 0xCC, 0xCD, 0xB8}},
  };
  for (const RawCase& c : cases) {
    bytes.clear();
    TakeRaw();
    Run(c.steps, c.name);
    EXPECT_EQ(bytes, c.want) << c.name;
    EXPECT_TRUE(M().keys.empty()) << c.name << ": the BIOS gets nothing";
    kb.ReleaseAll();
    EXPECT_TRUE(kb.held().empty()) << c.name;
  }
}

TEST_F(KeyboardTest, HeldKeysKeepTheirFirstPlace) {
  TakeRaw();
  for (PcKey k : {P::kSpace, P::kRight, P::kSpace, P::kPad8}) kb.Press(k, kNoMods);
  EXPECT_EQ(kb.held(), (std::vector<PcKey>{P::kSpace, P::kRight, P::kPad8}));
  kb.Release(P::kRight);
  EXPECT_EQ(kb.held(), (std::vector<PcKey>{P::kSpace, P::kPad8}));
  kb.ReleaseAll();
  EXPECT_TRUE(kb.held().empty());
  bytes.clear();
  kb.Release(P::kPad8);  // a late release after the focus loss
  EXPECT_TRUE(bytes.empty());
}

// A make that went to the BIOS (no raw keyboard yet) owes the raw keyboard
// no break, and a key the program stopped listening to is forgotten.
TEST_F(KeyboardTest, BreaksOnlyForMakesTheRawKeyboardGot) {
  kb.Press(P::kRight, kNoMods);
  TakeRaw();
  kb.Release(P::kRight);
  kb.Press(P::kLeft, kNoMods);
  M().raw_keyboard = nullptr;
  kb.Release(P::kLeft);
  TakeRaw();
  kb.ReleaseAll();
  EXPECT_EQ(bytes, (Bytes{0xE0, 0x4B}));
  EXPECT_EQ(BufferAndClear(), (Keys{{0, 0x4D}}));
}

struct BiosCase {
  const char* name;
  std::vector<Step> steps;
  Keys want;
};

TEST_F(KeyboardTest, PressesGoIntoTheBiosBuffer) {
  const BiosCase cases[] = {
      {"the table's key", {Down(P::kA), Up(P::kA)}, {{'a', 0x1E}}},
      {"extended keys",
       {Down(P::kLeft, kCtrl), Down(P::kF1, {.shift = true})},
       {{0, 115}, {0, 84}}},
      {"Ctrl+Pause is Ctrl+Break", {Down(P::kPause, kCtrl)}, {kCtrlBreak}},
      {"shift keys and ignored combinations give nothing",
       {Down(P::kLeftShift), Down(P::k1, kCtrl), Down(P::kNone)},
       {}},
      {"Alt+keypad 6 5 is A, when Alt is let go",
       {Down(P::kLeftAlt, kAlt), Down(P::kPad6, kAlt), Down(P::kPad5, kAlt), Up(P::kPad5),
        Up(P::kLeftAlt)},
       {{'A', 0}}},
      {"Alt+keypad 1 3 0 is the code page's e acute, with right Alt too",
       {Down(P::kPad1, kAlt), Down(P::kPad3, kAlt), Down(P::kPad0, kAlt), Up(P::kRightAlt)},
       {{0x82, 0}}},
      {"the number wraps at 256",
       {Down(P::kPad3, kAlt), Down(P::kPad2, kAlt), Down(P::kPad1, kAlt), Up(P::kLeftAlt)},
       {{65, 0}}},
      {"Alt+keypad 0 types nothing", {Down(P::kPad0, kAlt), Up(P::kLeftAlt)}, {}},
      {"Alt alone types nothing", {Down(P::kLeftAlt), Up(P::kLeftAlt)}, {}},
      {"one number per Alt",
       {Down(P::kPad6, kAlt), Up(P::kLeftAlt), Down(P::kPad6, kAlt), Down(P::kPad6, kAlt),
        Up(P::kLeftAlt)},
       {{6, 0}, {66, 0}}},
      {"Ctrl+Alt with a keypad digit is no number",
       {Down(P::kPad6, {.ctrl = true, .alt = true}), Up(P::kLeftAlt)},
       {}},
      {"the grey arrows are no digits", {Down(P::kRight, kAlt), Up(P::kLeftAlt)}, {{0, 0x9D}}},
      {"letting go of all drops a half typed number",
       {Down(P::kPad6, kAlt), Down(P::kPad5, kAlt), kAll, Up(P::kLeftAlt)},
       {}},
  };
  for (const BiosCase& c : cases) {
    Run(c.steps, c.name);
    EXPECT_EQ(BufferAndClear(), c.want) << c.name;
    kb.ReleaseAll();
  }
}

// A character the host's layout types goes in as its code page 437 byte
// with the scan code of the key it came from.
TEST_F(KeyboardTest, TypedCharactersAsCodePage437) {
  EXPECT_TRUE(kb.Press(P::kY, kNoMods, U'z'));                      // a German layout's Z
  EXPECT_TRUE(kb.Press(P::kQ, {.ctrl = true, .alt = true}, U'@'));  // AltGr
  EXPECT_TRUE(kb.Type(U'\u00E9', P::kNone));                        // an input method's: no key
  EXPECT_TRUE(kb.Type(U'\u00FC', P::kU));
  EXPECT_EQ(BufferAndClear(), (Keys{{'z', 0x15}, {'@', 0x10}, {0x82, 0}, {0x81, 0x16}}));
  EXPECT_FALSE(kb.Press(P::kE, kNoMods, U'\u20AC')) << "the euro sign is not in code page 437";
  EXPECT_FALSE(kb.Type(U'\0', P::kNone));
  EXPECT_TRUE(M().keys.empty());
  // An Alt digit comes before the typed text (a host that sends both).
  EXPECT_TRUE(kb.Press(P::kPad7, kAlt, U'7'));
  kb.Release(P::kLeftAlt);
  EXPECT_EQ(BufferAndClear(), (Keys{{7, 0}}));
  TakeRaw();
  EXPECT_TRUE(kb.Type(U'a', P::kA));
  EXPECT_TRUE(kb.Press(P::kA, kNoMods, U'a'));
  EXPECT_TRUE(M().keys.empty()) << "the raw keyboard takes no text";
  EXPECT_EQ(bytes, (Bytes{0x1E}));
}

}  // namespace
}  // namespace pc
