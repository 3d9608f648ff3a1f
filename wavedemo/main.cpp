// wavedemo: the bending picture demo in a window.
#include <cstdio>

#include "platform/exit_chain.h"
#ifdef __EMSCRIPTEN__
#include "platform/frontends/web/web_frontend.h"
#else
#include <optional>
#include <string>

#include "platform/command_line.h"
#include "platform/frontends/window/window_frontend.h"
#include "platform/host_paths.h"
#endif
#include "platform/machine.h"
#include "wavedemo/demo.h"

#ifndef __EMSCRIPTEN__
namespace {

struct Options {
  pc::WindowOptions window;
  pc::SaveFolders folders;
  bool chosen_shots = false;
};

// The command line, the --help and the manual page (made from --help).
pc::CommandLine Describe(const std::string& name, Options& o) {
  pc::CommandLine line(
      name, "Usage: " + name + " [OPTION]...",
      "The picture demo of the art group zenth: a keys screen, then a 320 x 200 picture in "
      "256 colours waving on a cosine, scrollable in every direction, at 70 frames a "
      "second, in a window.");
  line.WindowFlags(&o.window);
  bool no_records = false;
  line.SaveDirs(&o.folders, false, &no_records, &o.chosen_shots);
  std::vector<std::pair<std::string, std::string>> keys = {
      {"SPACE", "starts the demo from the keys screen; held, shows the picture unbent"},
      {"arrow keys", "scroll the picture, also the keypad's"},
      {"+ and -", "change the wave's amplitude (0 to 100)"},
      {"ESC", "fades out and quits"}};
  for (const auto& key : pc::WindowKeys()) keys.push_back(key);
  line.Section("Keys", pc::Entries(keys));
  line.Section(
      "Files",
      pc::Entries(
          {{"quazmor.pcx",
            "the picture: 320 x 200, 256 colours, PCX version 5; from the current directory, "
            "else the one installed with the pack (a missing or unreadable picture shows "
            "black)"},
           {"zenthNNNN.png",
            "screenshots (F12): in the current directory when started from a terminal, else "
            "in $XDG_PICTURES_DIR (~/Pictures), or in the folder --shot-dir names"}}));
  line.Section("Exit status",
               pc::Entries({{"0", "the demo ended"},
                            {"1", "no window can be opened here"},
                            {"2", "the command line is wrong"},
                            {"other",
                             "the run-time error's number (100: the picture is under 2 "
                             "bytes; 203: not enough heap)"}}));
  return line;
}

}  // namespace
#endif

int main(int argc, char** argv) {
#ifdef __EMSCRIPTEN__
  (void)argc, (void)argv;
  pc::FrontendResult frontend = pc::MakeWebFrontend("wavedemo");
#else
  const std::string name = pc::ProgramName(argc > 0 ? argv[0] : nullptr, "wavedemo");
  Options options;
  if (std::optional<int> code = Describe(name, options).Parse(argc, argv)) return *code;
  pc::SetSaveFolders(pc::ChooseSaveFolders(options.folders, false, options.chosen_shots,
                                           pc::StartedFromTerminal()));
  pc::SetDataFolder(pc::InstalledDataFolder());
  pc::FrontendResult frontend = pc::MakeWindowFrontend("wavedemo", options.window);
#endif
  // Without a window no key could ever come: the keys screen would wait
  // for SPACE for ever.
  if (!frontend) {
    std::fprintf(stderr, "wavedemo: no window can be opened here: %s\n", frontend.why().c_str());
    return 1;
  }
  pc::M().on_quit = [](int) { pc::Halt(0); };
  return pc::RunProgram(std::move(frontend).value(), [] {
    wave::StartUnits();
    wave::DemoMain();
  });
}
