/*
 * Runs a loop around the main menu, after the title and a first pause: each choice opens a form or
 * a picture, then pauses, until ExitScreen halts the program.
 */
#include "zenthapp/flow.h"

#include "platform/exit_chain.h"
#include "zenthapp/console.h"
#include "zenthapp/form.h"
#include "zenthapp/menu.h"
#include "zenthapp/pause.h"
#include "zenthapp/screens/screens.h"

namespace zenth {

void TitleScreen() {
  ClearScreen();
  PrintScript(kPictureChannel, screens::kTitle, 1);
}

void InfoScreen() {
  ClearScreen();
  PrintScript(kPictureChannel, screens::kInfo, 2);
}

void ExitScreen() {
  using pc::TextColor;
  ClearScreen();
  SetColor(TextColor::kLightMagenta);
  PrintText("zenth", false);
  SetColor(TextColor::kBrown);
  PrintText(" \xF9 application generator version 1.0 ", true);
  PrintText("coded by quill (zenth)      ", true);
  PrintText("", true);
  SetColor(TextColor::kDarkGrey);
  PrintText("kid tested, mother approved!", true);
  // A regular close, unlike the abandoning one on a break, and it must precede Halt, which does
  // not return.
  CloseAllChannels(false);
  pc::Halt(0);
}

void RunFlow() {
  TitleScreen();
  PausePrompt();
  for (;;) {
    switch (MainMenu()) {
      case 1: RunArtistForm(); break;
      case 2: RunCourierForm(); break;
      case 3: InfoScreen(); break;
      // Takes 4 and any other value; the pause below is not reached.
      default: ExitScreen();
    }
    PausePrompt();
  }
}

}  // namespace zenth
