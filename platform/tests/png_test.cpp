#include "platform/png.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "tests/support/scratch_dir.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

// The names in a folder.
std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool IsPng(const fs::path& p) { return Slurp(p).rfind("\x89PNG\r\n\x1a\n", 0) == 0; }

TEST(WritePng, RoundTripsThroughLibpng) {
  const int w = 5, h = 3;
  std::vector<uint8_t> rgb(w * h * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 17);
  const test::ScratchDir dir{"zpng"};
  const std::string path = dir.PathOf("roundtrip.png");
  ASSERT_TRUE(WritePng(path, w, h, rgb));
  EXPECT_FALSE(fs::exists(path + ".part"));
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&img, path.c_str()));
  img.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> back(PNG_IMAGE_SIZE(img));
  ASSERT_TRUE(png_image_finish_read(&img, nullptr, back.data(), 0, nullptr));
  EXPECT_EQ(img.width, 5u);
  EXPECT_EQ(img.height, 3u);
  EXPECT_EQ(back, rgb);
}

// Refused with why: the place, or the picture that does not match its size.
// Nothing is left behind.
TEST(WritePng, RefusesBadInputAndUnwritablePlaces) {
  const test::ScratchDir dir{"zpng"};
  const std::string bad = dir.PathOf("bad.png");
  std::vector<uint8_t> rgb(12);
  const struct {
    std::string path;
    int width, height;
    std::vector<uint8_t> rgb;
    const char* why;
  } cases[] = {
      {"/nonexistent-dir/x.png", 2, 2, rgb,
       "cannot create a file in /nonexistent-dir: No such file or directory"},
      {bad, 3, 2, rgb, "the picture is not 3 x 2 RGB pixels"},
      {bad, 0, 0, {}, "the picture is not 0 x 0 RGB pixels"},
  };
  for (const auto& c : cases) {
    HostResult<void> written = WritePng(c.path, c.width, c.height, c.rgb);
    EXPECT_FALSE(written) << c.why;
    EXPECT_EQ(written.why(), c.why);
  }
  EXPECT_FALSE(fs::exists(bad));
}

// A picture too big for the stream's buffer, written where the file may not
// grow (a file size limit, as on a full disk), fails inside libpng: refused
// with libpng's reason, which nothing prints, and nothing is left.
TEST(WritePng, AFailedWriteIsRefusedAndLeavesNothing) {
  const test::ScratchDir dir{"zpng"};
  std::vector<uint8_t> rgb(64 * 64 * 3);
  uint32_t noise = 1;  // does not compress below the buffer's size
  for (uint8_t& byte : rgb) byte = static_cast<uint8_t>((noise = noise * 1103515245 + 12345) >> 16);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 1000;
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  testing::internal::CaptureStderr();
  HostResult<void> written = WritePng((dir.path() / "x.png").string(), 64, 64, rgb);
  std::string printed = testing::internal::GetCapturedStderr();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(printed, "");
  EXPECT_FALSE(written);
  EXPECT_EQ(written.why(), "Write Error");
  EXPECT_TRUE(Names(dir.path()).empty());
}

// The file is made under a name of its own: a link planted where the old
// temporary name was is neither followed nor replaced. An earlier picture
// of that name is replaced (the tools write their output so).
TEST(WritePng, NeverWritesThroughALinkBesideIt) {
  const test::ScratchDir dir{"zpng"};
  std::ofstream(dir.path() / "victim.txt") << "precious";
  fs::create_symlink("victim.txt", dir.path() / "x.png.part");
  std::ofstream(dir.path() / "x.png") << "an earlier picture";
  std::vector<uint8_t> rgb(2 * 2 * 3, 0x80);
  ASSERT_TRUE(WritePng((dir.path() / "x.png").string(), 2, 2, rgb));
  EXPECT_EQ(Slurp(dir.path() / "victim.txt"), "precious");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.path() / "x.png")));
  EXPECT_TRUE(IsPng(dir.path() / "x.png"));
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"victim.txt", "x.png.part", "x.png"}));
}

// A screenshot takes the first free number and replaces nothing: not a
// file, a folder, or a link (even one that leads nowhere), and it writes
// through no link.
TEST(WriteNewPng, TakesTheNextFreeNameAndNeverReplacesOrFollows) {
  const test::ScratchDir dir{"zpng"};
  const fs::path& d = dir.path();
  std::ofstream(d / "victim.txt") << "precious";
  fs::create_symlink("victim.txt", d / "zenth0001.png.part");
  fs::create_symlink("missing.txt", d / "zenth0002.png");
  fs::create_directory(d / "zenth0003.png");
  std::ofstream(d / "zenth0004.png") << "taken";
  fs::create_symlink("victim.txt", d / "zenth0006.png");
  std::vector<uint8_t> rgb(3 * 2 * 3, 0x40);
  const std::set<std::string> before = Names(dir.path());

  HostResult<std::string> first = WriteNewPng(d.string(), "zenth", 3, 2, rgb);
  ASSERT_TRUE(first) << first.why();
  HostResult<std::string> second = WriteNewPng(d.string(), "zenth", 3, 2, rgb);
  ASSERT_TRUE(second) << second.why();
  HostResult<std::string> third = WriteNewPng(d.string(), "zenth", 3, 2, rgb);
  ASSERT_TRUE(third) << third.why();
  EXPECT_EQ(std::move(first).value(), "zenth0001.png");
  EXPECT_EQ(std::move(second).value(), "zenth0005.png");
  EXPECT_EQ(std::move(third).value(), "zenth0007.png");

  for (const char* name : {"zenth0001.png", "zenth0005.png", "zenth0007.png"}) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(d / name))) << name;
    EXPECT_TRUE(IsPng(d / name)) << name;
  }
  EXPECT_EQ(Slurp(d / "victim.txt"), "precious");
  EXPECT_EQ(fs::read_symlink(d / "zenth0002.png"), "missing.txt");
  EXPECT_FALSE(fs::exists(d / "missing.txt"));
  EXPECT_EQ(Slurp(d / "zenth0004.png"), "taken");
  std::set<std::string> after = before;
  after.insert({"zenth0001.png", "zenth0005.png", "zenth0007.png"});
  EXPECT_EQ(Names(dir.path()), after);
}

TEST(WriteNewPng, RefusedWhereNoFileCanBeMade) {
  std::vector<uint8_t> rgb(2 * 2 * 3);
  HostResult<std::string> r = WriteNewPng("/nonexistent-dir", "zenth", 2, 2, rgb);
  EXPECT_FALSE(r);
  EXPECT_EQ(r.why(), "cannot create a file in /nonexistent-dir: No such file or directory");
}

}  // namespace
}  // namespace pc
