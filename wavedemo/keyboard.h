// The demo's own keyboard handler: every scan code set 1 byte (make below
// 80h, break = make + 80h, prefix bytes like any other) becomes held-key
// flags plus a last-key value. The platform delivers the bytes on the
// program's thread, in place of the keyboard interrupt.
#pragma once
#include <cstdint>
#include <functional>

namespace wave {

constexpr uint8_t NoKey = 1;

// The held-key flags, 1 while the key is down. PadKeys[d][c]: direction
// d = 1..9 numbered like a keypad, column 1 the letter key, column 2 the
// keypad key. RowKeys[r][k]: rows 1..5 (three letter rows, digits, F1-F10),
// keys 1..10. Index 0 is unused so the numbers read as on the keyboard.
struct KeyFlags {
  uint8_t PadKeys[10][3];
  uint8_t RowKeys[6][11];
  uint8_t EscDown;
  uint8_t MinusDown;
  uint8_t PlusDown;
  uint8_t BackspaceDown;
  uint8_t TabDown;
  uint8_t EnterDown;
  uint8_t CtrlDown;
  uint8_t LeftShiftDown;
  uint8_t RightShiftDown;
  uint8_t AltDown;
  uint8_t SpaceDown;
};

// The unit's state. The handler is its only writer; the program reads the
// one-byte flags as they are, without locks.
struct KeyboardState {
  KeyFlags KeyState{};
  uint8_t LastKey = 0;
  uint8_t ExtendedKey = 0;
  uint8_t LastScanCode = 0;
  bool KeyboardInstalled = false;
  // The byte sink that was in place before the handler took over.
  std::function<void(uint8_t)> SavedKeyboardVector;
};
extern KeyboardState g_keys;

extern const uint8_t PadScanCodes[10][3];
extern const uint8_t RowFirstScanCode[6];
extern const char* const RowChars[5];

// One keyboard event: the handler's work on one scan code byte.
void KeyboardHandler(uint8_t b);
void InstallKeyboard();
void RestoreKeyboard();
// Unit start-up: flags cleared, restore registered for program end, handler installed.
void InitKeyboard();
// Waits until the last event was no recognised press and none of Esc,
// Space, Enter, Backspace and Tab is held.
void WaitKeysReleased();

}  // namespace wave
