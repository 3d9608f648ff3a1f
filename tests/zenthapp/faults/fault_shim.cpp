// Preloaded into a program by the record fault tests: counts the system
// calls it makes on a record file (its name, a link's target, their
// temporary files beside them, and the directories it opens) and makes one
// of them fail, or makes the disk look full.
//
//   ZENTH_FAULT_FILES    the file names that count, ':' between them
//                        (default ARTIST.APP:COURIER.APP); ".NAME." and
//                        anything after it counts as well
//   ZENTH_FAULT_CALL     the counted call to fail, from 1 (unset: none)
//   ZENTH_FAULT_ERRNO    its error number (default EIO)
//   ZENTH_FAULT_SHORT    1: a failed write first writes half of its bytes
//                        and answers that many; the next write of that
//                        handle then fails, as on a disk that fills up
//   ZENTH_FAULT_LOG      a file that gets one line per counted call:
//                        "N<TAB>call<TAB>name"
//   ZENTH_FAULT_NO_INODES  1: no new file can be made (ENOSPC)
//   ZENTH_FAULT_DISK_FULL  1: no free blocks (ENOSPC): a file has room up to
//                        its size rounded up to 1 KB blocks; a write past
//                        that writes what fits; an allocation past it
//                        fails after extending the file to its last block,
//                        as ext4 does
//
// On a failure the call is not made (close is: the handle goes anyway, as
// Linux does it). Built without the sanitizers, like the kill loop's shim.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kMaxFd = 4096;

struct Config {
  std::vector<std::string> files;
  long fail_at = 0;
  int error = EIO;
  bool short_write = false;
  bool no_inodes = false;
  bool disk_full = false;
  int log = -1;
};

template <typename F>
F Real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

