/*
 * Draws the menu picture, writes the four entries over it and moves a light bar until Enter
 * confirms one. The loop in MainMenu holds the 1-based selection; a move first repaints the old
 * entry through DrawEntry in the plain colours, and the next pass paints the new one, so a single
 * bar stays lit.
 */
#include "zenthapp/menu.h"

#include "platform/bios_keys.h"
#include "zenthapp/console.h"
#include "zenthapp/screens/screens.h"

namespace zenth {
namespace {

using pc::TextColor;

constexpr int kEntryCount = static_cast<int>(MenuEntries.size());
constexpr int kFirstRow = kMenuFirstRow;
constexpr int kColumn = kMenuColumn;
constexpr int kCursorUp = pc::ext::kUp;
constexpr int kCursorDown = pc::ext::kDown;

void DrawEntry(int entry, MenuEntryColors colors) {
  SetColor(colors.fg, colors.bg);
  Locate(kFirstRow + entry, kColumn, 0);
  PrintText(" ", false);
  PrintText(MenuEntries[entry - 1], false);
}

}  // namespace

MenuChoice MainMenu() {
  ClearScreen();
  PrintScript(kPictureChannel, screens::kMenu, 1);

  SetColor(kMenuEntryColors.fg, kMenuEntryColors.bg);
  for (int i = 1; i <= kEntryCount; ++i) {
    Locate(kFirstRow + i, kColumn, 0);
    PrintText(" ", false);
    PrintText(MenuEntries[i - 1], true);
  }

  int selected = 1;
  int key_code = 0;
  while (key_code != pc::dos::kEnterChar) {
    DrawEntry(selected, kMenuBarColors);
    // Waiting here instead of spinning on PollKey: nothing is drawn meanwhile.
    // Only the key's last byte counts: an extended key gives its scan code.
    key_code = WaitForKey().code;
    // With four entries this takes '1' to '4'; '3' - '0' gives entry 3. The bar moves there, and
    // Enter is still needed.
    if (key_code >= '1' && key_code < '1' + kEntryCount) {
      DrawEntry(selected, kMenuEntryColors);
      selected = key_code - '0';
    }
    if (key_code == kCursorDown) {
      DrawEntry(selected, kMenuEntryColors);
      // Wraps round: down from 4 makes 5, which becomes 1.
      if (++selected == kEntryCount + 1) selected = 1;
    }
    if (key_code == kCursorUp) {
      DrawEntry(selected, kMenuEntryColors);
      if (--selected == 0) selected = kEntryCount;
    }
  }
  SetColor(TextColor::kLightGrey, TextColor::kBlack);
  return selected;
}

}  // namespace zenth
