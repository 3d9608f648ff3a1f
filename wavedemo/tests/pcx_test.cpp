/*
 * Tests the run decoder and the file loader by letting them write into a page that the test owns.
 * The target is global: g_video names the active page, while g_pcx keeps the output offset and a
 * pending run count between calls, so tests that call the decoder directly set both first. Loader
 * tests write a file to a scratch directory, load it, and check things such as the answer, pixels,
 * palette and free heap. Loads that end in a runtime error run inside a headless program, which
 * turns the error into an exit code. The last part compares whole pictures with a second, plain
 * decoder.
 */
#include "wavedemo/pcx.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/heap.h"
#include "tests/support/scratch_dir.h"
#include "wavedemo/gen/pcx_writer.h"
#include "wavedemo/tests/pcx_reference.h"
#include "wavedemo/tests/support.h"
#include "wavedemo/video.h"

namespace wave {
namespace {

using Bytes = std::vector<uint8_t>;

// A page with guard bytes on both sides, made the active page.
struct GuardedPage {
  static constexpr int kGuard = 64;
  // The parentheses pick the vector's count-and-value constructor; braces would ask for a list of
  // two bytes. The block is 64 + 64000 + 64 bytes.
  std::vector<uint8_t> mem = std::vector<uint8_t>(pc::kPageBytes + 2 * kGuard, 0xEE);
  GuardedPage() {
    g_video.ActiveSegment = mem.data() + kGuard;
    g_video.ActiveOffset = 0;
    // The fill differs from the guards' 0xEE, so tests can tell pixels that were not written from
    // pixels that were.
    std::fill(page(), page() + pc::kPageBytes, 0x11);
  }
  uint8_t* page() { return mem.data() + kGuard; }
  Bytes contents() { return Bytes(page(), page() + pc::kPageBytes); }
  bool guards_intact() const {
    for (int i = 0; i < kGuard; ++i)
      if (mem[i] != 0xEE || mem[kGuard + pc::kPageBytes + i] != 0xEE) return false;
    return true;
  }
};

// A file: header with the version byte, the data, then marker and palette.
Bytes PcxFile(uint8_t version, const Bytes& data, uint8_t marker = 12,
              uint8_t palette_byte = 0x80) {
  // Sized once and filled in place (GCC 12 warns falsely on insert here).
  Bytes f(128 + data.size(), 0);
  f[0] = 10;
  f[1] = version;
  std::copy(data.begin(), data.end(), f.begin() + 128);
  f.push_back(marker);
  // The three channels get palette_byte, +1 and +2. With the default these are 0x80, 0x81 and
  // 0x82, which all become 32 when the loader drops the low two bits.
  for (int j = 0; j < pc::kPaletteBytes; ++j)
    f.push_back(static_cast<uint8_t>(palette_byte + j % 3));
  return f;
}

// Decodes one block from a clean state and returns just what was written: the page is cut at the
// final output offset, so a wrong length shows up as well as a wrong pixel. The size is passed as
// 16 bits, so data must stay below 65536 bytes.
Bytes Decode(const Bytes& data) {
  GuardedPage page;
  g_pcx.PcxOutOffset = 0;
  g_pcx.PcxRunCount = 0;
  DecodePcxBlock(data.data(), static_cast<uint16_t>(data.size()));
  EXPECT_TRUE(page.guards_intact());
  Bytes out = page.contents();
  out.resize(g_pcx.PcxOutOffset);
  return out;
}

// A byte of 0xC0 or more is a count in its low six bits, and the byte after it is a plain pixel
// whatever its value. Thus C3 00 BF C2 C0 gives three zeros, BF as a literal, then two pixels of
// C0.
TEST(PcxDecode, CodesAsTheFormatHasThem) {
  struct Case {
    Bytes in;
    Bytes out;
  } cases[] = {
      {{0xC1, 0xC5}, {0xC5}},
      {{0x05}, {0x05}},
      {{0xC0, 0x07}, {0x07}},  // a count of 0 writes nothing; the next byte is a code
      {{0xC3, 0x00, 0xBF, 0xC2, 0xC0}, {0, 0, 0, 0xBF, 0xC0, 0xC0}},
      {{0xC0, 0xC2, 0x09}, {9, 9}},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xC1, 0xFF, 11}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xFF, 11}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.in), c.out);
  // 0xFF holds the largest count, 0xFF & 63 = 63.
  Bytes full_run = Decode({0xFF, 0x00});
  EXPECT_EQ(full_run, Bytes(63, 0));
}

