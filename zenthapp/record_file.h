// The application file (ARTIST.APP, COURIER.APP): one line of quoted,
// comma-separated answers, and the messages that end the program when the
// file cannot be written.
//
// The file is a staged file of the platform (platform/staged_file.h):
// created, or opened for writing, when a form starts, so that an access
// problem shows before the questions; replaced as a whole by the new record
// when the channel is closed. A run that ends early, or a write that fails,
// leaves an earlier record exactly as it was.
//
// Errors: nothing here answers a failure. The staged file's DOS code and
// step become a FileFault and an address, and FileError prints the line
// and ends the program (exit code 0), as ZENTHAPP does for every file error.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/staged_file.h"

namespace zenth {

// The answers in record order, each 0-255 bytes of code page 437.
using ApplicationRecord = std::span<const std::string>;

// Every field between double quotes, unescaped, joined by commas, then CR LF.
std::string FormatRecord(ApplicationRecord answers);

// Opens the record file on the channel (the forms use 1), in the records
// folder (the current directory unless one is set). A missing file is
// created empty at once; an existing one is not changed until the record is
// complete. A failure prints its message and ends the program.
void OpenRecordFile(std::string_view name, int channel);

// The name the last complete record of this run was written under: the
// form's file name in the records folder (platform/host_paths.h); "" when
// none was written.
const std::string& SavedRecordPath();

// Hands the record line to the channel; CloseChannel writes it out.
void WriteRecord(int channel, ApplicationRecord answers);

// Why the file could not be written, one message each.
enum class FileFault {
  kAccess,      // "Path/File access error"
  kPermission,  // "Permission denied"
  kTooMany,     // "Too many files"
  kDiskFull,    // "Disk full"
  kNotReady,    // "Disk not ready"
  kMedia,       // "Disk-media error"
  kDeviceIo,    // "Device I/O error"
};

std::string_view FaultMessage(FileFault fault);
// The fault for a DOS error code from the given step of the file's use.
FileFault FaultFromDos(pc::dos::Error error, pc::dos::StagedFile::Step step);

// The error line: CR LF, the message, " in module ZENTH    at address
// SSSS:OOOO", CR LF, written to the console like DOS direct console output.
std::string ErrorLine(FileFault fault, uint16_t offset);

// Prints the error line, closes all files and ends the program (code 0),
// marked as ending on an error (a window keeps the line up, as after a
// run-time error).
[[noreturn]] void FileError(FileFault fault, uint16_t offset);

}  // namespace zenth
