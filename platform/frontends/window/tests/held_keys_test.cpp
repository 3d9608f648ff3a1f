/*
 * Checks the bookkeeping of keys that are down: a press owes one release, paid either by the key's
 * own release or by letting everything go at once, and a second release of the same key finds
 * nothing.
 */
#include "platform/frontends/window/held_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace pc {
namespace {

using Codes = std::vector<SDL_Scancode>;

TEST(HeldKeys, EachPressIsOwedOneRelease) {
  HeldKeys held;
  held.Press(SDL_SCANCODE_RIGHT);
  held.Press(SDL_SCANCODE_RIGHT);  // key repeat
  EXPECT_TRUE(held.Release(SDL_SCANCODE_RIGHT));
  EXPECT_FALSE(held.Release(SDL_SCANCODE_RIGHT));
  EXPECT_FALSE(held.Release(SDL_SCANCODE_UP)) << "never pressed";
  EXPECT_TRUE(held.empty());
}

TEST(HeldKeys, ReleaseAllGivesThePressOrderAndForgets) {
  HeldKeys held;
  // Space keeps its first place despite the repeat.
  for (SDL_Scancode c :
       {SDL_SCANCODE_SPACE, SDL_SCANCODE_RIGHT, SDL_SCANCODE_SPACE, SDL_SCANCODE_KP_8})
    held.Press(c);
  EXPECT_TRUE(held.Release(SDL_SCANCODE_RIGHT));
  EXPECT_EQ(held.ReleaseAll(), (Codes{SDL_SCANCODE_SPACE, SDL_SCANCODE_KP_8}));
  EXPECT_TRUE(held.empty());
  EXPECT_FALSE(held.Held(SDL_SCANCODE_SPACE));
  EXPECT_FALSE(held.Release(SDL_SCANCODE_KP_8)) << "a key-up after the focus loss";
  EXPECT_TRUE(held.ReleaseAll().empty());
}

}  // namespace
}  // namespace pc
