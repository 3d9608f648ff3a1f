// logoview on any bytes as "zenth.v": the whole program on the headless
// front end, one key to start the colour flow and one to end it. A file
// that holds palette and picture is shown exactly as stored and the program
// ends with the credit line; a shorter one ends with run-time error 100.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "logoview/logo_viewer.h"
#include "platform/frontends/headless.h"
#include "platform/vga.h"

namespace {

constexpr size_t kWholeFile = pc::kPaletteBytes + pc::kPageBytes;

// Returns to the directory it was made in, however the run ends.
class InDirectory {
 public:
  explicit InDirectory(const std::string& dir) {
    if (getcwd(old_, sizeof old_) == nullptr || chdir(dir.c_str()) != 0) std::abort();
  }
  ~InDirectory() {
    if (chdir(old_) != 0) std::abort();
  }

 private:
  char old_[PATH_MAX];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pc::test::FreshPc();
  fuzz::WriteWholeFile(fuzz::Scratch().PathOf(logo::kLogoFile), data, size);

  bool shown = false;  // a present in mode 13h with exactly the file's picture and palette
  auto fe = std::make_unique<pc::HeadlessFrontend>();
  fe->script = {pc::BiosKey{'a', 0x1E}, pc::BiosKey{'b', 0x30}};
  fe->starve_after = 1000;  // a loop that should have ended is reported as a hang
  fe->on_present = [&] {
    const pc::Vga& v = pc::M().vga;
    if (shown || v.mode != pc::kModeGfx || size < kWholeFile) return;
    const uint8_t* picture = data + pc::kPaletteBytes;
    if (!std::equal(v.vram.begin(), v.vram.end(), picture)) return;
    for (int j = 0; j < pc::kPaletteBytes; ++j)
      if (v.dac.rgb()[j] != (data[j] & 63)) return;
    shown = true;
  };

  int code;
  {
    InDirectory in(fuzz::Scratch().str());
    code = pc::RunProgram(std::move(fe), [] { logo::RunLogoViewer(); });
  }

  const pc::Machine& m = pc::M();
  if (size < kWholeFile) {
    FUZZ_CHECK(code == 100);
  } else {
    FUZZ_CHECK(code == 0);
    FUZZ_CHECK(shown);
    FUZZ_CHECK(m.vga.mode == pc::kModeText);
    const std::string credit = logo::kCreditLine;
    FUZZ_CHECK(m.text.RowText(1).compare(0, credit.size(), credit) == 0);
  }
  FUZZ_CHECK(pc::HeapFree() == pc::kDefaultHeapBytes);
  pc::M().on_quit = nullptr;
  return 0;
}
