// wavedemo: the bending picture demo in a window.
#include "platform/exit_chain.h"
#include "platform/graphics_program.h"
#include "platform/machine.h"
#include "wavedemo/demo.h"

int main(int argc, char** argv) {
  const pc::GraphicsProgram program = {
      .name = "wavedemo",
      .about =
          "The picture demo of the art group zenth: a keys screen, then a 320 x 200 "
          "picture in 256 colours waving on a cosine, scrollable in every direction, at "
          "70 frames a second, in a window.",
      .keys = {{"SPACE", "starts the demo from the keys screen; held, shows the picture unbent"},
               {"arrow keys", "scroll the picture, also the keypad's"},
               {"+ and -", "change the wave's amplitude (0 to 100)"},
               {"ESC", "fades out and quits"}},
      .files = {{"quazmor.pcx",
                 "the picture: 320 x 200, 256 colours, PCX version 5; from the current "
                 "directory, else the one installed with the pack (a missing or unreadable "
                 "picture shows black)"}},
      .ended = "the demo ended",
      .other_exits = {{"other",
                       "the run-time error's number (100: the picture is under 2 bytes; 203: "
                       "not enough heap)"}}};
  // Without a window no key could ever come: the keys screen would wait
  // for SPACE for ever. The start ends the program then.
  pc::GraphicsStart start = pc::StartGraphicsProgram(argc, argv, program);
  if (!start.frontend) return start.exit_code;
  pc::M().on_quit = [](int) { pc::Halt(0); };
  return pc::RunProgram(std::move(start.frontend), [] {
    wave::StartUnits();
    wave::DemoMain();
  });
}
