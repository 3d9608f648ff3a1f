// The animated [PAUSE] prompt, one row below the cursor, then a wait for any key.
#pragma once

namespace zenth {

void PausePrompt();

}  // namespace zenth
