#include "platform/bios_keys.h"

namespace pc {
namespace {

void Add(ScanBytes& s, uint8_t b) { s.bytes[s.count++] = b; }

}  // namespace

std::optional<BiosKey> BiosKeyFor(PcKey k, KeyMods m) {
  if (k == PcKey::kPause) {
    if (m.ctrl) return kCtrlBreak;
    return std::nullopt;
  }
  const BiosCode v = CodeFor(k, m);
  if (v == kNoCode) return std::nullopt;
  return ToBiosKey(v);
}

bool TypesText(PcKey k, KeyMods m) {
  if (m.ctrl || m.alt) return false;
  const BiosCode v = CodeFor(k, m);
  if (v == kNoCode) return false;
  const uint8_t ch = v & 0xFF;
  return ch >= 0x20 && ch != 0x7F;
}

ScanBytes ScanBytesFor(PcKey k, bool pressed, bool ctrl_down) {
  ScanBytes s;
  if (k == PcKey::kPause) {
    // Pause sends its make and break together on the press and nothing on
    // release; with Ctrl it is Break, a grey Scroll Lock.
    if (!pressed) return s;
    if (ctrl_down) {
      for (uint8_t b : {0xE0, 0x46, 0xE0, 0xC6}) Add(s, b);
    } else {
      for (uint8_t b : {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}) Add(s, b);
    }
    return s;
  }
  if (k == PcKey::kPrintScreen) {
    // A fake left shift around the key, as the keyboard sends it unshifted.
    if (pressed) {
      for (uint8_t b : {0xE0, 0x2A, 0xE0, 0x37}) Add(s, b);
    } else {
      for (uint8_t b : {0xE0, 0xB7, 0xE0, 0xAA}) Add(s, b);
    }
    return s;
  }
  const PcKeyInfo& e = Info(k);
  if (e.make == 0) return s;
  if (e.e0) Add(s, 0xE0);
  Add(s, pressed ? e.make : static_cast<uint8_t>(e.make | 0x80));
  return s;
}

}  // namespace pc
