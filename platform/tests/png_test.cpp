#include "platform/png.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>

#include "tests/support/scratch_dir.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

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
       "cannot create /nonexistent-dir/x.png.part: No such file or directory"},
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

// A picture too big for the stream's buffer, written to a full device,
// fails inside libpng: refused with libpng's reason, which nothing prints,
// and the part file goes.
TEST(WritePng, AFailedWriteIsRefusedAndLeavesNothing) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const test::ScratchDir scratch{"zpng"};
  const fs::path dir = scratch.path();
  const fs::path part = dir / "x.png.part";
  fs::create_symlink("/dev/full", part);
  std::vector<uint8_t> rgb(64 * 64 * 3);
  uint32_t noise = 1;  // does not compress below the buffer's size
  for (uint8_t& byte : rgb) byte = static_cast<uint8_t>((noise = noise * 1103515245 + 12345) >> 16);
  testing::internal::CaptureStderr();
  HostResult<void> written = WritePng((dir / "x.png").string(), 64, 64, rgb);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(written);
  EXPECT_EQ(written.why(), "Write Error");
  EXPECT_FALSE(fs::exists(dir / "x.png"));
  EXPECT_FALSE(fs::is_symlink(part));
}

}  // namespace
}  // namespace pc
