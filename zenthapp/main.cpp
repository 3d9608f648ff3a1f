// ZENTHAPP: the application generator. Runs in the terminal it was started
// from, or in a window of its own when there is none (or the terminal
// cannot show it); in the browser, in the page. With --door FILE it is a
// bulletin board's door, for the caller the drop file names.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/exit_chain.h"
#include "platform/host_result.h"
#include "platform/machine.h"
#include "zenthapp/console.h"
#include "zenthapp/flow.h"
#ifdef __EMSCRIPTEN__
#include "platform/frontends/web/web_frontend.h"
#else
#include <climits>
#include <csignal>
#include <cstdlib>

#include "platform/command_line.h"
#include "platform/frontends/door/door_frontend.h"
#include "platform/frontends/terminal/terminal_frontend.h"
#include "platform/host_paths.h"
#include "zenthapp/record_file.h"
#ifdef ZENTH_HAVE_WINDOW
#include "platform/frontends/window/window_loader.h"
#endif

namespace {

// Which front end the command line asks for.
enum class Choice { kAsFound, kTerminal, kWindow };

struct Options {
  Choice choice = Choice::kAsFound;
  pc::WindowOptions window;
  pc::SaveFolders folders;
  bool chosen_records = false;
  bool chosen_shots = false;
  std::string door;  // the drop file, when run as a door
  pc::TerminalOptions terminal;
};

// The command line, the --help and the manual page (made from --help).
pc::CommandLine Describe(const std::string& name, Options& o) {
  pc::CommandLine line(
      name, "Usage: " + name + " [OPTION]...",
      "The application generator of the art group zenth: an ANSI-art questionnaire for "
      "would-be members. A light-bar menu offers the artist form, the courier form, an "
      "information screen and quit; a form asks its questions at fixed places, then ten "
      "lines of free text, and writes the answers to ARTIST.APP or COURIER.APP. It runs in "
      "the terminal it was started from, or in a window of its own when started without "
      "one (from the desktop's menu or a file manager).");
  line.Flag("--terminal", "run in the terminal, never in a window (ends with 1 without one)",
            [&o] { o.choice = Choice::kTerminal; });
  line.Flag("--cp437",
            "the terminal shows code page 437 (a DOS font, as BBS terminals): the screen goes "
            "out as the DOS screen's bytes, and typed bytes are read as the code page's "
            "characters (so it is also where the locale's character set is not UTF-8)",
            [&o] { o.terminal.charset = pc::TerminalCharset::kCp437; });
#ifdef ZENTH_HAVE_WINDOW
  line.Flag("--window", "run in a window of its own, also when started from a terminal",
            [&o] { o.choice = Choice::kWindow; });
  line.WindowFlags(&o.window, false);
  line.SaveDirs(&o.folders, true, &o.chosen_records, &o.chosen_shots);
#else
  bool no_shots = false;
  line.SaveDirs(&o.folders, true, &o.chosen_records, &no_shots);
#endif
  std::vector<std::pair<std::string, std::string> > keys = {
      {"pause prompt", "any key"},
      {"menu", "Up and Down (also H and P) or the digits 1 to 4 move the bar; Enter chooses"},
      {"form answers",
       "typing overwrites (Ins or Ctrl+R: insert); Left, Right, Home, End (Ctrl+K, Ctrl+N), "
       "Ctrl+Left and Ctrl+Right (Ctrl+B, Ctrl+F) move; Backspace and Del delete, Ctrl+End "
       "(Ctrl+E) to the end; Esc (Ctrl+U) erases the answer; Tab goes to the next multiple of "
       "8; Ctrl+T shows the function-key line; Enter ends the answer"},
      {"anywhere", "Ctrl+C or Ctrl+Break ends the program"}};
#ifdef ZENTH_HAVE_WINDOW
  for (const auto& key : pc::WindowKeys()) keys.push_back({"window: " + key.first, key.second});
#endif
  line.Section("Keys", pc::Entries(keys));
  line.Section(
      "Files",
      pc::Entries(
          {{"ARTIST.APP, COURIER.APP",
            "the answers of the artist or the courier form: one line, every answer in double "
            "quotes, separated by commas, ended by CR LF; replaced only by a complete new "
            "record. In the current directory when started from a terminal, else in "
            "$XDG_DATA_HOME/zenth-pack (~/.local/share/zenth-pack), or in the folder "
            "--record-dir names; the program's last line says where, when that is not the "
            "current directory"},
#ifdef ZENTH_HAVE_WINDOW
           {"zenthNNNN.png",
            "the window's screenshots (F12): in the current directory when started from a "
            "terminal, else in $XDG_PICTURES_DIR (~/Pictures), or in the folder --shot-dir "
            "names"}
#endif
          }));
  line.Value("--door", "FILE",
             "run as a bulletin board's door for the caller of the drop file FILE (DOOR32.SYS "
             "or DOOR.SYS): on the connection it names, for an ANSI-BBS terminal; the "
             "application files go to a folder of the caller's own in the --record-dir DIR "
             "(else in the current directory)",
             [&o](const std::string& v) -> std::string {
               if (v.empty()) return "expected a drop file";
               o.door = v;
               return {};
             });
  line.Section("Exit status",
               pc::Entries({{"0",
                             "the program ended, also after Ctrl+C and after a file error "
                             "(as a door also after a hang-up or the caller's time)"},
                            {"1",
                             "neither a terminal nor a window could be had; as a door, "
                             "the drop file or the record folder cannot be used"},
                            {"2", "the command line is wrong"}}));
  return line;
}

// The terminal the program was started from. Without one on both standard
// input and output a window is the better choice than /dev/tty.
pc::FrontendResult StartingTerminal(const pc::TerminalOptions& options) {
  if (!isatty(STDIN_FILENO)) return pc::Refusal{"standard input is not a terminal"};
  if (!isatty(STDOUT_FILENO)) return pc::Refusal{"standard output is not a terminal"};
  return pc::MakeTerminalFrontend(options);
}

// The front end the options ask for, or the one line that says why there
// is none (the program then ends with 1).
pc::FrontendResult ChooseFrontend(const std::string& name, const Options& o) {
  if (o.choice != Choice::kWindow) {
    pc::FrontendResult terminal = StartingTerminal(o.terminal);
    if (terminal || o.choice == Choice::kTerminal) {
      if (!terminal)
        std::fprintf(stderr, "%s: needs a terminal (%s)\n", name.c_str(), terminal.why().c_str());
      return terminal;
    }
#ifdef ZENTH_HAVE_WINDOW
    const std::string no_terminal = terminal.why();
    pc::FrontendResult window = pc::LoadWindowFrontend("ZENTHAPP", o.window);
    if (!window) {
      // One line that says what was tried and why neither worked.
      const std::string& no_window = window.why();
      std::fprintf(stderr,
                   "%s: needs a terminal or a display; tried the terminal (%s) and a "
                   "window (%s)\n",
                   name.c_str(), no_terminal.c_str(),
                   no_window.empty() ? "none opened" : no_window.c_str());
    } else if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
      std::fprintf(stderr, "%s: %s; shown in a window instead\n", name.c_str(),
                   no_terminal.c_str());
    }
    return window;
#else
    std::fprintf(stderr, "%s: needs a terminal (%s)\n", name.c_str(), terminal.why().c_str());
    return terminal;
#endif
  }
#ifdef ZENTH_HAVE_WINDOW
  pc::FrontendResult window = pc::LoadWindowFrontend("ZENTHAPP", o.window);
  if (!window)
    std::fprintf(stderr, "%s: no window can be opened here: %s\n", name.c_str(),
                 window.why().c_str());
  return window;
#else
  return pc::Refusal{"no window in this build"};
#endif
}

