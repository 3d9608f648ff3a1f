// What the tests that run ZENTHAPP share: a scratch directory of their own
// (scratch_dir.h), reading and writing whole files, and a record line as the
// program writes it.
#pragma once
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace zenth::testing {

// The whole file; empty when it cannot be read.
inline std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void Put(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A record line: every answer in double quotes, comma-separated, CR LF.
inline std::string RecordLine(const std::vector<std::string>& fields) {
  std::string s;
  for (size_t i = 0; i < fields.size(); ++i) s += (i ? ",\"" : "\"") + fields[i] + "\"";
  return s + "\r\n";
}

}  // namespace zenth::testing
