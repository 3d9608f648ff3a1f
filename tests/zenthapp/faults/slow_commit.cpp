// Preloaded into ZENTHAPP by the record kill loop only: makes the steps of a
// record's replacement take a few milliseconds longer, as on a slow disk,
// so that more kills land while the record is being replaced. Stalled are
// the flush and the rename of its temporary file (".<NAME>.<mark>XXXXXX")
// and, where the record is rewritten in place, the reservation of its space
// (before the rewrite) and its flush (after it). While it stalls the
// program's thread is named "zenth-stall", so that the loop can tell a kill
// that lands inside the replacement. ZENTH_SLOW_COMMIT_US sets the wait
// (default 3000).
#include <dlfcn.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* BaseOf(const char* path) {
  const char* base = std::strrchr(path, '/');
  return base ? base + 1 : path;
}

// True for a path whose last part is a record's temporary file.
bool IsRecordTemp(const char* path) {
  const char* base = BaseOf(path);
  return std::strncmp(base, ".ARTIST.APP.", 12) == 0 ||
         std::strncmp(base, ".COURIER.APP.", 13) == 0;
}

bool IsRecord(const char* path) {
  const char* base = BaseOf(path);
  return std::strcmp(base, "ARTIST.APP") == 0 || std::strcmp(base, "COURIER.APP") == 0;
}

// The path a handle was opened on, or "".
const char* PathOf(int fd, char (&target)[4096]) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, target, sizeof target - 1);
  target[n > 0 ? n : 0] = '\0';
  return target;
}

void Stall() {
  const char* env = std::getenv("ZENTH_SLOW_COMMIT_US");
  long us = env ? std::atol(env) : 3000;
  timespec left{us / 1000000, (us % 1000000) * 1000};
  char name[16] = {};
  prctl(PR_GET_NAME, name);
  prctl(PR_SET_NAME, "zenth-stall");
  // A signal may cut the sleep short; the program goes on either way.
  nanosleep(&left, nullptr);
  prctl(PR_SET_NAME, name);
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
  static auto real = Next<int (*)(int)>("fsync");
  char target[4096];
  const char* path = PathOf(fd, target);
  if (IsRecordTemp(path) || IsRecord(path)) Stall();
  return real(fd);
}

extern "C" int fallocate(int fd, int mode, off_t offset, off_t len) {
  static auto real = Next<int (*)(int, int, off_t, off_t)>("fallocate");
  char target[4096];
  if (IsRecord(PathOf(fd, target))) Stall();
  return real(fd, mode, offset, len);
}

extern "C" int rename(const char* from, const char* to) {
  static auto real = Next<int (*)(const char*, const char*)>("rename");
  if (IsRecordTemp(from)) Stall();
  return real(from, to);
}

extern "C" int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  static auto real = Next<int (*)(int, const char*, int, const char*)>("renameat");
  if (IsRecordTemp(from)) Stall();
  return real(from_dir, from, to_dir, to);
}
