#include "platform/keyboard.h"

#include <algorithm>

#include "platform/cp437.h"
#include "platform/machine.h"

namespace pc {
namespace {

void SendScanBytes(PcKey key, bool pressed, bool ctrl) {
  Machine& m = M();
  const ScanBytes b = ScanBytesFor(key, pressed, ctrl);
  for (int i = 0; i < b.count && m.raw_keyboard; ++i) m.raw_keyboard(b.bytes[i]);
}

// The digit a keypad key gives with Num Lock, -1 for any other key.
int KeypadDigit(PcKey key) {
  if (Info(key).lock != KeyLock::kNum) return -1;
  const int ch = CodeAt(key, KeyColumn::kShift) & 0xFF;
  return ch >= '0' && ch <= '9' ? ch - '0' : -1;
}

}  // namespace

bool Keyboard::AltDigit(PcKey key, KeyMods mods) {
  return mods.alt && !mods.ctrl && KeypadDigit(key) >= 0;
}

bool Keyboard::Press(PcKey key, KeyMods mods, char32_t typed) {
  if (M().raw_keyboard) {
    SendScanBytes(key, true, mods.ctrl);
    // Pause sends its break with the make; other keys owe one on release.
    const bool owes_break = ScanBytesFor(key, false, false).count > 0;
    if (owes_break && std::find(held_.begin(), held_.end(), key) == held_.end())
      held_.push_back(key);
    return true;
  }
  if (AltDigit(key, mods)) {
    alt_number_ = ((alt_number_ < 0 ? 0 : alt_number_) * 10 + KeypadDigit(key)) % 256;
    return true;
  }
  if (typed != 0) return Type(typed, key);
  if (auto bios = BiosKeyFor(key, mods)) PushKey(*bios);
  return true;
}

bool Keyboard::Type(char32_t ch, PcKey key) {
  if (M().raw_keyboard) return true;
  const std::optional<uint8_t> b = UnicodeToCp437(ch);
  if (!b || *b == 0) return false;
  PushKey(BiosKey{*b, Info(key).make});
  return true;
}

void Keyboard::Release(PcKey key) {
  const bool raw = static_cast<bool>(M().raw_keyboard);
  if ((key == PcKey::kLeftAlt || key == PcKey::kRightAlt) && alt_number_ >= 0) {
    // Alt+0 (or a number that wrapped to 0) types nothing.
    if (alt_number_ != 0 && !raw) PushKey(BiosKey{static_cast<uint8_t>(alt_number_), 0});
    alt_number_ = -1;
  }
  // Only a key whose make went out gets a break, and only once; a key the
  // program stopped listening to is forgotten all the same.
  const auto it = std::find(held_.begin(), held_.end(), key);
  if (it == held_.end()) return;
  held_.erase(it);
  if (raw) SendScanBytes(key, false, false);
}

void Keyboard::ReleaseAll() {
  std::vector<PcKey> all;
  all.swap(held_);
  for (PcKey key : all) SendScanBytes(key, false, false);
  alt_number_ = -1;
}

}  // namespace pc
