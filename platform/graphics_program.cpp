/*
 * Starts a graphics program: reads the command line, sets the save and data folders, then opens
 * the window. Describe gives the parser the addresses of the caller's variables, so they are used
 * only after Parse has run. The result holds a front end and code 0, or a null front end and the
 * exit code. An Emscripten build ignores the command line and makes the web front end.
 */
#include "platform/graphics_program.h"

#include <cstdio>

#ifdef __EMSCRIPTEN__
#include "platform/frontends/web/web_frontend.h"
#else
#include <optional>

#include "platform/command_line.h"
#include "platform/frontends/window/window_frontend.h"
#include "platform/host_paths.h"
#endif

namespace pc {

namespace {

#ifndef __EMSCRIPTEN__
// The command line, the --help and the manual page (made from --help).
CommandLine Describe(const std::string& name, const GraphicsProgram& program, WindowOptions& window,
                     SaveFolders& folders, bool& chosen_shots) {
  CommandLine line(name, "Usage: " + name + " [OPTION]...", program.about);
  line.WindowFlags(&window);
  bool no_records = false;
  line.SaveDirs(&folders, false, &no_records, &chosen_shots);
  // Copied because program is const; its own keys are listed before the window's.
  std::vector<std::pair<std::string, std::string>> keys = program.keys;
  for (const auto& key : WindowKeys()) keys.push_back(key);
  line.Section("Keys", Entries(keys));
  std::vector<std::pair<std::string, std::string>> files = program.files;
  files.push_back({"zenthNNNN.png",
                   "screenshots (F12): in the current directory when started from a terminal, "
                   "else in $XDG_PICTURES_DIR (~/Pictures), or in the folder --shot-dir names"});
  line.Section("Files", Entries(files));
  std::vector<std::pair<std::string, std::string>> exits = {{"0", program.ended},
                                                            {"1", "no window can be opened here"},
                                                            {"2", "the command line is wrong"}};
  for (const auto& exit : program.other_exits) exits.push_back(exit);
  line.Section("Exit status", Entries(exits));
  return line;
}
#endif

}  // namespace

GraphicsStart StartGraphicsProgram(int argc, char** argv, const GraphicsProgram& program) {
#ifdef __EMSCRIPTEN__
  (void)argc, (void)argv;
  FrontendResult frontend = MakeWebFrontend(program.name);
#else
  const std::string name = ProgramName(argc > 0 ? argv[0] : nullptr, program.name);
  WindowOptions window;
  SaveFolders folders;
  bool chosen_shots = false;
  // Any value ends the start here, even 0, because the test is for presence and not for the
  // number. Callers therefore tell a stop by the null front end.
  if (std::optional<int> code =
          Describe(name, program, window, folders, chosen_shots).Parse(argc, argv)) {
    return {nullptr, *code};
  }
  SetSaveFolders(ChooseSaveFolders(folders, false, chosen_shots, StartedFromTerminal()));
  SetDataFolder(InstalledDataFolder());
  FrontendResult frontend = MakeWindowFrontend(program.name, window);
#endif
  // Both builds meet here. A refusal gives code 1, as the "Exit status" section promises.
  if (!frontend) {
    std::fprintf(stderr, "%s: no window can be opened here: %s\n", program.name,
                 frontend.why().c_str());
    return {nullptr, 1};
  }
  return {std::move(frontend).value(), 0};
}

}  // namespace pc
