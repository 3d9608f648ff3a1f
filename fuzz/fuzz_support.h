// Shared pieces of the fuzz targets: a fresh machine per input, a scratch
// directory for the files a program reads, and a check that stops the run
// with a message libFuzzer keeps next to the input.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/exit_chain.h"
#include "platform/heap.h"
#include "platform/machine.h"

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

// The machine as a program finds it at start: text mode, no keys, no front
// end, an empty exit chain and the whole heap free.
inline void FreshMachine(size_t heap = pc::kDefaultHeapBytes) {
  pc::ResetMachine();
  pc::M().frontend = nullptr;
  pc::ExitRoutine = nullptr;
  pc::g_exit_code = 0;
  pc::SetHeapBudget(heap);
}

// A directory of this process's own under TMPDIR (or /tmp), made once.
inline const std::string& ScratchDir() {
  static const std::string dir = [] {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/zenthfuzzXXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    // Gone again, with what the target wrote into it, when the run ends.
    static std::string for_exit = tmpl;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(for_exit, ec);
    });
    return tmpl;
  }();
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
