// logoview: the group's logo in a window; its colours flow after a key.
#include <cstdio>

#include "logoview/logo_viewer.h"
#include "platform/exit_chain.h"
#ifdef __EMSCRIPTEN__
#include "platform/frontends/web/web_frontend.h"
#else
#include <optional>
#include <string>

#include "platform/command_line.h"
#include "platform/frontends/window/window_frontend.h"
#include "platform/host_paths.h"

namespace {

struct Options {
  pc::WindowOptions window;
  pc::SaveFolders folders;
  bool chosen_shots = false;
};

// The command line, the --help and the manual page (made from --help).
pc::CommandLine Describe(const std::string& name, Options& o) {
  pc::CommandLine line(name, "Usage: " + name + " [OPTION]...",
                       "The logo viewer of the art group zenth: shows the group's logo in a "
                       "window; after a key its colours flow until a second key, then it "
                       "ends with a one-line credit.");
  line.WindowFlags(&o.window);
  bool no_records = false;
  line.SaveDirs(&o.folders, false, &no_records, &o.chosen_shots);
  std::vector<std::pair<std::string, std::string> > keys = {
      {"any key", "starts the colour flow; a second key ends it"},
      {"Ctrl+Break", "ends the program at once (exit status 255)"}};
  for (const auto& key : pc::WindowKeys()) keys.push_back(key);
  line.Section("Keys", pc::Entries(keys));
  line.Section(
      "Files",
      pc::Entries(
          {{"zenth.v",
            "the logo: a palette of 768 bytes (256 entries of 6-bit red, green, blue), then "
            "64000 bytes of pixels; from the current directory, else the one installed with "
            "the pack"},
           {"zenthNNNN.png",
            "screenshots (F12): in the current directory when started from a terminal, else "
            "in $XDG_PICTURES_DIR (~/Pictures), or in the folder --shot-dir names"}}));
  line.Section("Exit status",
               pc::Entries({{"0", "the viewer ended"},
                            {"1", "no window can be opened here"},
                            {"2", "the command line is wrong"},
                            {"255", "ended by Ctrl+Break"},
                            {"other",
                             "the run-time error's number: 2 the logo is missing, 5 it "
                             "cannot be opened (read-only, a directory), 100 it is "
                             "too short"}}));
  return line;
}

}  // namespace
#endif

int main(int argc, char** argv) {
#ifdef __EMSCRIPTEN__
  (void)argc, (void)argv;
  pc::FrontendResult frontend = pc::MakeWebFrontend("logoview");
#else
  const std::string name = pc::ProgramName(argc > 0 ? argv[0] : nullptr, "logoview");
  Options options;
  if (std::optional<int> code = Describe(name, options).Parse(argc, argv)) return *code;
  pc::SetSaveFolders(pc::ChooseSaveFolders(options.folders, false, options.chosen_shots,
                                           pc::StartedFromTerminal()));
  pc::SetDataFolder(pc::InstalledDataFolder());
  pc::FrontendResult frontend = pc::MakeWindowFrontend("logoview", options.window);
#endif
  if (!frontend) {
    std::fprintf(stderr, "logoview: no window can be opened here: %s\n", frontend.why().c_str());
    return 1;
  }
  return pc::RunProgram(std::move(frontend).value(), [] { logo::RunLogoViewer(); });
}
