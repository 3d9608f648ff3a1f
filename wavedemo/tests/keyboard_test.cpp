/*
 * Feeds raw scan code bytes to the keyboard handler and checks the flags, last key and byte sink
 * it leaves behind. The bytes enter through the machine's sink, so the tests depend on the handler
 * being installed there. The wait test adds a scripted front end that supplies bytes while the
 * wait runs. The tests share the global key state, so table cases run in a loop call InitKeyboard
 * first.
 */
#include "wavedemo/keyboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/frontends/headless.h"
#include "wavedemo/registry.h"
#include "wavedemo/tests/support.h"

namespace wave {
namespace {

using Bytes = std::vector<uint8_t>;

class KeyboardUnit : public testing::Test {
 protected:
  void SetUp() override {
    // The registry comes first: InitKeyboard registers its restore there, and a later InitRegistry
    // would drop that entry.
    InitRegistry();
    InitKeyboard();
  }
  void Feed(const Bytes& bytes) {
    for (uint8_t b : bytes) pc::M().raw_keyboard(b);
  }
};

TEST_F(KeyboardUnit, BytesGiveFlagsAndLastKey) {
  struct Case {
    const char* what;
    Bytes bytes;
    uint8_t* flag;  // the flag that must be 1 afterwards (none: no check)
    uint8_t last_key, extended;
  } cases[] = {
      {"keypad 4", {0x4B}, &g_keys.KeyState.PadKeys[4][2], 0x4B, 1},
      {"Q", {0x10}, &g_keys.KeyState.PadKeys[7][1], 'Q', 1},
      {"R", {0x13}, &g_keys.KeyState.RowKeys[1][4], 'R', 0},
      {"F2", {0x3C}, &g_keys.KeyState.RowKeys[5][2], 0x3C, 1},
      {"digit 0", {0x0B}, &g_keys.KeyState.RowKeys[4][10], '0', 0},
      {"digit 4", {0x05}, &g_keys.KeyState.RowKeys[4][4], '4', 0},
      {"separate Up", {0xE0, 0x48}, &g_keys.KeyState.PadKeys[8][2], 0x48, 1},
      {"Esc", {0x01}, &g_keys.KeyState.EscDown, NoKey, 0},
      {"minus", {0x0C}, &g_keys.KeyState.MinusDown, '-', 0},
      {"keypad minus", {0x4A}, &g_keys.KeyState.MinusDown, '-', 0},
      {"keypad plus", {0x4E}, &g_keys.KeyState.PlusDown, '+', 0},
      {"space", {0x39}, &g_keys.KeyState.SpaceDown, ' ', 0},
      {"enter", {0x1C}, &g_keys.KeyState.EnterDown, 13, 0},
      {"backspace", {0x0E}, &g_keys.KeyState.BackspaceDown, 8, 0},
      {"tab", {0x0F}, &g_keys.KeyState.TabDown, NoKey, 0},
      {"right ctrl", {0xE0, 0x1D}, &g_keys.KeyState.CtrlDown, NoKey, 0},
      {"right alt", {0xE0, 0x38}, &g_keys.KeyState.AltDown, NoKey, 0},
      {"left shift", {0x2A}, &g_keys.KeyState.LeftShiftDown, NoKey, 0},
      {"right shift", {0x36}, &g_keys.KeyState.RightShiftDown, NoKey, 0},
      {"keyboard answer", {0xFA}, nullptr, NoKey, 0},
      {"release of keypad 4", {0x4B, 0xCB}, nullptr, NoKey, 0},
  };
  for (const Case& c : cases) {
    InitKeyboard();
    Feed(c.bytes);
    if (c.flag) {
      EXPECT_EQ(*c.flag, 1) << c.what;
    }
    EXPECT_EQ(g_keys.LastKey, c.last_key) << c.what;
    EXPECT_EQ(g_keys.ExtendedKey, c.extended) << c.what;
    // The raw byte is kept even for a release or after a prefix: E0h 48h leaves 48h, and 4Bh CBh
    // leaves CBh.
    EXPECT_EQ(g_keys.LastScanCode, c.bytes.back()) << c.what;
  }
  // The table can only ask for a flag of 1, so the cleared flag is checked here. This relies on
  // the keypad 4 release staying the last case, since InitKeyboard would clear the flag before any
  // case added after it.
  EXPECT_EQ(g_keys.KeyState.PadKeys[4][2], 0);
}

TEST_F(KeyboardUnit, LettersOfTheDirectionTableHaveTwoFlags) {
  Feed({0x10});
  EXPECT_EQ(g_keys.KeyState.PadKeys[7][1], 1);
  EXPECT_EQ(g_keys.KeyState.RowKeys[1][1], 1);
  Feed({0x90});
  EXPECT_EQ(g_keys.KeyState.PadKeys[7][1], 0);
  EXPECT_EQ(g_keys.KeyState.RowKeys[1][1], 0);
}

TEST_F(KeyboardUnit, KeysSharingAFlagShareItsRelease) {
  Feed({0x0D, 0x4E, 0x8D});
  EXPECT_EQ(g_keys.KeyState.PlusDown, 0);  // keypad plus is still held, but the flag is shared
  // The same rule with the roles swapped: CAh releases the keypad's minus (4Ah + 80h) while the
  // main minus, 0Ch, is still down.
  Feed({0x4A, 0x0C, 0xCA});
  EXPECT_EQ(g_keys.KeyState.MinusDown, 0);
}

TEST_F(KeyboardUnit, EveryPressIsUndoneByItsRelease) {
  // The flags are not cleared between passes, so each pass relies on the one before having left
  // them all zero. The last release byte is 5Fh + 80h = DFh, just below the prefix E0h.
  for (int b = 0x01; b < 0x60; ++b) {
    Feed({static_cast<uint8_t>(b), static_cast<uint8_t>(b | 0x80)});
    KeyFlags zero{};
    // Comparing the whole struct also catches a flag set at a wrong index. KeyFlags holds only
    // bytes, so no padding can disturb the comparison.
    ASSERT_EQ(std::memcmp(&g_keys.KeyState, &zero, sizeof zero), 0) << std::hex << b;
  }
}

TEST_F(KeyboardUnit, InstallAndRestoreAreHarmlessWhenRepeated) {
  int earlier_calls = 0;
  // Takes out the handler installed by SetUp, so that the counting sink below becomes the one the
  // next install saves.
  RestoreKeyboard();
  EXPECT_FALSE(pc::M().raw_keyboard);
  pc::M().raw_keyboard = [&](uint8_t) { ++earlier_calls; };
  InstallKeyboard();
  InstallKeyboard();  // must not save the handler itself as the earlier sink
  RestoreKeyboard();
  ASSERT_TRUE(pc::M().raw_keyboard);
  pc::M().raw_keyboard(0x39);
  EXPECT_EQ(earlier_calls, 1);
  // The space press reached only the counting sink. Had the handler still been in place, this flag
  // would be 1.
  EXPECT_EQ(g_keys.KeyState.SpaceDown, 0);
  RestoreKeyboard();  // without an install: the sink stays
  ASSERT_TRUE(pc::M().raw_keyboard);
  pc::M().raw_keyboard(0x39);
  EXPECT_EQ(earlier_calls, 2);
}

TEST_F(KeyboardUnit, ExitChainGivesTheKeyboardBack) {
  EXPECT_TRUE(pc::M().raw_keyboard);
  pc::ExitRoutine = nullptr;  // the chain empties the slot before calling
  // Disposing the registry deletes the ExitAction made by InitKeyboard, and its destructor runs
  // the restore.
  RegistryExit();
  EXPECT_FALSE(pc::M().raw_keyboard);
  EXPECT_FALSE(g_keys.KeyboardInstalled);
}

TEST_F(KeyboardUnit, WaitKeysReleased) {
  struct Case {
    const char* what;
    Bytes before;  // fed before the wait
    Bytes script;  // arriving while it waits
    // Shows exactly when the wait ended. With Space held, 10h is a press, 90h a release that
    // leaves Space down, and B9h releases Space, so 13h is the one byte left.
    size_t left;   // script bytes not consumed when it returns
  } cases[] = {
      {"nothing held", {}, {0x10, 0x90}, 2},
      {"last event a release", {0x1E, 0x9E}, {0x10}, 1},
      {"last event a press", {0x1E}, {0x9E, 0x10}, 1},
      {"space held while others go", {0x39, 0x1E, 0x9E}, {0x10, 0x90, 0xB9, 0x13}, 1},
      {"esc and enter", {0x01, 0x1C}, {0x81, 0x9C, 0x13}, 1},
  };
  for (const Case& c : cases) {
    InitKeyboard();
    Feed(c.before);
    pc::HeadlessFrontend fe;
    for (uint8_t b : c.script) fe.script.push_back(pc::RawScan{b});
    pc::M().frontend = &fe;
    WaitKeysReleased();
    // The front end lives for one pass only, so the machine must let go of it before it is
    // destroyed.
    pc::M().frontend = nullptr;
    EXPECT_EQ(fe.script.size(), c.left) << c.what;
  }
}

}  // namespace
}  // namespace wave
