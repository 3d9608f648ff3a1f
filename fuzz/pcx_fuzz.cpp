// wavedemo's PCX loader on any bytes as the picture file. The active page
// is a heap block of exactly one page, so AddressSanitizer sees any write
// past it; the loader's answer, the page and the palette are compared with
// a plain byte-by-byte reading of the same file (PlainPcx).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/frontends/headless.h"
#include "wavedemo/pcx.h"
#include "wavedemo/tests/pcx_reference.h"
#include "wavedemo/tests/support.h"
#include "wavedemo/video.h"

namespace {

constexpr uint8_t kPageFill = 0x5A;
constexpr uint8_t kPaletteFill = 0xAA;  // no 6-bit value: shows what was stored

const std::string& PictureFile() {
  static const std::string path = fuzz::Scratch().PathOf("picture.pcx");
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pc::test::FreshPc();
  wave::InitVideo();
  fuzz::WriteWholeFile(PictureFile(), data, size);

  // A fresh block each time, exactly one page long.
  auto page = std::make_unique<uint8_t[]>(pc::kPageBytes);
  std::memset(page.get(), kPageFill, pc::kPageBytes);
  wave::g_video.ActiveSegment = page.get();
  wave::g_video.ActiveOffset = 0;
  wave::g_video.Palette.fill(kPaletteFill);

  uint16_t result = 0xFFFF;
  auto fe = std::make_unique<pc::HeadlessFrontend>();
  fe->starve_after = 0;  // the loader never waits for input
  int code = pc::RunProgram(std::move(fe), [&] { result = wave::LoadPcx(PictureFile()); });

  const wave::test::PcxExpected want = wave::test::PlainPcx(data, size, kPageFill);
  FUZZ_CHECK(code == want.exit_code);
  FUZZ_CHECK(pc::HeapFree() == pc::kDefaultHeapBytes);
  FUZZ_CHECK(wave::g_pcx.PcxOutOffset <= pc::kPageBytes);
  if (code == 0) {
    FUZZ_CHECK(result == want.result);
    FUZZ_CHECK(wave::g_pcx.PcxReadBuffer == nullptr);
  }
  FUZZ_CHECK(std::equal(want.page.begin(), want.page.end(), page.get()));
  for (int j = 0; j < pc::kPaletteBytes; ++j) {
    uint8_t stored = wave::g_video.Palette[j];
    if (code == 0 && result == wave::kPcxLoaded)
      FUZZ_CHECK(stored == data[size - pc::kPaletteBytes + j] >> 2);
    else
      FUZZ_CHECK(stored == kPaletteFill);
  }

  wave::g_video.ActiveSegment = nullptr;
  // After a run-time error the loader's pointer is stale; nothing reads it
  // before the next load sets it.
  wave::g_pcx.PcxReadBuffer = nullptr;
  return 0;
}
