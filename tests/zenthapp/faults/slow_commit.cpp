// Preloaded into ZENTHAPP by the record kill loop only: makes the flush and
// the rename of a record's temporary file (".<NAME>.XXXXXX") take a few
// milliseconds longer, as on a slow disk, so that more kills land while the
// record is being replaced. ZENTH_SLOW_COMMIT_US sets the wait (default 3000).
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// True for a path whose last part is a record's temporary file.
bool IsRecordTemp(const char* path) {
  const char* base = std::strrchr(path, '/');
  base = base ? base + 1 : path;
  return std::strncmp(base, ".ARTIST.APP.", 12) == 0 ||
         std::strncmp(base, ".COURIER.APP.", 13) == 0;
}

void Stall() {
  const char* env = std::getenv("ZENTH_SLOW_COMMIT_US");
  long us = env ? std::atol(env) : 3000;
  timespec left{us / 1000000, (us % 1000000) * 1000};
  // A signal may cut the sleep short; the program goes on either way.
  nanosleep(&left, nullptr);
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
  static auto real = Next<int (*)(int)>("fsync");
  char link[64], target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, target, sizeof target - 1);
  if (n > 0) {
    target[n] = '\0';
    if (IsRecordTemp(target)) Stall();
  }
  return real(fd);
}

extern "C" int rename(const char* from, const char* to) {
  static auto real = Next<int (*)(const char*, const char*)>("rename");
  if (IsRecordTemp(from)) Stall();
  return real(from, to);
}
