// A file whose new contents replace the old ones only as a whole: opened
// (and created empty when missing) at once, so that an access problem shows
// early; written to memory; put on the disk by Commit. Until then the file
// keeps what it held, also when the program ends or is killed.
//
// Commit writes the new contents to a temporary file beside the old one
// (".NAME.XXXXXX"), flushes it and renames it over the old file. Where that
// cannot be done (a directory where no file can be made) or must not be (a
// name that is a link, or one of several hard links, so every name sees the
// new contents), the file is rewritten in place after its space has been
// reserved. A lock on the file keeps a second writer away while it is held;
// with the lock, temporary files that a killed writer left are removed.
//
// Errors: Open and Commit answer a Result, the DOS error code
// (platform/dos_file.h) together with the step it came from, so that a
// program can say where its file failed; they never throw.
#pragma once
#include <string>
#include <string_view>

#include "platform/dos_file.h"

namespace pc::dos {

class StagedFile {
 public:
  // The step a failure comes from.
  enum class Step { kOpen, kCreate, kWrite, kFlush, kReplace };
  // kOk, or what went wrong and in which step.
  struct Result {
    Error error = kOk;
    Step step = Step::kOpen;
  };

  StagedFile() = default;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile() { Abandon(); }

  // Opens the name for writing and holds it until Commit or Abandon. An
  // existing file is not changed; a missing one is created empty.
  [[nodiscard]] Result Open(const std::string& name);
  // Adds bytes to the new contents.
  void Write(std::string_view bytes) { pending_.append(bytes); }
  // Replaces the file's contents with what was written, and lets it go.
  // On a failure the file is let go as well; an earlier content stays
  // wherever the failure allows it (always, unless a link is rewritten).
  [[nodiscard]] Result Commit();
  // Lets the file go unchanged.
  void Abandon();

  bool is_open() const { return file_.is_open(); }

 private:
  Result ReplaceByRename(bool* replaced);
  Result WriteInPlace();
  Result Fail(Error error, Step step);
  void DropTemp();

  File file_;
  std::string name_;
  bool in_place_ = false;
  std::string pending_;
  std::string temp_;  // the temporary file while it exists
};

}  // namespace pc::dos
