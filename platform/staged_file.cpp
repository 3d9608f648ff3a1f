#include "platform/staged_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace pc::dos {
namespace {

std::string DirectoryOf(const std::string& name) {
  auto slash = name.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

std::string BaseOf(const std::string& name) {
  auto slash = name.find_last_of('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The temporary name CreateUnique gives a replacement: "." + base + "."
// and six letters or digits.
bool IsTempOf(std::string_view entry, std::string_view base) {
  constexpr size_t kSuffix = 6;
  if (entry.size() != base.size() + 2 + kSuffix) return false;
  if (entry[0] != '.' || entry.substr(1, base.size()) != base || entry[base.size() + 1] != '.')
    return false;
  for (char c : entry.substr(base.size() + 2)) {
    bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!alnum) return false;
  }
  return true;
}

// Removes the temporary files an earlier writer left when it was killed
// while replacing the file. Only called with the file's lock held: no live
// writer of this file has a temporary file then.
void RemoveStaleTemps(const std::string& name) {
  std::string base = BaseOf(name);
  int dir_fd = ::open(DirectoryOf(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return;
  DIR* dir = fdopendir(dir_fd);
  if (!dir) {
    ::close(dir_fd);
    return;
  }
  while (dirent* e = readdir(dir)) {
    if (!IsTempOf(e->d_name, base)) continue;
    struct stat st {};
    if (fstatat(dir_fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      unlinkat(dir_fd, e->d_name, 0);
  }
  closedir(dir);
}

// Flushes the directory's entries, so that a rename in it is on the disk.
void CommitDirectory(const std::string& name) {
  int dir = ::open(DirectoryOf(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  fsync(dir);
  ::close(dir);
}

}  // namespace

StagedFile::Result StagedFile::Open(const std::string& name) {
  Abandon();
  name_ = name;
  pending_.clear();
  struct stat link {};
  bool exists = lstat(name.c_str(), &link) == 0;
  struct stat st {};
  bool target = exists && stat(name.c_str(), &st) == 0;
  if (Error err = file_.OpenOrCreate(name); err != kOk) {
    // A name that is not there, or a link to nothing, is being created.
    // Refusals of what is there (a read-only file, a directory, a FIFO)
    // belong to the open.
    bool refused = err == kAccessDenied && WriteAccess(name) != kOk;
    return Fail(err, target || refused ? Step::kOpen : Step::kCreate);
  }
  if (flock(file_.fd(), LOCK_EX | LOCK_NB) == 0) {
    RemoveStaleTemps(name);
  } else if (errno == EWOULDBLOCK) {
    return Fail(ErrorFromErrno(errno), Step::kOpen);
  }
  // Where the file system has no locks the file is written without one.
  in_place_ = exists && (S_ISLNK(link.st_mode) || link.st_nlink > 1);
  return {};
}

StagedFile::Result StagedFile::Commit() {
  if (!file_.is_open()) return Fail(kInvalidHandle, Step::kWrite);
  bool replaced = false;
  if (!in_place_) {
    if (Result r = ReplaceByRename(&replaced); r.error != kOk) return r;
  }
  if (!replaced) {
    if (Result r = WriteInPlace(); r.error != kOk) return r;
  }
  Abandon();
  return {};
}

// The new contents into a temporary file beside the old one, flushed, then
// renamed over it. *replaced stays false when the directory does not allow
// this; the caller then writes in place.
StagedFile::Result StagedFile::ReplaceByRename(bool* replaced) {
  std::string temp = DirectoryOf(name_) + "/." + BaseOf(name_) + ".XXXXXX";
  File tmp;
  if (tmp.CreateUnique(&temp) != kOk) return {};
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
  if (rename(temp_.c_str(), name_.c_str()) != 0) {
    DropTemp();
    return {};
  }
  temp_.clear();
  CommitDirectory(name_);
  *replaced = true;
  return {};
}

// Rewrites the file itself. The space is reserved first, so that a full
// disk stops the write before the old contents are touched.
StagedFile::Result StagedFile::WriteInPlace() {
  auto size = static_cast<uint32_t>(pending_.size());
  if (size > 0) {
    int err = posix_fallocate(file_.fd(), 0, static_cast<off_t>(size));
    // Other answers (a file system that cannot reserve) leave the write to
    // find out.
    if (err == ENOSPC || err == EDQUOT || err == EIO)
      return Fail(ErrorFromErrno(err), Step::kWrite);
  }
  size_t written = 0;
  if (Error err = file_.Seek(0); err != kOk) return Fail(err, Step::kWrite);
  if (Error err = file_.Write(pending_.data(), pending_.size(), &written); err != kOk)
    return Fail(err, Step::kWrite);
  if (Error err = file_.SetSize(size); err != kOk) return Fail(err, Step::kReplace);
  if (Error err = file_.Commit(); err != kOk) return Fail(err, Step::kFlush);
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
}

void StagedFile::DropTemp() {
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
}

}  // namespace pc::dos
