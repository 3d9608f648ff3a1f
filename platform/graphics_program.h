// The start of a program that runs in a window (wavedemo, logoview): its
// command line and help, the folders it saves to and reads from, and its
// front end. In the browser there is no command line and the page's front
// end is opened.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine.h"

namespace pc {

// What is the program's own; the rest of the help is the same for each.
struct GraphicsProgram {
  // The name when argv[0] has none, the window's title and the prefix of
  // its messages.
  const char* name;
  // The paragraph after the usage line.
  std::string about;
  // Its keys (the window's own follow), its data files (the screenshots
  // follow).
  std::vector<std::pair<std::string, std::string>> keys;
  std::vector<std::pair<std::string, std::string>> files;
  // Exit status 0, and the statuses after 1 (no window) and 2 (the
  // command line is wrong).
  std::string ended;
  std::vector<std::pair<std::string, std::string>> other_exits;
};

// The front end to run on, or (without one) the exit code to end with:
// help or version printed (0), a wrong command line (2), no window here
// (1, the reason on standard error: without a window no key could come).
struct GraphicsStart {
  std::unique_ptr<Frontend> frontend;
  int exit_code = 0;
};

GraphicsStart StartGraphicsProgram(int argc, char** argv, const GraphicsProgram& program);

}  // namespace pc
