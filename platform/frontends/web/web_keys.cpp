#include "platform/frontends/web/web_keys.h"

#include "platform/frontends/window/keymap.h"

namespace pc {
namespace {

SDL_Scancode Code(int key) { return static_cast<SDL_Scancode>(key); }

}  // namespace

uint8_t WebMakeCode(int key) { return keymap::Entry(Code(key)).make; }

WebScanBytes WebScanBytesFor(int key, bool pressed, bool ctrl_down) {
  keymap::ScanBytes s = keymap::ScanBytesFor(Code(key), pressed, ctrl_down);
  WebScanBytes out;
  for (int i = 0; i < s.count; ++i) out.bytes[i] = s.bytes[i];
  out.count = s.count;
  return out;
}

std::optional<BiosKey> WebBiosKeyFor(int key, WebMods mods) {
  keymap::Mods m;
  m.shift = mods.shift;
  m.ctrl = mods.ctrl;
  m.alt = mods.alt;
  m.caps = mods.caps;
  m.num = mods.num;
  return keymap::BiosKeyFor(Code(key), m);
}

}  // namespace pc
