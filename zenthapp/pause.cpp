#include "zenthapp/pause.h"

#include "zenthapp/console.h"
#include "zenthapp/screens/screens.h"

namespace zenth {

void PausePrompt() {
  PrintScript(kPictureChannel, screens::kPausePrompt, 0);
  // Any key the reader reports ends the wait; it blocks instead of polling.
  WaitForKey();
}

}  // namespace zenth
