// Shared pieces of the fuzz targets: a scratch directory for the files a
// program reads, and a check that stops the run with a message libFuzzer
// keeps next to the input. Each input starts on a fresh PC
// (tests/support/fresh_pc.h).
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/fresh_pc.h"
#include "tests/support/scratch_dir.h"

namespace fuzz {

// Standard error as it was at start-up: -close_fd_mask=2 silences the
// programs' own messages (run-time error lines) but not these reports.
inline const int kReportFd = dup(2);

// A broken invariant: reported, then abort() so libFuzzer saves the input.
[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
  char text[512];
  int n =
      std::snprintf(text, sizeof text, "fuzz invariant broken at %s:%d: %s\n", file, line, what);
  if (n > 0) {
    ssize_t ignored =
        write(kReportFd, text, std::min<size_t>(static_cast<size_t>(n), sizeof text - 1));
    (void)ignored;
  }
  std::abort();
}
#define FUZZ_CHECK(cond)                                  \
  do {                                                    \
    if (!(cond)) ::fuzz::Fail(#cond, __FILE__, __LINE__); \
  } while (0)

// The directory of this process's own for the files a target reads: made
// at the first call, removed with what the target wrote into it when the
// run ends.
inline const pc::test::ScratchDir& Scratch() {
  static const pc::test::ScratchDir dir{"zenthfuzz"};
  return dir;
}

// Writes the bytes as the file at path (created or truncated).
inline void WriteWholeFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::perror(path.c_str());
    std::abort();
  }
  if (size > 0 && std::fwrite(data, 1, size, f) != size) {
    std::perror(path.c_str());
    std::abort();
  }
  std::fclose(f);
}

}  // namespace fuzz