// The first block ends on the count 0xC4, so 4 waits in PcxRunCount with one pixel written. The
// next block's 0x33 must be taken as the run's pixel and fill offsets 1 to 4; 0x02 then lands at 5
// and the offset ends at 6.
TEST(PcxDecode, PendingCountCarriesOverToTheNextBlock) {
  GuardedPage page;
  g_pcx.PcxOutOffset = 0;
  g_pcx.PcxRunCount = 0;
  const uint8_t first[] = {0x01, 0xC4};
  const uint8_t second[] = {0x33, 0x02};
  DecodePcxBlock(first, 2);
  EXPECT_EQ(g_pcx.PcxRunCount, 4);
  EXPECT_EQ(g_pcx.PcxOutOffset, 1);
  DecodePcxBlock(second, 2);
  EXPECT_EQ(g_pcx.PcxRunCount, 0);
  EXPECT_EQ(page.contents()[0], 1);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(page.contents()[i], 0x33);
  EXPECT_EQ(page.contents()[5], 2);
  EXPECT_EQ(g_pcx.PcxOutOffset, 6);
}

TEST(PcxDecode, DataBeyondThePageIsDropped) {
  // The data is 2250 bytes long but describes 69350 pixels. Run 1015 starts at pixel 63945, so its
  // first 55 pixels fit and its last 8 must be dropped.
  Bytes data;
  for (int i = 0; i < 1100; ++i) data.insert(data.end(), {0xFF, static_cast<uint8_t>(i % 7)});
  data.insert(data.end(), 50, 0x42);  // 69300 run pixels, then 50 single ones
  GuardedPage page;
  g_pcx.PcxOutOffset = 0;
  g_pcx.PcxRunCount = 0;
  DecodePcxBlock(data.data(), static_cast<uint16_t>(data.size()));
  EXPECT_TRUE(page.guards_intact());
  EXPECT_EQ(g_pcx.PcxOutOffset, pc::kPageBytes);
  // Pixel 63999 belongs to run 1015, whose value is 1015 % 7 = 0. That differs from the page's
  // 0x11 fill, so the last byte was really written.
  EXPECT_EQ(page.contents()[63999], (63999 / 63) % 7);
}

// Random and truncated streams: whatever comes in, nothing outside the page is touched.
TEST(PcxDecode, NeverWritesOutsideThePage) {
  // The fixed seed repeats the same streams on each run, so a failing round can be reproduced.
  std::mt19937 rng(1234);
  for (int round = 0; round < 300; ++round) {
    size_t n = rng() % 40000;
    Bytes data(n);
    // Odd rounds make about three quarters of the bytes counts, which gives long runs; even rounds
    // use plain random bytes.
    bool runs = round % 2;
    for (auto& b : data)
      b = static_cast<uint8_t>(runs ? (rng() % 4 ? 0xC0 | (rng() & 63) : rng()) : rng());
    GuardedPage page;
    // One round in three starts ten bytes before the end of the page, where a single run is enough
    // to cross it.
    g_pcx.PcxOutOffset = static_cast<uint16_t>(round % 3 == 0 ? 63990 : rng() % pc::kPageBytes);
    // Starting with a leftover count makes the first byte of the stream a run's pixel in most
    // rounds.
    g_pcx.PcxRunCount = static_cast<uint8_t>(rng() % 64);
    for (size_t at = 0; at < n; at += 32767)
      DecodePcxBlock(data.data() + at, static_cast<uint16_t>(std::min<size_t>(32767, n - at)));
    ASSERT_TRUE(page.guards_intact()) << round;
    ASSERT_LE(g_pcx.PcxOutOffset, pc::kPageBytes);
  }
}

class PcxLoad : public testing::Test {
 protected:
  // InitVideo replaces the whole of g_video, including the active page that page_ set when it was
  // constructed, so the page has to be set again after it. The palette of 7s shows later whether a
  // load touched it.
  void SetUp() override {
    dir_.Enter();
    InitVideo();
    g_video.ActiveSegment = page_.page();
    g_video.Palette.fill(7);
  }
  pc::test::ScratchDir dir_{"wavedemo"};
  GuardedPage page_;
};

