// Runs ZENTHAPP pieces as a program (headless) in a fresh temporary
// current directory, and looks at the files they leave.
#pragma once
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "headless_fixture.h"
#include "platform/exit_chain.h"
#include "tests/support/scratch.h"

namespace zenth::testing {

class InTempDir : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    scratch_ = std::make_unique<pc::test::ScratchDir>("zenth-forms");
    dir_ = scratch_->str();
    home_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(home_);
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) umount2(it->c_str(), MNT_DETACH);
    scratch_.reset();
  }

  // Runs the body as the program does, with these keys, and returns the
  // exit code. QuitSignal events stand for SIGTERM and SIGHUP.
  int Run(const std::vector<pc::HeadlessEvent>& events, const std::function<void()>& body) {
    auto fe = std::make_unique<pc::HeadlessFrontend>();
    fe->script.assign(events.begin(), events.end());
    pc::M().on_quit = [](int) { BreakProgram(); };
    return pc::RunProgram(std::move(fe), body);
  }

  // Mounts a small tmpfs at dir_/name and makes it the current directory;
  // false (the test should skip) where mounting is not allowed.
  bool MountTmpfs(const std::string& name, const std::string& options) {
    std::string at = dir_ + "/" + name;
    mkdir(at.c_str(), 0755);
    if (mount("zenth-test", at.c_str(), "tmpfs", 0, options.c_str()) != 0) return false;
    mounts_.push_back(at);
    std::filesystem::current_path(at);
    return true;
  }

  static std::string Slurp(const std::string& name) { return testing::Slurp(name); }
  static void Put(const std::string& name, const std::string& bytes) { testing::Put(name, bytes); }
  static bool Exists(const std::string& name) {
    struct stat st {};
    return lstat(name.c_str(), &st) == 0;
  }
  // The names in the current directory.
  static std::set<std::string> Names() {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator("."))
      names.insert(e.path().filename().string());
    return names;
  }
  // The screen's rows that contain the text.
  std::vector<int> RowsWith(const std::string& text) const {
    std::vector<int> rows;
    for (int r = 1; r <= pc::kTextRows; ++r)
      if (Row(r).find(text) != std::string::npos) rows.push_back(r);
    return rows;
  }

  std::unique_ptr<pc::test::ScratchDir> scratch_;
  std::string dir_;
  std::filesystem::path home_;
  std::vector<std::string> mounts_;
};

}  // namespace zenth::testing