const Config& Conf() {
  static Config* config = [] {
    auto* c = new Config;
    std::string files = std::getenv("ZENTH_FAULT_FILES") ? std::getenv("ZENTH_FAULT_FILES")
                                                         : "ARTIST.APP:COURIER.APP";
    size_t start = 0;
    while (start <= files.size()) {
      size_t end = files.find(':', start);
      if (end == std::string::npos) end = files.size();
      if (end > start) c->files.push_back(files.substr(start, end - start));
      start = end + 1;
    }
    if (const char* v = std::getenv("ZENTH_FAULT_CALL")) c->fail_at = std::atol(v);
    if (const char* v = std::getenv("ZENTH_FAULT_ERRNO")) c->error = std::atoi(v);
    c->short_write = std::getenv("ZENTH_FAULT_SHORT") != nullptr;
    c->no_inodes = std::getenv("ZENTH_FAULT_NO_INODES") != nullptr;
    c->disk_full = std::getenv("ZENTH_FAULT_DISK_FULL") != nullptr;
    if (const char* v = std::getenv("ZENTH_FAULT_LOG")) {
      static auto real_open = Real<int (*)(const char*, int, ...)>("open");
      c->log = real_open(v, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }
    return c;
  }();
  return *config;
}

// Handles opened on a file that counts, with the name they were opened by;
// and those whose next write fails.
bool g_tracked[kMaxFd];
std::string* g_names[kMaxFd];
bool g_fail_next_write[kMaxFd];
long g_calls = 0;

bool Tracked(int fd) { return fd >= 0 && fd < kMaxFd && g_tracked[fd]; }

void Track(int fd, bool on, const char* name = nullptr) {
  if (fd < 0 || fd >= kMaxFd) return;
  g_tracked[fd] = on;
  g_fail_next_write[fd] = false;
  if (!g_names[fd]) g_names[fd] = new std::string;
  *g_names[fd] = on && name ? name : "";
}

bool CountsName(const char* path) {
  if (!path) return false;
  const char* base = std::strrchr(path, '/');
  base = base ? base + 1 : path;
  for (const std::string& f : Conf().files) {
    if (f == base) return true;
    if (base[0] == '.' && std::strncmp(base + 1, f.c_str(), f.size()) == 0 &&
        base[1 + f.size()] == '.')
      return true;
  }
  return false;
}

// Counts a call; true when it is the one to fail (errno is set then).
bool Fails(const char* call, const char* what) {
  const Config& c = Conf();
  ++g_calls;
  if (c.log >= 0) {
    static auto real_write = Real<ssize_t (*)(int, const void*, size_t)>("write");
    char line[512];
    int n = std::snprintf(line, sizeof line, "%ld\t%s\t%s\n", g_calls, call, what ? what : "");
    if (n > 0) real_write(c.log, line, static_cast<size_t>(std::min(n, int(sizeof line) - 1)));
  }
  if (g_calls != c.fail_at) return false;
  errno = c.error;
  return true;
}

bool FailsFd(const char* call, int fd) {
  return Fails(call, g_names[fd] ? g_names[fd]->c_str() : "");
}

bool Exists(int dir, const char* path) {
  static auto real = Real<int (*)(int, const char*, struct stat*, int)>("fstatat");
  struct stat st {};
  return real(dir, path, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

struct stat StatOf(int fd) {
  static auto real = Real<int (*)(int, struct stat*)>("fstat");
  struct stat st {};
  real(fd, &st);
  return st;
}

int OpenCounted(int dir, const char* path, int flags, mode_t mode) {
  static auto real = Real<int (*)(int, const char*, int, ...)>("openat");
  bool counts = CountsName(path) || (flags & O_DIRECTORY);
  if (counts) {
    if (Fails("open", path)) return -1;
    if (Conf().no_inodes && (flags & O_CREAT) && !Exists(dir, path)) {
      errno = ENOSPC;
      return -1;
    }
  }
  int fd = real(dir, path, flags, mode);
  if (fd >= 0) Track(fd, counts, path);
  return fd;
}

// The full disk's blocks: a file has room up to its size rounded up to them.
constexpr off_t kBlock = 1024;

off_t Room(int fd) {
  off_t size = StatOf(fd).st_size;
  return (size + kBlock - 1) / kBlock * kBlock;
}

// How many of n bytes at offset fit in the file's blocks.
size_t Fits(int fd, off_t offset, size_t n) {
  off_t room = Room(fd);
  if (offset >= room) return 0;
  return static_cast<size_t>(std::min<off_t>(room - offset, static_cast<off_t>(n)));
}

// A write to a counted handle: the fault, the short write, the full disk.
// Answers -2 to let the real call go ahead with *n bytes.
ssize_t WriteFault(const char* call, int fd, off_t offset, size_t* n) {
  if (!Tracked(fd)) return -2;
  if (g_fail_next_write[fd]) {
    g_fail_next_write[fd] = false;
    Fails(call, g_names[fd]->c_str());
    errno = Conf().error;
    return -1;
  }
  if (FailsFd(call, fd)) {
    if (!(Conf().short_write && *n > 1)) return -1;
    *n /= 2;
    g_fail_next_write[fd] = true;
  }
  if (Conf().disk_full && *n > 0) {
    size_t fits = Fits(fd, offset, *n);
    if (fits == 0) {
      errno = ENOSPC;
      return -1;
    }
    *n = fits;
  }
  return -2;
}

// An allocation on a full disk: the file grows to the end of the blocks it
// has (unless the size is kept), then ENOSPC; 0 when it may go ahead.
int AllocFault(int fd, bool keep_size, off_t offset, off_t len) {
  if (!Conf().disk_full) return 0;
  off_t size = StatOf(fd).st_size, room = Room(fd);
  if (offset + len <= room) return 0;
  if (!keep_size && room > size) {
    static auto real = Real<int (*)(int, off_t)>("ftruncate");
    real(fd, room);
  }
  return ENOSPC;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list ap;
    va_start(ap, flags);
    mode = va_arg(ap, mode_t);
    va_end(ap);
  }
  return OpenCounted(AT_FDCWD, path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list ap;
    va_start(ap, flags);
    mode = va_arg(ap, mode_t);
    va_end(ap);
  }
  return OpenCounted(dir, path, flags, mode);
}

// The 64-bit names are the same calls (off_t has 64 bits here).
int open64(const char* path, int flags, ...) __attribute__((alias("open")));
int openat64(int dir, const char* path, int flags, ...) __attribute__((alias("openat")));

int mkostemp(char* tmpl, int flags) {
  static auto real = Real<int (*)(char*, int)>("mkostemp");
  bool counts = CountsName(tmpl);
  if (counts && Fails("mkostemp", tmpl)) return -1;
  if (counts && Conf().no_inodes) {
    errno = ENOSPC;
    return -1;
  }
  int fd = real(tmpl, flags);
  if (fd >= 0) Track(fd, counts, tmpl);
  return fd;
}

int close(int fd) {
  static auto real = Real<int (*)(int)>("close");
  bool counts = Tracked(fd);
  bool fail = counts && FailsFd("close", fd);
  int error = errno;
  Track(fd, false);
  int r = real(fd);
  if (fail) {
    errno = error;
    return -1;
  }
  return r;
}

ssize_t read(int fd, void* buf, size_t n) {
  static auto real = Real<ssize_t (*)(int, void*, size_t)>("read");
  if (Tracked(fd) && FailsFd("read", fd)) return -1;
  return real(fd, buf, n);
}

ssize_t pread(int fd, void* buf, size_t n, off_t offset) {
  static auto real = Real<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  if (Tracked(fd) && FailsFd("pread", fd)) return -1;
  return real(fd, buf, n, offset);
}

ssize_t pread64(int fd, void* buf, size_t n, off_t offset) { return pread(fd, buf, n, offset); }

ssize_t write(int fd, const void* buf, size_t n) {
  static auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
  static auto real_lseek = Real<off_t (*)(int, off_t, int)>("lseek");
  off_t at = Tracked(fd) ? real_lseek(fd, 0, SEEK_CUR) : 0;
  ssize_t r = WriteFault("write", fd, at, &n);
  if (r != -2) return r;
  return real(fd, buf, n);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) {
  static auto real = Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  ssize_t r = WriteFault("pwrite", fd, offset, &n);
  if (r != -2) return r;
  return real(fd, buf, n, offset);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off_t offset) {
  return pwrite(fd, buf, n, offset);
}

off_t lseek(int fd, off_t offset, int whence) {
  static auto real = Real<off_t (*)(int, off_t, int)>("lseek");
  if (Tracked(fd) && FailsFd("lseek", fd)) return -1;
  return real(fd, offset, whence);
}

off_t lseek64(int fd, off_t offset, int whence) { return lseek(fd, offset, whence); }

int fsync(int fd) {
  static auto real = Real<int (*)(int)>("fsync");
  if (Tracked(fd) && FailsFd("fsync", fd)) return -1;
  return real(fd);
}

int fdatasync(int fd) {
  static auto real = Real<int (*)(int)>("fdatasync");
  if (Tracked(fd) && FailsFd("fdatasync", fd)) return -1;
  return real(fd);
}

int ftruncate(int fd, off_t size) {
  static auto real = Real<int (*)(int, off_t)>("ftruncate");
  if (Tracked(fd) && FailsFd("ftruncate", fd)) return -1;
  return real(fd, size);
}

int ftruncate64(int fd, off_t size) { return ftruncate(fd, size); }

int fallocate(int fd, int mode, off_t offset, off_t len) {
  static auto real = Real<int (*)(int, int, off_t, off_t)>("fallocate");
  if (Tracked(fd)) {
    if (FailsFd("fallocate", fd)) return -1;
    if (int err = AllocFault(fd, mode & FALLOC_FL_KEEP_SIZE, offset, len)) {
      errno = err;
      return -1;
    }
  }
  return real(fd, mode, offset, len);
}

int fallocate64(int fd, int mode, off_t offset, off_t len) {
  return fallocate(fd, mode, offset, len);
}

// posix_fallocate answers the error instead of setting errno.
int posix_fallocate(int fd, off_t offset, off_t len) {
  static auto real = Real<int (*)(int, off_t, off_t)>("posix_fallocate");
  if (Tracked(fd)) {
    if (FailsFd("posix_fallocate", fd)) return errno;
    if (int err = AllocFault(fd, false, offset, len)) return err;
  }
  return real(fd, offset, len);
}

int posix_fallocate64(int fd, off_t offset, off_t len) { return posix_fallocate(fd, offset, len); }

int fchmod(int fd, mode_t mode) {
  static auto real = Real<int (*)(int, mode_t)>("fchmod");
  if (Tracked(fd) && FailsFd("fchmod", fd)) return -1;
  return real(fd, mode);
}

int fchown(int fd, uid_t uid, gid_t gid) {
  static auto real = Real<int (*)(int, uid_t, gid_t)>("fchown");
  if (Tracked(fd) && FailsFd("fchown", fd)) return -1;
  return real(fd, uid, gid);
}

int flock(int fd, int op) {
  static auto real = Real<int (*)(int, int)>("flock");
  if (Tracked(fd) && FailsFd("flock", fd)) return -1;
  return real(fd, op);
}

int fcntl(int fd, int cmd, ...) {
  static auto real = Real<int (*)(int, int, ...)>("fcntl");
  va_list ap;
  va_start(ap, cmd);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  if (Tracked(fd) && FailsFd("fcntl", fd)) return -1;
  return real(fd, cmd, arg);
}

int fcntl64(int fd, int cmd, ...) {
  va_list ap;
  va_start(ap, cmd);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  return fcntl(fd, cmd, arg);
}

int fstat(int fd, struct stat* st) {
  static auto real = Real<int (*)(int, struct stat*)>("fstat");
  if (Tracked(fd) && FailsFd("fstat", fd)) return -1;
  return real(fd, st);
}

int fstat64(int fd, struct stat64* st) { return fstat(fd, reinterpret_cast<struct stat*>(st)); }

int stat(const char* path, struct stat* st) {
  static auto real = Real<int (*)(const char*, struct stat*)>("stat");
  if (CountsName(path) && Fails("stat", path)) return -1;
  return real(path, st);
}

int stat64(const char* path, struct stat64* st) {
  return stat(path, reinterpret_cast<struct stat*>(st));
}

int lstat(const char* path, struct stat* st) {
  static auto real = Real<int (*)(const char*, struct stat*)>("lstat");
  if (CountsName(path) && Fails("lstat", path)) return -1;
  return real(path, st);
}

int lstat64(const char* path, struct stat64* st) {
  return lstat(path, reinterpret_cast<struct stat*>(st));
}

int fstatat(int dir, const char* path, struct stat* st, int flags) {
  static auto real = Real<int (*)(int, const char*, struct stat*, int)>("fstatat");
  if (CountsName(path) && Fails("fstatat", path)) return -1;
  return real(dir, path, st, flags);
}

int fstatat64(int dir, const char* path, struct stat64* st, int flags) {
  return fstatat(dir, path, reinterpret_cast<struct stat*>(st), flags);
}

int rename(const char* from, const char* to) {
  static auto real = Real<int (*)(const char*, const char*)>("rename");
  if ((CountsName(from) || CountsName(to)) && Fails("rename", to)) return -1;
  return real(from, to);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  static auto real = Real<int (*)(int, const char*, int, const char*)>("renameat");
  if ((CountsName(from) || CountsName(to)) && Fails("renameat", to)) return -1;
  return real(from_dir, from, to_dir, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  static auto real = Real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  if ((CountsName(from) || CountsName(to)) && Fails("renameat2", to)) return -1;
  return real(from_dir, from, to_dir, to, flags);
}

int unlink(const char* path) {
  static auto real = Real<int (*)(const char*)>("unlink");
  if (CountsName(path) && Fails("unlink", path)) return -1;
  return real(path);
}

int unlinkat(int dir, const char* path, int flags) {
  static auto real = Real<int (*)(int, const char*, int)>("unlinkat");
  if (CountsName(path) && Fails("unlinkat", path)) return -1;
  return real(dir, path, flags);
}

int link(const char* from, const char* to) {
  static auto real = Real<int (*)(const char*, const char*)>("link");
  if ((CountsName(from) || CountsName(to)) && Fails("link", to)) return -1;
  return real(from, to);
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  static auto real = Real<int (*)(int, const char*, int, const char*, int)>("linkat");
  if ((CountsName(from) || CountsName(to)) && Fails("linkat", to)) return -1;
  return real(from_dir, from, to_dir, to, flags);
}

DIR* fdopendir(int fd) {
  static auto real = Real<DIR* (*)(int)>("fdopendir");
  if (Tracked(fd) && FailsFd("fdopendir", fd)) return nullptr;
  return real(fd);
}

}  // extern "C"