TEST_F(PcxLoad, StandardFileFillsThePageAndPalette) {
  Bytes pixels(pc::kPageBytes), rgb(pc::kPaletteBytes);
  // Column xor row passes through values of 0xC0 and up, which a file can hold only behind a count
  // byte.
  for (int i = 0; i < pc::kPageBytes; ++i) pixels[i] = static_cast<uint8_t>((i % 320) ^ (i / 320));
  // The loader turns 8-bit channels into the DAC's 6 bits by dropping the low two: 255 gives 63, 4
  // gives 1, 3 gives 0, 128 gives 32.
  const uint8_t palette_bytes[] = {255, 4, 3, 0, 128, 252};
  for (int j = 0; j < pc::kPaletteBytes; ++j) rgb[j] = palette_bytes[j % 6];
  test::WriteFile("pic.pcx", gen::EncodePcx(pixels.data(), rgb.data()));
  const size_t free_before = pc::HeapFree();
  EXPECT_EQ(LoadPcx("pic.pcx"), kPcxLoaded);
  EXPECT_EQ(page_.contents(), pixels);
  const uint8_t want[] = {63, 1, 0, 0, 32, 63};
  for (int j = 0; j < pc::kPaletteBytes; ++j) ASSERT_EQ(g_video.Palette[j], want[j % 6]) << j;
  EXPECT_EQ(pc::HeapFree(), free_before);  // the read buffer went back
  EXPECT_EQ(g_pcx.PcxReadBuffer, nullptr);
}

TEST_F(PcxLoad, TheDemoPictureLoads) {
  test::WriteFile("quazmor.pcx", test::ReadFile(QUAZMOR_PCX));
  EXPECT_EQ(LoadPcx("quazmor.pcx"), kPcxLoaded);
  // The offset stops at the page size however much data follows, so this shows that the picture
  // fills the page.
  EXPECT_EQ(g_pcx.PcxOutOffset, pc::kPageBytes);
  EXPECT_TRUE(page_.guards_intact());
}

// A run whose count byte ends the first 32767-byte block and whose data byte starts the next.
TEST_F(PcxLoad, RunAcrossTheBlockBoundary) {
  const size_t boundary = 32767;
  // With 32766 single pixels in front, 0xC9 is byte 32767 of the data and its pixel 0x5A opens the
  // next block. The run is 0xC9 & 63 = 9 pixels long.
  Bytes data(boundary - 1, 0x21);
  data.push_back(0xC9);
  data.push_back(0x5A);
  data.insert(data.end(), 100, 0x22);
  test::WriteFile("split.pcx", PcxFile(5, data));
  ASSERT_EQ(LoadPcx("split.pcx"), kPcxLoaded);
  Bytes want(boundary - 1, 0x21);
  want.insert(want.end(), 9, 0x5A);
  want.insert(want.end(), 100, 0x22);
  Bytes got = page_.contents();
  got.resize(want.size());
  EXPECT_EQ(got, want);
  // This also shows that the marker and palette behind the data were not decoded as pixels.
  EXPECT_EQ(page_.contents()[want.size()], 0x11);  // the rest keeps its contents
}

TEST_F(PcxLoad, BadFilesAnswerTheirCodes) {
  // Decodes to five pixels of 0x30 and one of 0x31, so the seventh byte of a written page must
  // still be 0x11.
  Bytes data = {0xC5, 0x30, 0x31};
  struct Case {
    const char* what;
    Bytes file;
    uint16_t result;
    // Separate from the result because the two can differ: a file without the marker draws its
    // pixels before it is refused, while an empty picture loads and draws nothing. The smallest
    // file that loads has 128 + 1 + 768 = 897 bytes, so 896 is one too few.
    bool page_written;
  } cases[] = {
      {"version 4", PcxFile(4, data), kPcxNotUsable, false},
      {"version 0", PcxFile(0, data), kPcxNotUsable, false},
      {"no marker", PcxFile(5, data, 0x0B), kPcxNotUsable, true},
      {"version 6", PcxFile(6, data), kPcxLoaded, true},
      {"exactly header and palette", PcxFile(5, {}), kPcxLoaded, false},
      {"too short for a palette", Bytes{10, 5, 0xC5, 0x30, 0x31, 12, 1, 2, 3}, kPcxNotUsable,
       false},
      {"896 bytes", Bytes(896, 5), kPcxNotUsable, false},
  };
  for (const Case& c : cases) {
    // Constructing the page also makes it the active one, so each case draws on fresh 0x11 bytes
    // instead of the fixture's page.
    GuardedPage page;
    g_video.Palette.fill(7);
    test::WriteFile("bad.pcx", c.file);
    const size_t free_before = pc::HeapFree();
    EXPECT_EQ(LoadPcx("bad.pcx"), c.result) << c.what;
    EXPECT_EQ(pc::HeapFree(), free_before) << c.what;
    EXPECT_TRUE(page.guards_intact()) << c.what;
    Bytes got = page.contents();
    if (c.page_written) {
      EXPECT_EQ(Bytes(got.begin(), got.begin() + 7),
                (Bytes{0x30, 0x30, 0x30, 0x30, 0x30, 0x31, 0x11}))
          << c.what;
    } else {
      EXPECT_EQ(got, Bytes(pc::kPageBytes, 0x11)) << c.what;
    }
    if (c.result == kPcxLoaded) {
      // 0x80 >> 2 is 32, which cannot be mistaken for the 7 filled in above.
      EXPECT_EQ(g_video.Palette[0], 0x80 >> 2) << c.what;
    } else {
      // A refused file must leave the palette alone, even when its pixels have already reached the
      // page.
      for (uint8_t v : g_video.Palette) ASSERT_EQ(v, 7) << c.what;
    }
  }
}

