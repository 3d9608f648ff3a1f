#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/exit_chain.h"

namespace pc::dos {

int ErrorFromErrno(int err) {
  switch (err) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyFiles;
    case EACCES:
    case EPERM:
    case EISDIR: return kAccessDenied;
    case EBADF: return kInvalidHandle;
    case EROFS: return kWriteProtected;
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV: return kNotReady;
    case EMEDIUMTYPE:
    case EUCLEAN: return kUnknownMedia;
    case EIO: return kGeneralFailure;
    case ETXTBSY:
    case EBUSY: return kSharingViolation;
    case EWOULDBLOCK: return kLockViolation;
    case ENOSPC:
    case EDQUOT: return kDiskFull;
    default: return kAccessDenied;
  }
}

namespace {

// "path not found" when the directory part of the name does not exist.
int MissingCode(const std::string& name) {
  auto slash = name.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return kFileNotFound;
  struct stat st {};
  if (stat(name.substr(0, slash).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kPathNotFound;
  return kFileNotFound;
}

bool IsOtherThanFile(const std::string& name) {
  struct stat st {};
  return stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

// Opens the name with the flags, for a regular file (or a link to one)
// only: anything else is kAccessDenied. The open does not block, so that a
// FIFO or a device cannot hold the program waiting for its other end before
// the check refuses it; the handle blocks as usual afterwards.
int OpenFile(const std::string& name, int flags, int* out) {
  if (IsOtherThanFile(name)) return kAccessDenied;
  int fd = ::open(name.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    int err = errno;
    // A FIFO put in the file's place since the look above.
    if (IsOtherThanFile(name)) return kAccessDenied;
    if (err != ENOENT) return ErrorFromErrno(err);
    return (flags & O_CREAT) ? kPathNotFound : MissingCode(name);
  }
  struct stat st {};
  int fl = fcntl(fd, F_GETFL);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fl < 0 ||
      fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return kAccessDenied;
  }
  *out = fd;
  return kOk;
}

}  // namespace

int WriteAccess(const std::string& name) {
  struct stat st {};
  if (stat(name.c_str(), &st) != 0) return kOk;
  return !S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 ? kAccessDenied : kOk;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

int File::Open(const std::string& name, OpenMode mode) {
  if (fd_ >= 0) Close();
  if (mode != kRead && WriteAccess(name) != kOk) return kAccessDenied;
  int flags = mode == kRead ? O_RDONLY : mode == kWrite ? O_WRONLY : O_RDWR;
  int err = OpenFile(name, flags, &fd_);
  // DOS opens a file on a write-protected disk and fails only at a write;
  // the host refuses the open, which the programs see as a read-only file.
  return err == kWriteProtected ? kAccessDenied : err;
}

int File::Create(const std::string& name) {
  if (fd_ >= 0) Close();
  if (int err = WriteAccess(name)) return err;
  return OpenFile(name, O_WRONLY | O_CREAT | O_TRUNC, &fd_);
}

int File::OpenOrCreate(const std::string& name) {
  if (fd_ >= 0) Close();
  if (int err = WriteAccess(name)) return err;
  return OpenFile(name, O_WRONLY | O_CREAT, &fd_);
}

int File::CreateUnique(std::string* name) {
  if (fd_ >= 0) Close();
  int fd = mkostemp(name->data(), O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? kPathNotFound : ErrorFromErrno(errno);
  fd_ = fd;
  return kOk;
}

int File::Read(void* buf, size_t n, size_t* got) {
  *got = 0;
  if (fd_ < 0) return kInvalidHandle;
  auto* p = static_cast<char*>(buf);
  while (*got < n) {
    ssize_t r = ::read(fd_, p + *got, n - *got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return errno == EISDIR ? kAccessDenied : kReadFault;
    }
    if (r == 0) break;
    *got += static_cast<size_t>(r);
  }
  return kOk;
}

int File::Write(const void* buf, size_t n, size_t* written) {
  *written = 0;
  if (fd_ < 0) return kInvalidHandle;
  auto* p = static_cast<const char*>(buf);
  while (*written < n) {
    ssize_t r = ::write(fd_, p + *written, n - *written);
    if (r < 0) {
      if (errno == EINTR) continue;
      return ErrorFromErrno(errno);
    }
    *written += static_cast<size_t>(r);
  }
  return kOk;
}

int File::Seek(uint32_t position) {
  if (fd_ < 0) return kInvalidHandle;
  if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) return ErrorFromErrno(errno);
  return kOk;
}

int File::Size(uint32_t* size) {
  if (fd_ < 0) return kInvalidHandle;
  struct stat st {};
  if (fstat(fd_, &st) != 0) return ErrorFromErrno(errno);
  *size = static_cast<uint32_t>(st.st_size);
  return kOk;
}

int File::SetSize(uint32_t size) {
  if (fd_ < 0) return kInvalidHandle;
  if (ftruncate(fd_, static_cast<off_t>(size)) != 0) return ErrorFromErrno(errno);
  return kOk;
}

int File::Commit() {
  if (fd_ < 0) return kInvalidHandle;
  if (fsync(fd_) != 0) return ErrorFromErrno(errno);
  return kOk;
}

int File::Close() {
  if (fd_ < 0) return kInvalidHandle;
  int r = ::close(fd_);
  fd_ = -1;
  return r == 0 ? kOk : ErrorFromErrno(errno);
}

void ReadExact(File& file, void* buf, size_t n, uint16_t place) {
  size_t got = 0;
  int err = file.Read(buf, n, &got);
  if (err != kOk) RunError(err, 0, place);
  if (got < n) RunError(100, 0, place);
}

}  // namespace pc::dos
