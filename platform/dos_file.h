// DOS file services on the host's files. Names are used as given, relative
// to the current directory. Errors are DOS's extended error codes:
//    2 file not found          3 path not found        4 too many open files
//    5 access denied           6 invalid handle       19 disk write-protected
//   21 drive not ready        26 unknown media type   29 write fault
//   30 read fault             31 general failure      32 sharing violation
//   33 lock violation         39 disk full
// A file whose permission bits let nobody write counts as read-only (DOS's
// attribute), whoever runs the program. Only regular files (or links to
// them) open: a directory, a FIFO or a device name is access denied, and
// nothing waits for a peer while it is opened.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace pc::dos {

enum Error : int {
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

enum OpenMode : int { kRead = 0, kWrite = 1, kReadWrite = 2 };

class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();
  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // Opens an existing file (function 3Dh).
  int Open(const std::string& name, OpenMode mode);
  // Creates or truncates a file (function 3Ch).
  int Create(const std::string& name);
  // Opens a file for writing, or creates it empty when it is missing; an
  // existing file keeps its contents (function 6Ch, open or create).
  int OpenOrCreate(const std::string& name);
  // Creates a new file under a name of its own: the name's last six
  // characters, "XXXXXX", become letters and digits (function 5Ah).
  int CreateUnique(std::string* name);
  // Reads up to n bytes; *got tells how many came (0 at the end).
  int Read(void* buf, size_t n, size_t* got);
  // Writes n bytes; on a full disk *written < n and the result is kDiskFull.
  int Write(const void* buf, size_t n, size_t* written);
  int Seek(uint32_t position);
  int Size(uint32_t* size);
  // Cuts the file (or extends it with zeros) to size bytes.
  int SetSize(uint32_t size);
  // Puts what was written on the disk (function 68h, commit file).
  int Commit();
  int Close();

 private:
  int fd_ = -1;
};

// Whether an existing name may be written: a directory, or a file with no
// write bits (DOS's read-only attribute), is kAccessDenied; a writable file
// or a name that does not exist is kOk.
int WriteAccess(const std::string& name);

// The DOS code for a host errno value: the one table of the platform.
int ErrorFromErrno(int err);

// A read of a fixed size: fewer bytes than asked stops the program with
// run-time error 100; another failure with its DOS code.
void ReadExact(File& file, void* buf, size_t n, uint16_t place);

}  // namespace pc::dos