TEST_F(PcxLoad, FilesThatCannotBeOpenedForWritingAnswer3) {
  Bytes good = PcxFile(5, {1, 2, 3});
  // The contents are well formed, so the file mode alone is what makes this load fail.
  test::WriteFile("readonly.pcx", good);
  chmod("readonly.pcx", 0444);
  mkdir("quazmor.pcx", 0755);
  mkfifo("fifo.pcx", 0666);  // nothing on its other end: a read would wait for ever
  for (const char* name :
       {"missing.pcx", "readonly.pcx", "quazmor.pcx", "nodir/x.pcx", "fifo.pcx"}) {
    const size_t free_before = pc::HeapFree();
    EXPECT_EQ(LoadPcx(name), kPcxOpenFailed) << name;
    EXPECT_EQ(pc::HeapFree(), free_before) << name;
    EXPECT_EQ(page_.contents(), Bytes(pc::kPageBytes, 0x11)) << name;
    EXPECT_EQ(g_video.Palette[0], 7);
  }
}

TEST_F(PcxLoad, FilesUnderTwoBytesEndWithError100) {
  // Bytes{10} is one byte with the value 10, not ten bytes. The two files are therefore zero and
  // one byte long.
  for (const Bytes& f : {Bytes{}, Bytes{10}}) {
    test::WriteFile("tiny.pcx", f);
    testing::internal::CaptureStderr();
    int code = test::RunHeadless([](pc::HeadlessFrontend&) {}, [] { LoadPcx("tiny.pcx"); });
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 100);
    EXPECT_EQ(err.substr(0, 21), "Runtime error 100 at ") << err;
    // The prefix takes 21 characters, the address as ssss:oooo takes 9, and the full stop and
    // newline make 32.
    EXPECT_EQ(err.size(), 32u) << err;
  }
}

TEST_F(PcxLoad, NoHeapForTheReadBufferEndsWithError203) {
  test::WriteFile("pic.pcx", PcxFile(5, {1}));
  // One byte less than the 32767-byte block the loader reads at a time.
  pc::SetHeapBudget(32766);
  testing::internal::CaptureStderr();
  int code = test::RunHeadless([](pc::HeadlessFrontend&) {}, [] { LoadPcx("pic.pcx"); });
  // The text is not needed, but the call ends the capture; gtest allows one stderr capture at a
  // time.
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 203);
}

// Every prefix of a real file loads without touching anything outside the page.
TEST_F(PcxLoad, TruncatedFilesStayInsideThePage) {
  Bytes pixels(pc::kPageBytes), rgb(pc::kPaletteBytes, 200);
  std::mt19937 rng(99);
  // About two thirds of the pixels are 0xC0 or more and need a count byte, so many cuts fall
  // between a count and its pixel.
  for (auto& p : pixels) p = static_cast<uint8_t>(rng() % 3 ? 0xC0 + rng() % 64 : rng() % 8);
  Bytes full = gen::EncodePcx(pixels.data(), rgb.data());
  // Lengths start at 2 because shorter files end the program with error 100. Random steps of 1 to
  // 9000 bytes take a sample of the prefixes.
  for (size_t len = 2; len < full.size(); len += 1 + rng() % 9000) {
    GuardedPage page;
    test::WriteFile("cut.pcx", Bytes(full.begin(), full.begin() + static_cast<long>(len)));
    uint16_t r = LoadPcx("cut.pcx");
    EXPECT_TRUE(r == kPcxLoaded || r == kPcxNotUsable) << len;
    ASSERT_TRUE(page.guards_intact()) << len;
  }
}

}  // namespace
}  // namespace wave

