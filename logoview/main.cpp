// logoview: the group's logo in a window; its colours flow after a key.
#include "logoview/logo_viewer.h"
#include "platform/exit_chain.h"
#include "platform/graphics_program.h"

int main(int argc, char** argv) {
  // These texts only describe the program. The exit codes themselves come from the viewer's file
  // steps and from pc::Halt, so a change there must be repeated here by hand.
  const pc::GraphicsProgram program = {
      .name = "logoview",
      .about =
          "The logo viewer of the art group zenth: shows the group's logo in a window; "
          "after a key its colours flow until a second key, then it ends with a one-line "
          "credit.",
      .keys = {{"any key", "starts the colour flow; a second key ends it"},
               {"Ctrl+Break", "ends the program at once (exit status 255)"}},
      .files = {{"zenth.v",
                 "the logo: a palette of 768 bytes (256 entries of 6-bit red, green, blue), "
                 "then 64000 bytes of pixels; from the current directory, else the one "
                 "installed with the pack"}},
      .ended = "the viewer ended",
      .other_exits = {{"255", "ended by Ctrl+Break"},
                      {"other",
                       "the run-time error's number: 2 the logo is missing, 5 it cannot be "
                       "opened (read-only, a directory), 100 it is too short"}}};
  pc::GraphicsStart start = pc::StartGraphicsProgram(argc, argv, program);
  // Without a front end there is no screen to run on, so the viewer is skipped.
  if (!start.frontend) return start.exit_code;
  // RunLogoViewer never returns to the lambda: it ends through pc::Halt, and RunProgram hands that
  // code back as the exit status, for example 255 after Ctrl+C.
  return pc::RunProgram(std::move(start.frontend), [] { logo::RunLogoViewer(); });
}
