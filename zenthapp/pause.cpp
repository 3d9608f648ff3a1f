#include "zenthapp/pause.h"

#include "zenthapp/console.h"
#include "zenthapp/screens/screens.h"

namespace zenth {

void PausePrompt() {
  OpenConsole(1);
  PrintScript(1, screens::kPausePrompt, 0);
  CloseChannel(1);
  // Any key the reader reports ends the wait; it blocks instead of polling.
  WaitForKey();
}

}  // namespace zenth
