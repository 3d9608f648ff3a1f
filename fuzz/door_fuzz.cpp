// What a board hands the door, any bytes: as a drop file, and as the
// caller's bytes on a telnet socket and on standard input. A drop file is
// taken only with a handle that makes one safe folder name, read back to
// that handle alone, and fields in their ranges; a refusal is one clause.
// The caller's bytes never grow, and without CR or telnet they pass as they are.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/frontends/door/caller_input.h"
#include "platform/frontends/door/drop_file.h"

namespace {

using pc::door::DropFile;

// The handle a folder name stands for; nothing when it is no such name.
std::optional<std::string> HandleOf(std::string_view name) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string handle;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '%') {
      handle += name[i];
      continue;
    }
    if (i + 2 >= name.size() || hex(name[i + 1]) < 0 || hex(name[i + 2]) < 0) return std::nullopt;
    handle += static_cast<char>(hex(name[i + 1]) * 16 + hex(name[i + 2]));
    i += 2;
  }
  return handle;
}

void CheckDropFile(std::string_view text) {
  pc::HostResult<DropFile> r = pc::door::ParseDropFile(text);
  if (!r) {
    FUZZ_CHECK(!r.why().empty());
    FUZZ_CHECK(r.why().find('\n') == std::string::npos);
    return;
  }
  const DropFile d = std::move(r).value();
  FUZZ_CHECK(!d.handle.empty() && d.handle.size() <= pc::door::kMaxHandle);
  FUZZ_CHECK(d.handle.front() != ' ' && d.handle.back() != ' ');
  for (char c : d.handle) {
    const auto b = static_cast<unsigned char>(c);
    FUZZ_CHECK(c != '/' && c != '\\' && b >= 0x20 && b != 0x7F);
  }
  FUZZ_CHECK(d.seconds_left >= 0 && d.seconds_left <= 7 * 24 * 3600);
  FUZZ_CHECK(d.node >= 0 && d.node <= 65535);
  FUZZ_CHECK(d.link == pc::door::Link::kStdio || d.socket >= 0);

  const std::string name = pc::door::CallerFolderName(d.handle);
  FUZZ_CHECK(!name.empty() && name.size() <= 255);
  FUZZ_CHECK(name.front() != '.' && name.back() != '.');
  FUZZ_CHECK(name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                    "0123456789._-%") == std::string::npos);
  FUZZ_CHECK(HandleOf(name) == d.handle);
}

void CheckCallerBytes(std::string_view bytes) {
  std::string telnet, plain;
  pc::door::CallerInput on_socket(true), on_stdin(false);
  on_socket.Feed(bytes, telnet);
  on_stdin.Feed(bytes, plain);
  FUZZ_CHECK(telnet.size() <= bytes.size() && plain.size() <= bytes.size());
  if (bytes.find('\r') == std::string_view::npos) {
    FUZZ_CHECK(plain == bytes);
    if (bytes.find('\xff') == std::string_view::npos) FUZZ_CHECK(telnet == bytes);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckDropFile(bytes);
  CheckCallerBytes(bytes);
  return 0;
}
