#include "zenthapp/menu.h"

#include <string>

#include "platform/bios_keys.h"
#include "zenthapp/console.h"
#include "zenthapp/screens/screens.h"

namespace zenth {
namespace {

constexpr int kEntryCount = static_cast<int>(MenuEntries.size());
constexpr int kFirstRow = 12;  // entry i sits on row 12 + i
constexpr int kColumn = 27;
constexpr int kEnter = 13;
constexpr int kCursorUp = pc::ext::kUp;
constexpr int kCursorDown = pc::ext::kDown;

void DrawEntry(int entry, int fg, int bg) {
  SetColor(fg, bg);
  Locate(kFirstRow + entry, kColumn, 0);
  PrintText(" ", false);
  PrintText(MenuEntries[entry - 1], false);
}

}  // namespace

MenuChoice MainMenu() {
  ClearScreen();
  OpenConsole(1);
  PrintScript(1, screens::kMenu, 1);
  CloseChannel(1);

  SetColor(15, 7);
  for (int i = 1; i <= kEntryCount; ++i) {
    Locate(kFirstRow + i, kColumn, 0);
    PrintText(" ", false);
    PrintText(MenuEntries[i - 1], true);
  }

  int selected = 1;
  int key_code = 0;
  while (key_code != kEnter) {
    DrawEntry(selected, 10, 0);
    // Waiting here instead of spinning on PollKey: nothing is drawn meanwhile.
    std::string key = WaitForKey();
    // Only the last character counts: an extended key gives its scan code.
    key_code = static_cast<unsigned char>(key.back());
    if (key_code > 48 && key_code < kEntryCount + 49) {
      DrawEntry(selected, 15, 7);
      selected = key_code - 48;
    }
    if (key_code == kCursorDown) {
      DrawEntry(selected, 15, 7);
      if (++selected == kEntryCount + 1) selected = 1;
    }
    if (key_code == kCursorUp) {
      DrawEntry(selected, 15, 7);
      if (--selected == 0) selected = kEntryCount;
    }
  }
  SetColor(7, 0);
  return selected;
}

}  // namespace zenth
