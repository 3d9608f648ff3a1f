#include "platform/png.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>

namespace pc {
namespace {

namespace fs = std::filesystem;

TEST(WritePng, RoundTripsThroughLibpng) {
  const int w = 5, h = 3;
  std::vector<uint8_t> rgb(w * h * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 17);
  const std::string path = (fs::temp_directory_path() / "zpng_roundtrip.png").string();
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
  fs::remove(path);
}

TEST(WritePng, RefusesBadInputAndUnwritablePlaces) {
  std::vector<uint8_t> rgb(12);
  EXPECT_FALSE(WritePng("/nonexistent-dir/x.png", 2, 2, rgb));
  EXPECT_FALSE(
      WritePng((fs::temp_directory_path() / "zpng_bad.png").string(), 3, 2, rgb));  // size mismatch
  EXPECT_FALSE(WritePng((fs::temp_directory_path() / "zpng_bad.png").string(), 0, 0, {}));
  EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "zpng_bad.png"));
}

}  // namespace
}  // namespace pc
