#include "zenthapp/record_file.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "platform/dos_file.h"
#include "platform/host_paths.h"
#include "platform/machine.h"
#include "zenthapp/console.h"

namespace zenth {
namespace {

using Step = pc::dos::StagedFile::Step;

// The code segment the error line names, and one fixed offset for each
// statement that can fail, so the line reads the same every time.
constexpr uint16_t kSegment = 0x1F3A;

uint16_t AddressOf(Step step) {
  switch (step) {
    case Step::kOpen: return 0x0042;
    case Step::kCreate: return 0x0057;
    case Step::kWrite: return 0x0113;
    case Step::kFlush: return 0x0129;
    case Step::kReplace: return 0x0146;
  }
  return 0x0042;
}

[[noreturn]] void StepFailed(pc::dos::StagedFile::Result failure) {
  FileError(FaultFromDos(failure.error, failure.step), AddressOf(failure.step));
}

std::string g_saved_record;

// The open record file on its channel: the record goes to the disk at close,
// and a run cut short leaves the file as it was.
class RecordChannel : public Channel {
 public:
  explicit RecordChannel(std::string path) : path_(std::move(path)) {}
  pc::dos::StagedFile& file() { return file_; }
  const std::string& path() const { return path_; }
  void Write(std::string_view bytes) override { file_.Write(bytes); }
  void Close() override {
    if (auto r = file_.Commit(); r.error != pc::dos::kOk) StepFailed(r);
    g_saved_record = path_;
  }
  void Abandon() override { file_.Abandon(); }

 private:
  pc::dos::StagedFile file_;
  std::string path_;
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

void OpenRecordFile(std::string_view name, int channel) {
  auto record = std::make_unique<RecordChannel>(
      pc::SavePath(pc::GetSaveFolders().records, std::string(name)));
  if (auto r = record->file().Open(record->path()); r.error != pc::dos::kOk) StepFailed(r);
  AttachChannel(channel, std::move(record));
}

const std::string& SavedRecordPath() { return g_saved_record; }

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

FileFault FaultFromDos(pc::dos::Error error, Step step) {
  const bool writing = step != Step::kOpen && step != Step::kCreate;
  switch (error) {
    // Denied: a read-only file, a directory or other non-file of that name,
    // or a directory the user may not create the file in.
    case pc::dos::kAccessDenied: return FileFault::kAccess;
    // Held by another program, or a write-protected disk.
    case pc::dos::kSharingViolation:
    case pc::dos::kLockViolation:
    case pc::dos::kWriteProtected: return FileFault::kPermission;
    case pc::dos::kTooManyFiles: return FileFault::kTooMany;
    // On open there is no room for a new directory entry; on a write the
    // disk has filled up.
    case pc::dos::kDiskFull: return writing ? FileFault::kDiskFull : FileFault::kTooMany;
    case pc::dos::kNotReady: return FileFault::kNotReady;
    case pc::dos::kUnknownMedia: return FileFault::kMedia;
    case pc::dos::kWriteFault:
    case pc::dos::kReadFault:
    case pc::dos::kGeneralFailure: return FileFault::kDeviceIo;
    default: return writing ? FileFault::kAccess : FileFault::kTooMany;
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
  // As after a run-time error, a window with nobody to read its standard
  // error keeps the line up until a key.
  pc::M().run_error = true;
  BreakProgram();
}

}  // namespace zenth
