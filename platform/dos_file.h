// DOS file services on the host's files. Names are used as given, relative
// to the current directory. A file whose permission bits let nobody write
// counts as read-only (DOS's attribute), whoever runs the program. Only
// regular files (or links to them) open: a directory, a FIFO or a device
// name is access denied, and nothing waits for a peer while it is opened.
//
// Errors: every service answers an Error, kOk or DOS's extended error code
// for what went wrong, and never throws. A host call a signal interrupts is
// made again; it is never an error of its own. The codes are what users see (a
// run-time error's number, the messages a program maps them to), so they
// keep DOS's values. Error is a scoped enum: compare it with kOk, it is not
// a number or a truth value by itself; Number() gives the code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace pc::dos {

enum class Error : uint16_t {
  kOk = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kWriteProtected = 19,
  kNotReady = 21,
  kUnknownMedia = 26,
  kWriteFault = 29,
  kReadFault = 30,
  kGeneralFailure = 31,
  kSharingViolation = 32,
  kLockViolation = 33,
  kDiskFull = 39,
};
using enum Error;

// The code as DOS numbers it.
constexpr int Number(Error error) { return static_cast<int>(error); }

enum OpenMode : int { kRead = 0, kWrite = 1, kReadWrite = 2 };

// The directory handle that stands for the current directory (AT_FDCWD).
inline constexpr int kCurrentDirectory = -100;

class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();
  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // Opens an existing file (function 3Dh). A bare name the current
  // directory lacks may be found in the data folder (host_paths.h).
  [[nodiscard]] Error Open(const std::string& name, OpenMode mode);
  // Creates or truncates a file (function 3Ch).
  [[nodiscard]] Error Create(const std::string& name);
  // Opens a file for writing, or creates it empty when it is missing; an
  // existing file keeps its contents (function 6Ch, open or create).
  [[nodiscard]] Error OpenOrCreate(const std::string& name);
  // Creates a new file under a name of its own: the name's last six
  // characters, "XXXXXX", become letters and digits (function 5Ah). The
  // name is relative to the directory handle dir (the current directory
  // by default); nothing already there is opened, a link included, and the
  // file is for the user alone (mode 0600).
  [[nodiscard]] Error CreateUnique(std::string* name, int dir = kCurrentDirectory);
  // Reads up to n bytes; *got tells how many came (0 at the end).
  [[nodiscard]] Error Read(void* buf, size_t n, size_t* got);
  // Writes n bytes; on a full disk *written < n and the result is kDiskFull.
  [[nodiscard]] Error Write(const void* buf, size_t n, size_t* written);
  [[nodiscard]] Error Seek(uint32_t position);
  [[nodiscard]] Error Size(uint32_t* size);
  // Cuts the file (or extends it with zeros) to size bytes.
  [[nodiscard]] Error SetSize(uint32_t size);
  // Puts what was written on the disk (function 68h, commit file).
  [[nodiscard]] Error Commit();
  // The handle is let go whatever the answer. An interrupted close has
  // let it go as well and is no error.
  Error Close();

 private:
  int fd_ = -1;
};

// Whether an existing name may be written: a directory, or a file with no
// write bits (DOS's read-only attribute), is kAccessDenied; a writable file
// or a name that does not exist is kOk.
[[nodiscard]] Error WriteAccess(const std::string& name);

// What the host call that failed was doing, where that decides the code.
enum class During {
  kAny,
  kCreate,  // making a new name: a missing name means its directory is missing
  kRead,    // a transfer from the file: an I/O error is a read fault
};

// The DOS code for a host errno value: the one table of the platform.
Error ErrorFromErrno(int err, During during = During::kAny);

// A failed step the program does not test itself: the run-time error report
// (exit_chain.h) with the DOS code as its number. kOk goes on.
void CheckStep(Error error, uint16_t segment, uint16_t offset);

// A read of a fixed size: fewer bytes than asked stops the program with
// run-time error kDiskReadError; another failure with its DOS code.
void ReadExact(File& file, void* buf, size_t n, uint16_t place);

}  // namespace pc::dos
