// The one way the tests and fuzz targets get a directory of their own.
#pragma once
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace pc::test {

// A fresh directory <prefix>-XXXXXX under TMPDIR (or /tmp), removed with
// everything in it when the holder goes, also the folders a test made
// unreadable or unwritable.
class ScratchDir {
 public:
  explicit ScratchDir(std::string_view prefix) {
    const char* base = std::getenv("TMPDIR");
    std::string name = std::string(base && *base ? base : "/tmp") + "/";
    name.append(prefix).append("-XXXXXX");
    if (mkdtemp(name.data()) == nullptr)
      throw std::system_error(errno, std::generic_category(), "mkdtemp " + name);
    path_ = name;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!home_.empty()) std::filesystem::current_path(home_, ec);
    MakeRemovable(path_);
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // Makes it the current directory until the holder goes; the one that was
  // current before is current again then.
  void Enter() {
    if (home_.empty()) home_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  // The path of a name inside it.
  std::string PathOf(std::string_view name) const { return (path_ / name).string(); }

 private:
  // Every folder readable, writable and searchable by its owner, so that
  // its entries can go. Files need nothing (their folder decides), and
  // links are not followed out of the directory.
  static void MakeRemovable(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_directory(ec) && !it->is_symlink(ec)) MakeRemovable(it->path());
  }

  std::filesystem::path path_;
  std::filesystem::path home_;
};

}  // namespace pc::test
