#include "wavedemo/keyboard.h"

#include "platform/machine.h"
#include "wavedemo/registry.h"

namespace wave {

KeyboardState g_keys;

const uint8_t PadScanCodes[10][3] = {
    {0, 0, 0},       {0, 0x2C, 0x4F}, {0, 0x2D, 0x50}, {0, 0x2E, 0x51}, {0, 0x1E, 0x4B},
    {0, 0x1F, 0x4C}, {0, 0x20, 0x4D}, {0, 0x10, 0x47}, {0, 0x11, 0x48}, {0, 0x12, 0x49},
};
const uint8_t RowFirstScanCode[6] = {0, 0x10, 0x1E, 0x2C, 0x02, 0x3B};
const char* const RowChars[5] = {nullptr, "QWERTYUIOP", "ASDFGHJKL;", "ZXCVBNM,./", "1234567890"};

namespace {

constexpr uint8_t kRelease = 0x80;

// The single keys: the flag, its make codes and what a press puts in LastKey.
struct SingleKey {
  uint8_t KeyFlags::*flag;
  uint8_t make[2];
  uint8_t last_key;  // NoKey: the press leaves LastKey alone
};
constexpr SingleKey kSingleKeys[] = {
    {&KeyFlags::EscDown, {0x01, 0x01}, NoKey},
    {&KeyFlags::MinusDown, {0x0C, 0x4A}, '-'},
    {&KeyFlags::PlusDown, {0x0D, 0x4E}, '+'},
    {&KeyFlags::BackspaceDown, {0x0E, 0x0E}, 8},
    {&KeyFlags::TabDown, {0x0F, 0x0F}, NoKey},
    {&KeyFlags::EnterDown, {0x1C, 0x1C}, 13},
    {&KeyFlags::CtrlDown, {0x1D, 0x1D}, NoKey},
    {&KeyFlags::LeftShiftDown, {0x2A, 0x2A}, NoKey},
    {&KeyFlags::RightShiftDown, {0x36, 0x36}, NoKey},
    {&KeyFlags::AltDown, {0x38, 0x38}, NoKey},
    {&KeyFlags::SpaceDown, {0x39, 0x39}, ' '},
};

}  // namespace

void KeyboardHandler(uint8_t b) {
  KeyboardState& k = g_keys;
  KeyFlags& flags = k.KeyState;
  k.LastScanCode = b;
  k.LastKey = NoKey;
  k.ExtendedKey = 0;

  for (int c = 1; c <= 2; ++c)
    for (int d = 1; d <= 9; ++d) {
      uint8_t s = PadScanCodes[d][c];
      if (b == s) {
        flags.PadKeys[d][c] = 1;
        k.LastKey = b;
        k.ExtendedKey = 1;
      } else if (b == s + kRelease) {
        flags.PadKeys[d][c] = 0;
      }
    }

  for (int r = 1; r <= 5; ++r)
    for (int i = 1; i <= 10; ++i) {
      uint8_t s = static_cast<uint8_t>(RowFirstScanCode[r] + i - 1);
      if (b == s) {
        flags.RowKeys[r][i] = 1;
        if (r == 5) {
          k.ExtendedKey = 1;
          k.LastKey = s;
        } else {
          k.LastKey = static_cast<uint8_t>(RowChars[r][i - 1]);
        }
      } else if (b == s + kRelease) {
        flags.RowKeys[r][i] = 0;
      }
    }

  // The digit keys 1 to 9 have their characters already from the digit
  // row; the single-key table is only looked at for other bytes.
  if (b >= 2 && b <= 10) {
    k.LastKey = static_cast<uint8_t>(b + 47);
    return;
  }
  for (const SingleKey& key : kSingleKeys) {
    if (b == key.make[0] || b == key.make[1]) {
      flags.*key.flag = 1;
      if (key.last_key != NoKey) k.LastKey = key.last_key;
      return;
    }
    if (b == key.make[0] + kRelease || b == key.make[1] + kRelease) {
      flags.*key.flag = 0;
      return;
    }
  }
  // The controller's acknowledge and end of interrupt have no counterpart
  // here: the bytes come from the front end's event queue.
}

void InstallKeyboard() {
  if (g_keys.KeyboardInstalled) return;
  pc::Machine& m = pc::M();
  g_keys.SavedKeyboardVector = m.raw_keyboard;
  m.raw_keyboard = KeyboardHandler;
  g_keys.KeyboardInstalled = true;
}

void RestoreKeyboard() {
  if (g_keys.KeyboardInstalled) {
    pc::M().raw_keyboard = g_keys.SavedKeyboardVector;
    g_keys.SavedKeyboardVector = nullptr;
  }
  g_keys.KeyboardInstalled = false;
}

void InitKeyboard() {
  g_keys = KeyboardState{};
  RegisterExitAction(RestoreKeyboard);
  InstallKeyboard();
  // A keyboard reset would answer with two bytes that are no press; the
  // keyboard cannot be reset from here, so take the state they leave.
  g_keys.LastKey = NoKey;
}

// The flags change only when the front end hands over key bytes, so the waits
// sleep until the next event instead of polling.
void WaitKeysReleased() {
  const KeyFlags& flags = g_keys.KeyState;
  while (g_keys.LastKey != NoKey) pc::WaitEvent();
  while (flags.EscDown || flags.SpaceDown || flags.EnterDown || flags.BackspaceDown ||
         flags.TabDown)
    pc::WaitEvent();
}

}  // namespace wave
