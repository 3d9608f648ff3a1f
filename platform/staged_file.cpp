#include "platform/staged_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace pc::dos {
namespace {

// The mark in the name of every temporary file: ".NAME" + kMark + six
// letters or digits. Nobody else names files so, which is what lets a
// writer remove the ones a killed writer left without touching the user's.
constexpr std::string_view kMark = ".zenth-staged-";
constexpr size_t kSuffix = 6;

std::string DirectoryOf(const std::string& name) {
  auto slash = name.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

std::string BaseOf(const std::string& name) {
  auto slash = name.find_last_of('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool IsTempOf(std::string_view entry, std::string_view base) {
  if (entry.size() != 1 + base.size() + kMark.size() + kSuffix) return false;
  if (entry[0] != '.' || entry.substr(1, base.size()) != base ||
      entry.substr(1 + base.size(), kMark.size()) != kMark)
    return false;
  for (char c : entry.substr(entry.size() - kSuffix)) {
    bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!alnum) return false;
  }
  return true;
}

// A handle on a folder, for making, renaming and flushing names in it; -1
// with errno set when it cannot be had.
int OpenFolder(const std::string& path) {
  int fd;
  do fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
#ifdef O_PATH
  // A folder that may be searched but not read still takes names.
  if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
  return fd;
}

// Removes the temporary files an earlier writer left when it was killed
// while replacing the file: the user's own regular files with the mark and
// no other name. Only called with the file's lock held: no live writer of
// this file has a temporary file then.
void RemoveStaleTemps(int folder, const std::string& base) {
  int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return;
  }
  const uid_t me = geteuid();
  while (dirent* e = readdir(dir)) {
    if (!IsTempOf(e->d_name, base)) continue;
    struct stat st {};
    if (fstatat(folder, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == me && st.st_nlink == 1)
      unlinkat(folder, e->d_name, 0);
  }
  closedir(dir);
}

// Writes all n bytes at the offset; kOk or the failure's code.
Error WriteAt(int fd, const char* bytes, size_t n, off_t offset) {
  while (n > 0) {
    ssize_t r = ::pwrite(fd, bytes, n, offset);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return ErrorFromErrno(errno);
    if (r == 0) return kDiskFull;
    bytes += r, n -= static_cast<size_t>(r), offset += r;
  }
  return kOk;
}

Error CutTo(int fd, size_t size) {
  int r;
  do r = ftruncate(fd, static_cast<off_t>(size));
  while (r != 0 && errno == EINTR);
  return r == 0 ? kOk : ErrorFromErrno(errno);
}

Error Flush(int fd) {
  int r;
  do r = fsync(fd);
  while (r != 0 && errno == EINTR);
  return r == 0 ? kOk : ErrorFromErrno(errno);
}

// Reserves the blocks for size bytes without changing the file's length,
// so that a full disk is found before anything is written. A file system
// that cannot reserve leaves that to the write.
Error Reserve(int fd, size_t size) {
#if defined(FALLOC_FL_KEEP_SIZE) && !defined(__EMSCRIPTEN__)
  if (size == 0) return kOk;
  int r;
  do r = fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
  while (r != 0 && errno == EINTR);
  if (r != 0 && (errno == ENOSPC || errno == EDQUOT || errno == EIO)) return ErrorFromErrno(errno);
#else
  (void)fd, (void)size;
#endif
  return kOk;
}

// The whole contents of the file in the folder, read through a handle of
// its own (the held one may only write), which must be the same file.
Error ReadWhole(int folder, const std::string& base, dev_t device, ino_t inode, std::string* out) {
  int fd;
  do fd = ::openat(folder, base.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return ErrorFromErrno(errno, During::kRead);
  struct stat st {};
  Error err = kOk;
  if (fstat(fd, &st) != 0) {
    err = ErrorFromErrno(errno);
  } else if (st.st_dev != device || st.st_ino != inode) {
    err = kAccessDenied;
  } else {
    out->clear();
    char buf[4096];
    for (off_t at = 0;;) {
      ssize_t r = ::pread(fd, buf, sizeof buf, at);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) {
        err = ErrorFromErrno(errno, During::kRead);
        break;
      }
      if (r == 0) break;
      out->append(buf, static_cast<size_t>(r));
      at += r;
    }
  }
  ::close(fd);
  return err;
}

}  // namespace

StagedFile::Result StagedFile::Open(const std::string& name) {
  Abandon();
  name_ = name;
  pending_.clear();
  struct stat st {};
  bool target = stat(name.c_str(), &st) == 0;
  if (Error err = file_.OpenOrCreate(name); err != kOk) {
    // A name that is not there, or a link to nothing, is being created.
    // Refusals of what is there (a read-only file, a directory, a FIFO)
    // belong to the open.
    bool refused = err == kAccessDenied && WriteAccess(name) != kOk;
    return Fail(err, target || refused ? Step::kOpen : Step::kCreate);
  }
  if (fstat(file_.fd(), &st) != 0) return Fail(ErrorFromErrno(errno), Step::kOpen);
  device_ = st.st_dev;
  inode_ = st.st_ino;
  // Where the file is: the name itself, or for a link the file at its end,
  // found from the name with every link resolved.
  for (int pass = 0; pass < 2 && folder_ < 0; ++pass) {
    std::string path = name;
    if (pass == 1) {
      char* real = realpath(name.c_str(), nullptr);
      if (!real) return Fail(ErrorFromErrno(errno), Step::kOpen);
      path = real;
      std::free(real);
    }
    int folder = OpenFolder(DirectoryOf(path));
    if (folder < 0) return Fail(ErrorFromErrno(errno), Step::kOpen);
    struct stat here {};
    if (fstatat(folder, BaseOf(path).c_str(), &here, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(here.st_mode) && here.st_dev == device_ && here.st_ino == inode_) {
      folder_ = folder;
      base_ = BaseOf(path);
    } else {
      ::close(folder);
    }
  }
  if (folder_ < 0) return Fail(kAccessDenied, Step::kOpen);
  if (flock(file_.fd(), LOCK_EX | LOCK_NB) == 0) {
    RemoveStaleTemps(folder_, base_);
  } else if (errno == EWOULDBLOCK) {
    return Fail(ErrorFromErrno(errno), Step::kOpen);
  }
  // Where the file system has no locks the file is written without one.
  return {};
}

Error StagedFile::StillNamed() const {
  struct stat held {
  }, here{}, named{};
  if (fstat(file_.fd(), &held) != 0) return ErrorFromErrno(errno);
  // Removed (with its folder, say): nothing names it any more.
  if (held.st_nlink == 0) return kFileNotFound;
  if (fstatat(folder_, base_.c_str(), &here, AT_SYMLINK_NOFOLLOW) != 0)
    return ErrorFromErrno(errno);
  if (stat(name_.c_str(), &named) != 0) return ErrorFromErrno(errno);
  auto same = [&](const struct stat& s) {
    return S_ISREG(s.st_mode) && s.st_dev == device_ && s.st_ino == inode_;
  };
  return same(here) && same(named) ? kOk : kAccessDenied;
}

StagedFile::Result StagedFile::Commit() {
  if (!file_.is_open()) return Fail(kInvalidHandle, Step::kWrite);
  if (Error err = StillNamed(); err != kOk) return Fail(err, Step::kReplace);
  bool in_place = false;
  if (Result r = ReplaceByRename(&in_place); r.error != kOk) return r;
  if (in_place) {
    if (Result r = WriteInPlace(); r.error != kOk) return r;
  }
  Abandon();
  return {};
}

// The new contents into a temporary file beside the old one, flushed, then
// renamed over it. *in_place is set where no file can be made there (or
// this one cannot replace the old one); the caller then writes in place.
StagedFile::Result StagedFile::ReplaceByRename(bool* in_place) {
  std::string temp = "." + base_ + std::string(kMark) + "XXXXXX";
  File tmp;
  if (Error err = tmp.CreateUnique(&temp, folder_); err != kOk) {
    // A folder the user may not write, or a disk without a free inode.
    if (err == kAccessDenied || err == kDiskFull) {
      *in_place = true;
      return {};
    }
    return Fail(err, Step::kCreate);
  }
  temp_ = temp;
  struct stat st {};
  if (fstat(file_.fd(), &st) == 0) {
    // The new file keeps the old one's owner and permissions where it can.
    int ignored = fchown(tmp.fd(), st.st_uid, st.st_gid);
    (void)ignored;
    fchmod(tmp.fd(), st.st_mode & 07777);
  }
  size_t written = 0;
  if (Error err = tmp.Write(pending_.data(), pending_.size(), &written); err != kOk)
    return Fail(err, Step::kWrite);
  if (Error err = tmp.Commit(); err != kOk) return Fail(err, Step::kFlush);
  if (Error err = tmp.Close(); err != kOk) return Fail(err, Step::kFlush);
  if (Error err = StillNamed(); err != kOk) return Fail(err, Step::kReplace);
  if (renameat(folder_, temp_.c_str(), folder_, base_.c_str()) != 0) {
    const int err = errno;
    DropTemp();
    // A folder where the user may make files but not replace another
    // user's (the sticky bit of a shared folder).
    if (err == EPERM || err == EACCES) {
      *in_place = true;
      return {};
    }
    return Fail(ErrorFromErrno(err), Step::kReplace);
  }
  temp_.clear();
  // The rename on the disk as well; a folder handle that cannot be flushed
  // leaves that to the system.
  Flush(folder_);
  return {};
}

// Rewrites the file itself. Its space is reserved first, so that a full
// disk stops the write before the old contents are touched; when a step
// fails after that, the old contents are written back and the file cut to
// its old length, so that it never holds NULs or a mix of both. Only a kill
// (or a crash) between the rewrite and the cut can leave the new contents
// followed by the rest of longer old ones.
StagedFile::Result StagedFile::WriteInPlace() {
  std::string earlier;
  if (Error err = ReadWhole(folder_, base_, device_, inode_, &earlier); err != kOk)
    return Fail(err, Step::kWrite);
  const int fd = file_.fd();
  if (Error err = Reserve(fd, pending_.size()); err != kOk) {
    // Blocks reserved past the end before the disk filled go again.
    CutTo(fd, earlier.size());
    return Fail(err, Step::kWrite);
  }
  if (Error err = StillNamed(); err != kOk) return Fail(err, Step::kReplace);
  Step step = Step::kWrite;
  Error err = WriteAt(fd, pending_.data(), pending_.size(), 0);
  if (err == kOk && pending_.size() < earlier.size()) {
    step = Step::kReplace;
    err = CutTo(fd, pending_.size());
  }
  if (err == kOk) {
    step = Step::kFlush;
    err = Flush(fd);
  }
  if (err != kOk) {
    WriteAt(fd, earlier.data(), earlier.size(), 0);
    CutTo(fd, earlier.size());
    Flush(fd);
    return Fail(err, step);
  }
  return {};
}

// Lets everything go after a failed step (a temporary file is removed) and
// answers the error with its step.
StagedFile::Result StagedFile::Fail(Error error, Step step) {
  Abandon();
  return {error, step};
}

void StagedFile::Abandon() {
  DropTemp();
  if (file_.is_open()) file_.Close();
  if (folder_ >= 0) ::close(folder_);
  folder_ = -1;
}

void StagedFile::DropTemp() {
  if (!temp_.empty() && folder_ >= 0) unlinkat(folder_, temp_.c_str(), 0);
  temp_.clear();
}

}  // namespace pc::dos
