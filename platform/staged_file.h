// A file whose new contents replace the old ones only as a whole: opened
// (and created empty when missing) at once, so that an access problem shows
// early; written to memory; put on the disk by Commit. Until then the file
// keeps what it held, also when the program ends or is killed.
//
// Commit writes the new contents to a temporary file beside the file
// (".NAME.zenth-staged-XXXXXX": the mark is the pack's own), flushes it
// and renames it over the file. A name that is a symbolic link stays one:
// the file it leads to is replaced so, beside that file. A name that is one
// of several hard links gets a file of its own; the other names keep the
// earlier contents. Only where no file can be made beside it (a folder the
// user may not write, a disk without free inodes) is the file rewritten in
// place: its space is reserved first, and a failed step puts the earlier
// contents back and cuts the file to its earlier length. A lock on the
// file keeps a second writer away while it is held; with the lock, the
// temporary files of this file that a killed writer left (the user's
// regular files with the mark, nothing else) are removed.
//
// Before the file is replaced, Commit checks that the name still leads to
// the file it opened (the same file, still named): a folder removed or a
// file put in its place while the contents were being made fails the
// commit instead of writing them where nobody would find them.
//
// Errors: Open and Commit answer a Result, the DOS error code
// (platform/dos_file.h) together with the step it came from, so that a
// program can say where its file failed; they never throw.
#pragma once
#include <sys/types.h>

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
  // On a failure the file is let go as well, holding its earlier contents.
  [[nodiscard]] Result Commit();
  // Lets the file go unchanged.
  void Abandon();

  bool is_open() const { return file_.is_open(); }

 private:
  Result ReplaceByRename(bool* in_place);
  Result WriteInPlace();
  // kOk while name_ and the name in its folder still lead to the open file.
  Error StillNamed() const;
  Result Fail(Error error, Step step);
  void DropTemp();

  File file_;
  std::string name_;  // as the program gave it
  int folder_ = -1;   // the folder of the file the name leads to
  std::string base_;  // that file's name in it
  dev_t device_ = 0;  // and the file itself
  ino_t inode_ = 0;
  std::string pending_;
  std::string temp_;  // the temporary file's name in folder_ while it exists
};

}  // namespace pc::dos
