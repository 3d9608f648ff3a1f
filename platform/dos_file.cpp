#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>

#include "platform/exit_chain.h"
#include "platform/host_paths.h"

namespace pc::dos {

Error ErrorFromErrno(int err, During during) {
  switch (err) {
    case ENOENT: return during == During::kCreate ? kPathNotFound : kFileNotFound;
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
    case EIO: return during == During::kRead ? kReadFault : kGeneralFailure;
    case ETXTBSY:
    case EBUSY: return kSharingViolation;
    case EWOULDBLOCK: return kLockViolation;
    case ENOSPC:
    case EDQUOT: return kDiskFull;
    default: return during == During::kRead ? kReadFault : kAccessDenied;
  }
}

namespace {

// "path not found" when the directory part of the name does not exist.
Error MissingCode(const std::string& name) {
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
Error OpenFile(const std::string& name, int flags, int* out) {
  if (IsOtherThanFile(name)) return kAccessDenied;
  int fd;
  do {
    fd = ::open(name.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    int err = errno;
    // A FIFO put in the file's place since the look above.
    if (IsOtherThanFile(name)) return kAccessDenied;
    if (flags & O_CREAT) return ErrorFromErrno(err, During::kCreate);
    return err == ENOENT ? MissingCode(name) : ErrorFromErrno(err);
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

Error WriteAccess(const std::string& name) {
  struct stat st {};
  if (stat(name.c_str(), &st) != 0) return kOk;
  return !S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 ? kAccessDenied : kOk;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

Error File::Open(const std::string& name, OpenMode mode) {
  if (fd_ >= 0) Close();
  // Not in the current directory: the pack's data file as installed, for
  // reading only (host_paths.h).
  if (std::optional<std::string> shipped = ShippedDataFile(name))
    return OpenFile(*shipped, O_RDONLY, &fd_);
  if (mode != kRead && WriteAccess(name) != kOk) return kAccessDenied;
  int flags = mode == kRead ? O_RDONLY : mode == kWrite ? O_WRONLY : O_RDWR;
  Error err = OpenFile(name, flags, &fd_);
  // DOS opens a file on a write-protected disk and fails only at a write;
  // the host refuses the open, which the programs see as a read-only file.
  return err == kWriteProtected ? kAccessDenied : err;
}

Error File::Create(const std::string& name) {
  if (fd_ >= 0) Close();
  if (Error err = WriteAccess(name); err != kOk) return err;
  return OpenFile(name, O_WRONLY | O_CREAT | O_TRUNC, &fd_);
}

Error File::OpenOrCreate(const std::string& name) {
  if (fd_ >= 0) Close();
  if (Error err = WriteAccess(name); err != kOk) return err;
  return OpenFile(name, O_WRONLY | O_CREAT, &fd_);
}

Error File::CreateUnique(std::string* name, int dir) {
  static_assert(kCurrentDirectory == AT_FDCWD);
  if (fd_ >= 0) Close();
  constexpr size_t kSuffix = 6;
  if (name->size() < kSuffix || name->compare(name->size() - kSuffix, kSuffix, "XXXXXX") != 0)
    return kAccessDenied;
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::minstd_rand pick(std::random_device{}());
  std::uniform_int_distribution<size_t> letter(0, sizeof kLetters - 2);
  // A name that is taken (also by a link or anything else) is passed over.
  for (int tries = 0; tries < 100; ++tries) {
    for (size_t i = name->size() - kSuffix; i < name->size(); ++i)
      (*name)[i] = kLetters[letter(pick)];
    int fd =
        ::openat(dir, name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      fd_ = fd;
      return kOk;
    }
    if (errno == EINTR) {
      --tries;
      continue;
    }
    if (errno != EEXIST) return ErrorFromErrno(errno, During::kCreate);
  }
  return kAccessDenied;
}

Error File::Read(void* buf, size_t n, size_t* got) {
  *got = 0;
  if (fd_ < 0) return kInvalidHandle;
  auto* p = static_cast<char*>(buf);
  while (*got < n) {
    ssize_t r = ::read(fd_, p + *got, n - *got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return ErrorFromErrno(errno, During::kRead);
    }
    if (r == 0) break;
    *got += static_cast<size_t>(r);
  }
  return kOk;
}

Error File::Write(const void* buf, size_t n, size_t* written) {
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

Error File::Seek(uint32_t position) {
  if (fd_ < 0) return kInvalidHandle;
  if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) return ErrorFromErrno(errno);
  return kOk;
}

Error File::Size(uint32_t* size) {
  if (fd_ < 0) return kInvalidHandle;
  struct stat st {};
  if (fstat(fd_, &st) != 0) return ErrorFromErrno(errno);
  *size = static_cast<uint32_t>(st.st_size);
  return kOk;
}

Error File::SetSize(uint32_t size) {
  if (fd_ < 0) return kInvalidHandle;
  int r;
  do r = ftruncate(fd_, static_cast<off_t>(size));
  while (r != 0 && errno == EINTR);
  return r == 0 ? kOk : ErrorFromErrno(errno);
}

Error File::Commit() {
  if (fd_ < 0) return kInvalidHandle;
  int r;
  do r = fsync(fd_);
  while (r != 0 && errno == EINTR);
  return r == 0 ? kOk : ErrorFromErrno(errno);
}

Error File::Close() {
  if (fd_ < 0) return kInvalidHandle;
  int r = ::close(fd_);
  fd_ = -1;
  // Linux lets the handle go also when a signal interrupts the close;
  // closing it again could close another file.
  return r == 0 || errno == EINTR ? kOk : ErrorFromErrno(errno);
}

void CheckStep(Error error, uint16_t segment, uint16_t offset) {
  if (error != kOk) RunError(Number(error), segment, offset);
}

void ReadExact(File& file, void* buf, size_t n, uint16_t place) {
  size_t got = 0;
  CheckStep(file.Read(buf, n, &got), 0, place);
  if (got < n) RunError(kDiskReadError, 0, place);
}

}  // namespace pc::dos
