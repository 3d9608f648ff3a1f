#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/exit_chain.h"

namespace pc::dos {

int ErrorFromErrno(int err) {
  switch (err) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return kAccessDenied;
    case EMFILE:
    case ENFILE: return kTooManyFiles;
    case EBADF: return kInvalidHandle;
    case ENOSPC:
    case EDQUOT: return kDiskFull;
    case ETXTBSY:
    case EBUSY: return kSharingViolation;
    default: return kAccessDenied;
  }
}

namespace {

// "path not found" when the directory part of the name does not exist.
int MissingCode(const std::string& name) {
  auto slash = name.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return kFileNotFound;
  struct stat st{};
  if (stat(name.substr(0, slash).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kPathNotFound;
  return kFileNotFound;
}

}  // namespace

int WriteAccess(const std::string& name) {
  struct stat st{};
  if (stat(name.c_str(), &st) != 0) return kOk;
  return S_ISDIR(st.st_mode) || (st.st_mode & 0222) == 0 ? kAccessDenied : kOk;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

int File::Open(const std::string& name, OpenMode mode) {
  if (fd_ >= 0) Close();
  struct stat st{};
  if (stat(name.c_str(), &st) != 0) {
    return errno == ENOENT ? MissingCode(name) : ErrorFromErrno(errno);
  }
  if (S_ISDIR(st.st_mode)) return kAccessDenied;
  if (mode != kRead && WriteAccess(name) != kOk) return kAccessDenied;
  int flags = mode == kRead ? O_RDONLY : mode == kWrite ? O_WRONLY : O_RDWR;
  int fd = ::open(name.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? MissingCode(name) : ErrorFromErrno(errno);
  fd_ = fd;
  return kOk;
}

int File::Create(const std::string& name) {
  if (fd_ >= 0) Close();
  if (int err = WriteAccess(name)) return err;
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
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
  struct stat st{};
  if (fstat(fd_, &st) != 0) return ErrorFromErrno(errno);
  *size = static_cast<uint32_t>(st.st_size);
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
