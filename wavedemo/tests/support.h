// Helpers of the wavedemo tests: the units' state on every fresh PC, whole
// files written and read, and a whole program run on the headless front end.
#pragma once
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/exit_chain.h"
#include "platform/frontends/headless.h"
#include "platform/machine.h"
#include "tests/support/fresh_pc.h"
#include "wavedemo/demo.h"
#include "wavedemo/keyboard.h"
#include "wavedemo/pcx.h"
#include "wavedemo/registry.h"
#include "wavedemo/video.h"
#include "wavedemo/wave.h"

namespace wave::test {

// The units as the program finds them when it starts: a fresh PC also
// drops their heap blocks, which these would otherwise still point at.
inline void ResetUnits() {
  ObjectRegistry = RegistryState{};
  g_video = VideoState{};
  g_pcx = PcxState{};
  g_keys = KeyboardState{};
  g_demo = DemoState{};
}
inline const pc::test::AlsoFresh kFreshUnits{ResetUnits};

inline void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs body on a headless front end prepared by setup; returns the exit code.
inline int RunHeadless(const std::function<void(pc::HeadlessFrontend&)>& setup,
                       const std::function<void()>& body) {
  auto fe = std::make_unique<pc::HeadlessFrontend>();
  setup(*fe);
  return pc::RunProgram(std::move(fe), body);
}

}  // namespace wave::test
