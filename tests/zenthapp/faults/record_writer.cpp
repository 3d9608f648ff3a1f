// Writes one application record the way a form does, in a program of its
// own, so that the record fault tests can preload a shim into it and kill
// or fail it without taking the test with it.
//
//   record_writer NAME FIELDS ANSWER
//
// Opens NAME as the record file, writes FIELDS answers that are each ANSWER
// and closes the channel. The error line ZENTHAPP shows for a file error,
// if one comes, is printed on standard output; the exit code is the
// program's (0, also after a file error).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/exit_chain.h"
#include "platform/frontends/headless.h"
#include "platform/machine.h"
#include "zenthapp/console.h"
#include "zenthapp/record_file.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: record_writer NAME FIELDS ANSWER\n");
    return 2;
  }
  const std::string name = argv[1];
  const std::vector<std::string> answers(static_cast<size_t>(std::atoi(argv[2])), argv[3]);
  pc::M().on_quit = [](int) { zenth::BreakProgram(); };
  int code = pc::RunProgram(std::make_unique<pc::HeadlessFrontend>(), [&] {
    zenth::OpenRecordFile(name, 1);
    zenth::WriteRecord(1, answers);
    zenth::CloseChannel(1);
  });
  for (int r = 1; r <= pc::kTextRows; ++r) {
    std::string row;
    for (int c = 1; c <= pc::kTextCols; ++c) row += static_cast<char>(pc::M().text.At(r, c).ch);
    if (row.find(" in module ") != std::string::npos) {
      row.erase(row.find_last_not_of(' ') + 1);
      std::printf("%s\n", row.c_str());
    }
  }
  return code;
}
