#include "zenthapp/record_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "platform/dos_file.h"
#include "platform/machine.h"
#include "zenthapp/console.h"

namespace zenth {
namespace {

// The code segment the error line names, and one fixed offset for each
// statement that can fail, so the line reads the same every time.
constexpr uint16_t kSegment = 0x1F3A;
constexpr uint16_t kAtOpen = 0x0042;
constexpr uint16_t kAtCreate = 0x0057;
constexpr uint16_t kAtWrite = 0x0113;
constexpr uint16_t kAtFlush = 0x0129;
constexpr uint16_t kAtReplace = 0x0146;

std::string DirectoryOf(const std::string& name) {
  auto slash = name.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

std::string BaseOf(const std::string& name) {
  auto slash = name.find_last_of('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The temporary name a replacement gets from mkostemp: "." + base + "." and
// six letters or digits.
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

// Removes the temporary files an earlier run left when it was killed while
// replacing the record. Only called with the record's lock held: no live
// writer of this record has a temporary file then.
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

// Writes all of the bytes at the file's position; errno on failure.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// The open record file. Keeps the handle (and a lock, so a second copy of
// the program cannot write the same file at the same time) from the start
// of the form; collects the record and replaces the file's contents with it
// at close. Abandoning the channel leaves the file as it was.
class RecordChannel : public Channel {
 public:
  RecordChannel(int fd, std::string name, bool in_place)
      : fd_(fd), name_(std::move(name)), in_place_(in_place) {}
  ~RecordChannel() override { Release(); }

  void Write(std::string_view bytes) override { pending_.append(bytes); }

  void Close() override {
    if (in_place_ || !ReplaceByRename()) WriteInPlace();
    Release();
  }

  void Abandon() override { Release(); }

 private:
  // The record into a temporary file beside the old one, flushed, then
  // renamed over it. False when the directory does not allow this.
  bool ReplaceByRename() {
    std::string pattern = DirectoryOf(name_) + "/." + BaseOf(name_) + ".XXXXXX";
    int tmp = mkostemp(pattern.data(), O_CLOEXEC);
    if (tmp < 0) return false;
    temp_ = pattern;
    struct stat st {};
    if (fstat(fd_, &st) == 0) {
      // The new file keeps the old one's owner and permissions where it can.
      int ignored = fchown(tmp, st.st_uid, st.st_gid);
      (void)ignored;
      fchmod(tmp, st.st_mode & 07777);
    }
    if (!WriteAll(tmp, pending_)) Fail(tmp, FileStep::kWrite, kAtWrite);
    if (fsync(tmp) != 0) Fail(tmp, FileStep::kWrite, kAtFlush);
    if (::close(tmp) != 0) Fail(-1, FileStep::kWrite, kAtFlush);
    if (rename(temp_.c_str(), name_.c_str()) != 0) {
      DropTemp();
      return false;
    }
    temp_.clear();
    int dir = ::open(DirectoryOf(name_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      fsync(dir);
      ::close(dir);
    }
    return true;
  }

  // Rewrites the old file itself, for a directory where no new file can be
  // made, or a name that is a link. The space is reserved first, so a full
  // disk stops the write before the old record is touched.
  void WriteInPlace() {
    auto size = static_cast<off_t>(pending_.size());
    if (size > 0) {
      int err = posix_fallocate(fd_, 0, size);
      if (err == ENOSPC || err == EDQUOT || err == EIO) {
        errno = err;
        Fail(-1, FileStep::kWrite, kAtWrite);
      }
    }
    if (lseek(fd_, 0, SEEK_SET) < 0 || !WriteAll(fd_, pending_))
      Fail(-1, FileStep::kWrite, kAtWrite);
    if (ftruncate(fd_, size) != 0) Fail(-1, FileStep::kWrite, kAtReplace);
    if (fsync(fd_) != 0) Fail(-1, FileStep::kWrite, kAtFlush);
  }

  // Cleans up after a failed step (the temporary file goes), then shows the
  // message for errno and ends the program.
  [[noreturn]] void Fail(int tmp, FileStep step, uint16_t at) {
    FileFault fault = FaultFromErrno(errno, step);
    if (tmp >= 0) ::close(tmp);
    DropTemp();
    Release();
    FileError(fault, at);
  }

  void DropTemp() {
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
  }

  void Release() {
    DropTemp();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  int fd_;
  std::string name_;
  bool in_place_;
  std::string pending_;
  std::string temp_;
};

}  // namespace

std::string FormatRecord(ApplicationRecord answers) {
  std::string line;
  for (size_t i = 0; i < answers.size(); ++i) {
    if (i > 0) line += ',';
    line += '"';
    line += answers[i];
    line += '"';
  }
  line += "\r\n";
  return line;
}

void OpenRecordFile(std::string_view file_name, int channel) {
  std::string name(file_name);
  struct stat link {};
  bool exists = lstat(name.c_str(), &link) == 0;
  struct stat st {};
  bool target = exists && stat(name.c_str(), &st) == 0;
  // A directory of that name, or a file nobody may write (DOS's read-only
  // attribute, which holds for root too).
  if (pc::dos::WriteAccess(name) != pc::dos::kOk) FileError(FileFault::kAccess, kAtOpen);
  // No O_TRUNC: an existing record stays until the new one is complete.
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    FileStep step = target ? FileStep::kOpen : FileStep::kCreate;
    FileError(FaultFromErrno(errno, step), target ? kAtOpen : kAtCreate);
  }
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    RemoveStaleTemps(name);
  } else if (errno == EWOULDBLOCK || errno == EAGAIN) {
    ::close(fd);
    FileError(FileFault::kPermission, kAtOpen);
  }
  // A link is rewritten where it points, so every name of the file sees
  // the new record.
  bool in_place = exists && (S_ISLNK(link.st_mode) || link.st_nlink > 1);
  AttachChannel(channel, std::make_unique<RecordChannel>(fd, name, in_place));
}

void WriteRecord(int channel, ApplicationRecord answers) {
  if (Channel* ch = FindChannel(channel)) ch->Write(FormatRecord(answers));
}

std::string_view FaultMessage(FileFault fault) {
  switch (fault) {
    case FileFault::kAccess: return "Path/File access error";
    case FileFault::kPermission: return "Permission denied";
    case FileFault::kTooMany: return "Too many files";
    case FileFault::kDiskFull: return "Disk full";
    case FileFault::kNotReady: return "Disk not ready";
    case FileFault::kMedia: return "Disk-media error";
    case FileFault::kDeviceIo: return "Device I/O error";
  }
  return "Device I/O error";
}

FileFault FaultFromErrno(int err, FileStep step) {
  switch (err) {
    // Held by another program, or a write-protected (read-only) file system.
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    case EWOULDBLOCK: return FileFault::kPermission;
    // Denied on an existing file; a file that cannot be made counts as a
    // failure to create, like a full directory.
    case EACCES:
    case EPERM: return step == FileStep::kCreate ? FileFault::kTooMany : FileFault::kAccess;
    case EISDIR: return FileFault::kAccess;
    case EMFILE:
    case ENFILE: return FileFault::kTooMany;
    case ENOSPC:
    case EDQUOT:
      // On open there is no room for a new directory entry; on a write the
      // disk has filled up.
      return step == FileStep::kWrite ? FileFault::kDiskFull : FileFault::kTooMany;
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV: return FileFault::kNotReady;
    case EMEDIUMTYPE:
    case EUCLEAN: return FileFault::kMedia;
    case EIO: return FileFault::kDeviceIo;
    default: return step == FileStep::kWrite ? FileFault::kAccess : FileFault::kTooMany;
  }
}

std::string ErrorLine(FileFault fault, uint16_t offset) {
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", kSegment, offset);
  std::string line = "\r\n";
  line += FaultMessage(fault);
  line += " in module ZENTH    at address ";
  line += address;
  line += "\r\n";
  return line;
}

void FileError(FileFault fault, uint16_t offset) {
  pc::M().ansi.Write(ErrorLine(fault, offset));
  BreakProgram();
}

}  // namespace zenth
