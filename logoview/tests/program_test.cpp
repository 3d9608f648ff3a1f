// logoview run as a whole on the headless front end, in a temporary
// directory holding the zenth.v under test.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "logoview/logo_viewer.h"
#include "platform/exit_chain.h"
#include "platform/frontends/headless.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "tests/support/fresh_pc.h"
#include "tests/support/scratch_dir.h"

namespace logo {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

void WriteFile(const std::string& name, const Bytes& b) {
  std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

// A whole zenth.v: the palette block, then the page of pixels.
constexpr size_t kLogoBytes = pc::kPaletteBytes + pc::kPageBytes;

// A logo whose palette colours all differ and whose pixels are never 0,
// so that a palette not loaded or a picture partly copied shows.
Bytes TestLogo(size_t size = kLogoBytes) {
  Bytes b(size);
  for (size_t n = 0; n < size; ++n) {
    if (n < pc::kPaletteBytes)
      b[n] = static_cast<uint8_t>((n * 7 + n / 3) % 64);
    else
      b[n] = static_cast<uint8_t>(1 + (n * 13 + n / 320) % 255);
  }
  return b;
}

// What the screen showed at one present while in mode 13h.
struct Shot {
  std::array<uint8_t, pc::kPageBytes> vram;
  pc::PaletteBlock dac;
};

struct Result {
  int code = -1;
  std::string err;
  std::vector<Shot> shots;
};

class LogoProgram : public testing::Test {
 protected:
  void SetUp() override { dir_.Enter(); }

  static Result Run(std::deque<pc::HeadlessEvent> script) {
    Result r;
    auto fe = std::make_unique<pc::HeadlessFrontend>();
    fe->script = std::move(script);
    fe->starve_after = 1000;  // a loop that should have ended fails fast
    fe->on_present = [&r] {
      const pc::Machine& m = pc::M();
      if (m.vga.mode == pc::kModeGfx) r.shots.push_back({m.vga.vram, m.vga.dac.rgb()});
    };
    testing::internal::CaptureStderr();
    r.code = pc::RunProgram(std::move(fe), [] { RunLogoViewer(); });
    r.err = testing::internal::GetCapturedStderr();
    return r;
  }

  pc::test::ScratchDir dir_{"logoview"};
};

bool SamePixels(const Shot& s, const Bytes& logo) {
  return std::equal(s.vram.begin(), s.vram.end(), logo.begin() + pc::kPaletteBytes);
}
bool SamePalette(const Shot& s, const Bytes& logo) {
  return std::equal(s.dac.begin(), s.dac.end(), logo.begin());
}
bool AllBlack(const Shot& s) {
  return std::all_of(s.vram.begin(), s.vram.end(), [](uint8_t v) { return v == 0; });
}

TEST_F(LogoProgram, ShowsTheLogoFlowsAndEndsWithTheCredit) {
  Bytes logo = TestLogo();
  WriteFile(kLogoFile, logo);
  // A blinking yellow on blue under the cursor at start: the credit takes
  // that colour without the blink.
  pc::M().text.At(1, 1).attr = 0x9E;
  Result r = Run({pc::BiosKey{'a', 0x1E}, pc::BiosKey{'b', 0x30}});

  EXPECT_EQ(r.code, 0);
  ASSERT_GE(r.shots.size(), 3u);
  // Black after the mode switch, then the whole picture at once through its
  // palette, never a part of it.
  EXPECT_TRUE(AllBlack(r.shots[0]));
  EXPECT_TRUE(SamePixels(r.shots[1], logo));
  EXPECT_TRUE(SamePalette(r.shots[1], logo));
  for (const Shot& s : r.shots) EXPECT_TRUE(AllBlack(s) || SamePixels(s, logo));
  // The flow changes colours only.
  const Shot& last = r.shots.back();
  EXPECT_TRUE(SamePixels(last, logo));
  EXPECT_FALSE(SamePalette(last, logo));

  const pc::Machine& m = pc::M();
  EXPECT_EQ(m.vga.mode, pc::kModeText);
  std::string credit = kCreditLine;
  EXPECT_EQ(m.text.RowText(1).substr(0, credit.size()), credit);
  for (size_t c = 1; c <= credit.size(); ++c) EXPECT_EQ(m.text.At(1, int(c)).attr, 0x1E) << c;
  EXPECT_EQ(m.text.cursor.row, 2);
  EXPECT_EQ(m.text.cursor.col, 1);
  // The key that ended the flow was only looked at.
  ASSERT_EQ(m.keys.size(), 1u);
  EXPECT_EQ(m.keys.front().ch, 'b');
  EXPECT_EQ(r.err, "");
}

TEST_F(LogoProgram, LongerFileShowsItsFirstPart) {
  Bytes logo = TestLogo();
  Bytes longer = logo;
  longer.resize(logo.size() + 5000, 0x3F);
  WriteFile(kLogoFile, logo);
  Result exact = Run({pc::BiosKey{'a', 0}, pc::BiosKey{'b', 0}});
  pc::test::FreshPc();
  WriteFile(kLogoFile, longer);
  Result more = Run({pc::BiosKey{'a', 0}, pc::BiosKey{'b', 0}});
  EXPECT_EQ(more.code, 0);
  ASSERT_EQ(more.shots.size(), exact.shots.size());
  for (size_t n = 0; n < more.shots.size(); ++n) {
    EXPECT_EQ(more.shots[n].vram, exact.shots[n].vram) << n;
    EXPECT_EQ(more.shots[n].dac, exact.shots[n].dac) << n;
  }
  EXPECT_TRUE(SamePixels(more.shots[1], logo));
}

TEST_F(LogoProgram, ExtendedFirstKeyEndsAfterOneStep) {
  WriteFile(kLogoFile, TestLogo());
  // Nothing follows F1 in the script: only its waiting second half can end
  // the loop (otherwise the headless front end starves).
  Result r = Run({pc::BiosKey{0, 0x3B}});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(pc::M().vga.mode, pc::kModeText);
  EXPECT_EQ(pc::M().text.RowText(1).substr(0, 8), "logoview");
}

struct BreakCase {
  const char* name;
  std::deque<pc::HeadlessEvent> script;
  bool in_loop;
};

void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }

class LogoBreak : public LogoProgram, public testing::WithParamInterface<BreakCase> {};

TEST_P(LogoBreak, EndsWithCaretCAndCode255) {
  Bytes logo = TestLogo();
  WriteFile(kLogoFile, logo);
  Result r = Run(GetParam().script);
  const pc::Machine& m = pc::M();
  EXPECT_EQ(r.code, 255);
  EXPECT_TRUE(m.keys.empty());
  if (GetParam().in_loop) {
    EXPECT_EQ(m.vga.mode, pc::kModeText);
    EXPECT_EQ(m.text.RowText(1).substr(0, std::string(kCreditLine).size()), kCreditLine);
    EXPECT_EQ(m.text.RowText(2).substr(0, 3), "^C ");
    EXPECT_EQ(m.text.cursor.row, 3);
  } else {
    EXPECT_EQ(m.vga.mode, pc::kModeGfx);
    EXPECT_EQ(m.gfx_transcript, "^C\r\n");
    // "^C" in the top left corner of the picture, the rest untouched.
    Shot now{m.vga.vram, m.vga.dac.rgb()};
    EXPECT_FALSE(SamePixels(now, logo));
    EXPECT_TRUE(std::equal(now.vram.begin() + 8 * pc::kGfxWidth, now.vram.end(),
                           logo.begin() + pc::kPaletteBytes + 8 * pc::kGfxWidth));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, LogoBreak,
    testing::Values(BreakCase{"break_first", {pc::kCtrlBreak}, false},
                    BreakCase{"ctrl_c_first", {pc::kCtrlC}, false},
                    BreakCase{"break_in_loop", {pc::BiosKey{'a', 0}, pc::kCtrlBreak}, true},
                    BreakCase{"ctrl_c_in_loop", {pc::BiosKey{'a', 0}, pc::kCtrlC}, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(LogoProgram, ClosingTheWindowEndsNormally) {
  WriteFile(kLogoFile, TestLogo());
  for (auto script : {std::deque<pc::HeadlessEvent>{pc::QuitSignal{15}},
                      std::deque<pc::HeadlessEvent>{pc::BiosKey{'a', 0}, pc::QuitSignal{15}}}) {
    pc::test::FreshPc();
    Result r = Run(script);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(pc::M().vga.mode, pc::kModeText);
    EXPECT_EQ(pc::M().text.RowText(1).substr(0, 8), "logoview");
  }
}

// Bad files: each ends with the run-time error line on the graphics screen
// and on standard error, and its number as the exit code.
struct BadCase {
  const char* name;
  int code;
  void (*make)();  // prepares the directory
  bool palette_loaded;
};

void Missing() {}
void PathMissing() {
  // A name that leads through a plain file: its directory part is no directory.
  std::ofstream("plain") << "x";
  fs::create_symlink("plain/zenth.v", kLogoFile);
}
void ReadOnly() {
  WriteFile(kLogoFile, TestLogo());
  chmod(kLogoFile, 0444);
}
void Directory() { fs::create_directory(kLogoFile); }
// A FIFO with nothing on its other end: once an endless wait for data.
void Fifo() { mkfifo(kLogoFile, 0666); }
template <size_t N>
void Short() {
  WriteFile(kLogoFile, TestLogo(N));
}

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class LogoBadFile : public LogoProgram, public testing::WithParamInterface<BadCase> {};

TEST_P(LogoBadFile, EndsWithTheRuntimeError) {
  const BadCase& c = GetParam();
  c.make();
  pc::SetVideoMode(pc::kModeGfx);
  auto bios_palette = pc::M().vga.dac.rgb();
  pc::test::FreshPc();
  Bytes logo = TestLogo();

  Result r = Run({pc::BiosKey{'a', 0}, pc::BiosKey{'b', 0}});
  EXPECT_EQ(r.code, c.code);
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "Runtime error %03d at ", c.code);
  EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
  EXPECT_EQ(r.err.size(), std::string(prefix).size() + 11) << r.err;  // SSSS:OOOO.\n
  EXPECT_EQ(r.err.back(), '\n');

  const pc::Machine& m = pc::M();
  EXPECT_EQ(m.vga.mode, pc::kModeGfx);  // the report stays on the graphics screen
  auto text_row = m.vga.vram.begin();
  EXPECT_TRUE(
      std::any_of(text_row, text_row + 8 * pc::kGfxWidth, [](uint8_t v) { return v != 0; }));
  EXPECT_TRUE(std::all_of(text_row + 8 * pc::kGfxWidth, m.vga.vram.end(), [](uint8_t v) {
    return v == 0;
  })) << "no pixel of the picture may show";
  if (c.palette_loaded)
    EXPECT_TRUE(std::equal(m.vga.dac.rgb().begin(), m.vga.dac.rgb().end(), logo.begin()));
  else
    EXPECT_EQ(m.vga.dac.rgb(), bios_palette);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LogoBadFile,
    testing::Values(BadCase{"missing", 2, Missing, false},
                    BadCase{"path_missing", 3, PathMissing, false},
                    BadCase{"read_only", 5, ReadOnly, false},
                    BadCase{"directory", 5, Directory, false}, BadCase{"fifo", 5, Fifo, false},
                    BadCase{"empty", 100, Short<0>, false},
                    BadCase{"palette_short", 100, Short<pc::kPaletteBytes - 1>, false},
                    BadCase{"palette_only", 100, Short<pc::kPaletteBytes>, true},
                    BadCase{"picture_short", 100, Short<kLogoBytes - 1>, true}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace logo
