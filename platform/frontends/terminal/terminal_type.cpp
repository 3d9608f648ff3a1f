#include "platform/frontends/terminal/terminal_type.h"

#include <cstring>

namespace pc::term {
namespace {

bool Has(const char* text, const char* part) {
  return text != nullptr && std::strstr(text, part) != nullptr;
}

// COLORTERM is set by terminals that take 24-bit colour (truecolor, 24bit)
// and by some that take 256; kitty and alacritty take 256 whatever they say.
bool Takes256Colours(const char* name, const char* colorterm) {
  if (colorterm != nullptr && *colorterm != '\0') return true;
  for (const char* part : {"256", "direct", "truecolor", "24bit", "kitty", "alacritty"})
    if (Has(name, part)) return true;
  return false;
}

}  // namespace

std::vector<std::string> FallbackTypes(const char* name, const char* colorterm) {
  std::vector<std::string> types;
  if (Takes256Colours(name, colorterm)) types.push_back("xterm-256color");
  types.push_back("xterm");
  // Outside Debian xterm may be missing: the plain ANSI terminal then.
  types.push_back("ansi");
  return types;
}

}  // namespace pc::term
