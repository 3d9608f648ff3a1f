/*
 * Keeps the held scancodes in one vector, in press order and without duplicates, searched from the
 * front.
 */
#include "platform/frontends/window/held_keys.h"

#include <algorithm>

namespace pc {

void HeldKeys::Press(SDL_Scancode code) {
  if (!Held(code)) order_.push_back(code);
}

bool HeldKeys::Release(SDL_Scancode code) {
  auto it = std::find(order_.begin(), order_.end(), code);
  if (it == order_.end()) return false;
  order_.erase(it);
  return true;
}

std::vector<SDL_Scancode> HeldKeys::ReleaseAll() {
  std::vector<SDL_Scancode> all;
  // Leaves order_ empty, so a later Release of these keys returns false.
  all.swap(order_);
  return all;
}

bool HeldKeys::Held(SDL_Scancode code) const {
  return std::find(order_.begin(), order_.end(), code) != order_.end();
}

}  // namespace pc
