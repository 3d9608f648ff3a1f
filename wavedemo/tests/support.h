// Helpers of the wavedemo tests: a scratch directory, files written into
// it, and a whole program run on the headless front end.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/exit_chain.h"
#include "platform/frontends/headless.h"
#include "platform/heap.h"
#include "platform/machine.h"

namespace wave::test {

// A fresh directory that is the current directory for the test's lifetime.
class ScratchDir {
 public:
  ScratchDir() {
    char name[] = "/tmp/wavedemoXXXXXX";
    if (mkdtemp(name) == nullptr)
      throw std::system_error(errno, std::generic_category(), std::string("mkdtemp ") + name);
    path_ = name;
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ScratchDir() {
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::filesystem::path old_;
};

inline void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh machine and heap, with the exit chain empty.
inline void FreshMachine(size_t heap = pc::kDefaultHeapBytes) {
  pc::ResetMachine();
  pc::M().frontend = nullptr;
  pc::ExitRoutine = nullptr;
  pc::SetHeapBudget(heap);
}

// Runs body on a headless front end prepared by setup; returns the exit code.
inline int RunHeadless(const std::function<void(pc::HeadlessFrontend&)>& setup,
                       const std::function<void()>& body) {
  auto fe = std::make_unique<pc::HeadlessFrontend>();
  setup(*fe);
  return pc::RunProgram(std::move(fe), body);
}

}  // namespace wave::test
