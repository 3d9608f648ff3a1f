/*
 * Drives the main menu and its key reader with scripted keys on a headless PC. The menu tests
 * queue their keys first, then call MainMenu, which takes them in turn until an Enter returns the
 * bar's position, 1 to 4. The reader tests fill the keyboard buffer and call PollKey directly, so
 * they also see what the menu hides: keys taken but reported as none, and break keys that end the
 * program.
 */
#include "zenthapp/menu.h"

#include <memory>
#include <optional>
#include <vector>

#include "headless_fixture.h"
#include "platform/exit_chain.h"

namespace zenth {
namespace {

struct MenuCase {
  const char* name;
  // Must end with a key whose character is 13, since that is what makes the menu return.
  std::vector<pc::BiosKey> keys;
  int choice;
};

constexpr pc::BiosKey kEnter{13, 0x1C};
constexpr pc::BiosKey kDown{0, 80};
constexpr pc::BiosKey kUp{0, 72};

// The bar starts on 1. Extended scans act like the character of the same number: 80 is 'P', 72 is
// 'H', and 49 is '1', so Down then Alt+N goes 1, 2, 1.
const MenuCase kMenuCases[] = {
    {"enter_at_once", {kEnter}, 1},
    {"down_then_enter", {kDown, kEnter}, 2},
    {"down_wraps_from_4_to_1", {kDown, kDown, kDown, kDown, kEnter}, 1},
    {"up_wraps_from_1_to_4", {kUp, kEnter}, 4},
    {"digit_moves_without_confirming", {{'3', 4}, kEnter}, 3},
    {"digits_0_5_9_do_nothing", {{'0', 11}, {'5', 6}, {'9', 10}, kEnter}, 1},
    {"capital_P_is_cursor_down", {{'P', 0x19}, kEnter}, 2},
    {"capital_H_is_cursor_up", {{'H', 0x23}, kEnter}, 4},
    {"lower_case_p_does_nothing", {{'p', 0x19}, kEnter}, 1},
    {"alt_n_scan_49_selects_1", {kDown, {0, 49}, kEnter}, 1},
    {"alt_b_scan_48_does_nothing", {kDown, {0, 48}, kEnter}, 2},
    {"unknown_extended_key_swallowed", {{0, 141}, kDown, kEnter}, 2},
    {"ctrl_m_is_enter", {kDown, {13, 0x32}, kEnter}, 2},
};

class MenuKeys : public testing::HeadlessTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MenuKeys, ReturnsChoice) {
  for (pc::BiosKey k : GetParam().keys) Key(k.ch, k.scan);
  EXPECT_EQ(MainMenu(), GetParam().choice);
  // The menu draws in other colours, so this shows that 0x07 is current again on return.
  EXPECT_EQ(CurrentAttr(), 0x07);
}

INSTANTIATE_TEST_SUITE_P(Menu, MenuKeys, ::testing::ValuesIn(kMenuCases),
                         [](const auto& p) { return std::string(p.param.name); });

using MenuScreen = testing::HeadlessTest;

TEST_F(MenuScreen, EntriesAndBarInTheirColours) {
  Key(0, 80);
  Key(13, 0x1C);
  EXPECT_EQ(MainMenu(), 2);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(Text(12 + i, 28, 26), MenuEntries[i - 1]) << i;
    EXPECT_EQ(Attr(12 + i, 27), i == 2 ? 0x0A : 0x7F) << i;  // bar light green on black
    EXPECT_EQ(Attr(12 + i, 53), i == 2 ? 0x0A : 0x7F) << i;
  }
  EXPECT_FALSE(pc::M().text.cursor.visible);
}

TEST_F(MenuScreen, TypedAheadKeysAreReadInOrder) {
  TypeAhead({0, 80});
  TypeAhead({13, 0x1C});
  EXPECT_EQ(MainMenu(), 2);
}

// The menu's key reader: each call takes one key from the buffer, at once.
using KeyReader = testing::HeadlessTest;

TEST_F(KeyReader, PollKeyGivesCharactersAndTheExtendedKeysItKnows) {
  using pc::dos::Key;
  EXPECT_EQ(PollKey(), std::nullopt);
  const struct {
    pc::BiosKey typed;
    std::optional<Key> read;
  } cases[] = {
      {{13, 0x1C}, Key{Key::kChar, 13}},       // Enter
      {{0, 72}, Key{Key::kExtended, 72}},      // Up
      {{0, 49}, Key{Key::kExtended, 49}},      // Alt+N
      {{0, 0x73}, Key{Key::kExtended, 0x73}},  // Ctrl+Left
      {{0, 141}, std::nullopt},                // Ctrl+Up: taken, read as no key
      {{0, 0x9D}, std::nullopt},               // Alt+Right
  };
  for (const auto& c : cases) TypeAhead(c.typed);
  // One call per key typed: an unknown key must still use up its call, or every later result would
  // shift by one.
  for (const auto& c : cases) EXPECT_EQ(PollKey(), c.read) << int(c.typed.scan);
  EXPECT_TRUE(pc::M().keys.empty());
  EXPECT_EQ(PollKey(), std::nullopt);
}

TEST_F(KeyReader, BreakKeysEndTheProgramWithZero) {
  for (pc::BiosKey brk : {pc::kCtrlBreak, pc::kCtrlC}) {
    TypeAhead(brk);
    bool returned = false;
    int code = pc::RunProgram(std::make_unique<pc::HeadlessFrontend>(), [&] {
      PollKey();
      returned = true;
    });
    EXPECT_EQ(code, 0);
    // Stays false because PollKey leaves the body without returning.
    EXPECT_FALSE(returned);
  }
}

}  // namespace
}  // namespace zenth