// The record's full name when it is not in the current directory; "" when
// it is (or none was written).
std::string RecordElsewhere() {
  const std::string& path = zenth::SavedRecordPath();
  const std::string& folder = pc::GetSaveFolders().records;
  if (path.empty() || folder.empty()) return {};
  char here[PATH_MAX], there[PATH_MAX];
  if (realpath(".", here) && realpath(folder.c_str(), there)) {
    if (std::string(here) == there) return {};
    const size_t slash = path.find_last_of('/');
    return std::string(there) + "/" + path.substr(slash == std::string::npos ? 0 : slash + 1);
  }
  return path;
}

}  // namespace
#endif

int main(int argc, char** argv) {
#ifdef __EMSCRIPTEN__
  (void)argc, (void)argv;
  pc::FrontendResult frontend = pc::MakeWebFrontend("ZENTHAPP");
#else
  const std::string name = pc::ProgramName(argc > 0 ? argv[0] : nullptr, "zenthapp");
  Options options;
  if (std::optional<int> code = Describe(name, options).Parse(argc, argv)) return *code;
  pc::SetSaveFolders(pc::ChooseSaveFolders(options.folders, options.chosen_records,
                                           options.chosen_shots, pc::StartedFromTerminal()));
  pc::FrontendResult frontend = pc::Refusal{""};
  if (!options.door.empty()) {
    if (options.choice != Choice::kAsFound) {
      std::fprintf(stderr, "%s: --door runs on the board's connection, not in a %s\n%s\n",
                   name.c_str(), options.choice == Choice::kTerminal ? "terminal" : "window",
                   Describe(name, options).Usage().c_str());
      return 2;
    }
    // The caller's folder is in DIR or, without --record-dir, here (a board
    // starts its doors in the folder it chose for them).
    pc::HostResult<pc::DoorStart> start =
        pc::StartDoor(options.door, options.chosen_records ? options.folders.records : "", name);
    if (!start) {
      // One line for the board's log.
      std::fprintf(stderr, "%s: %s\n", name.c_str(), start.why().c_str());
      return 1;
    }
    pc::DoorStart caller = std::move(start).value();
    pc::SetSaveFolders({caller.records, pc::GetSaveFolders().shots});
    frontend = std::move(caller.frontend);
  } else {
    frontend = ChooseFrontend(name, options);
    if (!frontend) return 1;
  }
#endif
  // SIGTERM, SIGHUP and a closed window end the program as Ctrl+Break does.
  pc::M().on_quit = [](int) { zenth::BreakProgram(); };
  const int code = pc::RunProgram(std::move(frontend).value(), [] { zenth::RunFlow(); });
#ifndef __EMSCRIPTEN__
  // Saved somewhere the user did not choose by where they started it (a
  // door's caller has seen the end: what the board gets is its own).
  if (const std::string where = options.door.empty() ? RecordElsewhere() : ""; !where.empty()) {
    // Nobody may be reading any more: the line is lost then, not the exit code.
    std::signal(SIGPIPE, SIG_IGN);
    std::printf("The application was saved as %s\n", where.c_str());
    std::fflush(stdout);
  }
#endif
  return code;
}
