// The keys whose press went to the program as scan codes and whose release
// has not, so that each make gets exactly one break: from the key's own
// release, or from the front end when the window loses the input focus
// (the release then happens where the window cannot see it).
#pragma once
#include <SDL_scancode.h>

#include <vector>

namespace pc {

class HeldKeys {
 public:
  // A press that sent a make code. A repeated press keeps the first place.
  void Press(SDL_Scancode code);
  // A release: true when the key was held, so its break code is due now;
  // false for a key whose make never went out (or went out and was broken).
  bool Release(SDL_Scancode code);
  // Forgets every held key; returns them in the order they were pressed.
  std::vector<SDL_Scancode> ReleaseAll();
  bool Held(SDL_Scancode code) const;
  bool empty() const { return order_.empty(); }

 private:
  std::vector<SDL_Scancode> order_;  // a keyboard holds a handful at once
};

}  // namespace pc