namespace wave {
namespace {

// Pictures of every kind the fast loop meets: long and short runs, literal
// stretches, counts of 0, runs across blocks, the demo's picture and the
// fuzz seeds. Each must decode as the plain reading decodes it.
std::vector<std::pair<std::string, Bytes>> TestPictures() {
  std::vector<std::pair<std::string, Bytes>> pictures;
  pictures.emplace_back("quazmor.pcx", test::ReadFile(QUAZMOR_PCX));
  // One generator feeds all the made pictures, so adding or moving one changes the random pictures
  // after it.
  std::mt19937 rng(42);
  Bytes pixels(pc::kPageBytes), rgb(pc::kPaletteBytes, 9);
  auto encode = [&](const char* name, auto pixel) {
    for (int i = 0; i < pc::kPageBytes; ++i) pixels[i] = static_cast<uint8_t>(pixel(i));
    pictures.emplace_back(name, gen::EncodePcx(pixels.data(), rgb.data()));
  };
  encode("noise", [&](int) { return rng(); });
  // The pixel value is itself in the count range, so a decoder that took a run's pixel for a count
  // would go wrong at once.
  encode("flat", [](int) { return 0xC7; });
  encode("short runs", [&](int i) { return (i / (1 + rng() % 4)) % 5 * 61; });
  // Bands 17 pixels wide, starting at 0xB0, 0xBD and 0xCA, so single pixels and forced counts meet
  // within a row.
  encode("bands", [](int i) { return (i % 320) / 17 * 13 + 0xB0; });
  encode("high values", [&](int) { return 0xC0 + rng() % 64; });
  // Raw streams no encoder makes: counts of 0 anywhere, runs of any length.
  for (int round = 0; round < 40; ++round) {
    Bytes data(100 + rng() % 70000);
    for (auto& b : data) {
      // One draw serves both choices: the low bits pick the kind of byte and the bits from 8 up
      // give its value.
      const uint32_t r = rng();
      b = static_cast<uint8_t>(round % 3 == 0 ? r
                               : r % 4 == 0   ? 0xC0 + (r >> 8) % 64
                               : r % 4 == 1   ? 0xC0
                                              : r >> 8);
    }
    pictures.emplace_back("raw " + std::to_string(round), PcxFile(5, data));
  }
  for (const auto& entry : std::filesystem::directory_iterator(PCX_CORPUS))
    pictures.emplace_back(entry.path().filename().string(), test::ReadFile(entry.path().string()));
  return pictures;
}

TEST(PcxDecode, EveryPictureAsThePlainReadingHasIt) {
  for (const auto& [name, file] : TestPictures()) {
    // The order matters. A fresh PC resets the units and the heap, InitVideo then replaces
    // g_video, and the page must come last to stay the active one.
    pc::test::FreshPc();
    pc::test::ScratchDir dir{"wavedemo"};
    dir.Enter();
    test::WriteFile("pic.pcx", file);
    InitVideo();
    GuardedPage page;
    // Stays 0xFFFF when a runtime error ends the program inside LoadPcx, which is why the result
    // is compared only for exit code 0.
    uint16_t result = 0xFFFF;
    testing::internal::CaptureStderr();
    const int code =
        test::RunHeadless([](pc::HeadlessFrontend&) {}, [&] { result = LoadPcx("pic.pcx"); });
    testing::internal::GetCapturedStderr();
    const test::PcxExpected want = test::PlainPcx(file.data(), file.size(), 0x11);
    EXPECT_EQ(code, want.exit_code) << name;
    if (code == 0) {
      EXPECT_EQ(result, want.result) << name;
    }
    // Checked for failed loads too: pixels drawn before an error must match the plain decoder's,
    // over the same 0x11 background.
    EXPECT_TRUE(page.contents() == want.page) << name;
    EXPECT_TRUE(page.guards_intact()) << name;
  }
}

}  // namespace
}  // namespace wave
