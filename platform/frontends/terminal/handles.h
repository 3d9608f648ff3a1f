// Owners for a descriptor and a stdio stream: each closes what it holds
// when it goes, so that no path through the front end's set-up leaks one.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <utility>

namespace pc::term {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

class UniqueFile {
 public:
  UniqueFile() = default;
  explicit UniqueFile(FILE* fp) : fp_(fp) {}
  UniqueFile(UniqueFile&& other) noexcept : fp_(std::exchange(other.fp_, nullptr)) {}
  UniqueFile& operator=(UniqueFile&& other) noexcept {
    reset(std::exchange(other.fp_, nullptr));
    return *this;
  }
  UniqueFile(const UniqueFile&) = delete;
  UniqueFile& operator=(const UniqueFile&) = delete;
  ~UniqueFile() { reset(); }

  // A stream on a copy of fd; empty when either step fails (the copy is
  // closed again then).
  static UniqueFile OnCopyOf(int fd, const char* mode) {
    UniqueFd copy(dup(fd));
    if (!copy) return {};
    FILE* fp = fdopen(copy.get(), mode);
    if (fp) copy.release();
    return UniqueFile(fp);
  }

  FILE* get() const { return fp_; }
  explicit operator bool() const { return fp_ != nullptr; }
  void reset(FILE* fp = nullptr) {
    if (fp_) std::fclose(fp_);
    fp_ = fp;
  }

 private:
  FILE* fp_ = nullptr;
};

}  // namespace pc::term
