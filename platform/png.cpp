#include "platform/png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace pc {
namespace {

// libpng reports errors through longjmp, after its error callback has kept
// the text (instead of printing it).
void OnPngError(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  png_longjmp(png, 1);
}

// Empty when written, otherwise why not; the file is closed by the caller.
std::string WritePngStream(FILE* f, int width, int height, const std::vector<uint8_t>& rgb) {
  std::string why;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &why, OnPngError, nullptr);
  if (!png) return "libpng cannot start";
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return "libpng cannot start";
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return why.empty() ? "libpng failed" : why;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(rgb.data() + static_cast<size_t>(y) * width * 3));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return {};
}

}  // namespace

HostResult<void> WritePng(const std::string& path, int width, int height,
                          const std::vector<uint8_t>& rgb) {
  if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * height * 3)
    return Refusal{"the picture is not " + std::to_string(width) + " x " + std::to_string(height) +
                   " RGB pixels"};
  const std::string part = path + ".part";
  FILE* f = std::fopen(part.c_str(), "wb");
  if (!f) return Refusal{"cannot create " + part + ": " + std::strerror(errno)};
  std::string why = WritePngStream(f, width, height, rgb);
  if (std::fclose(f) != 0 && why.empty())
    why = "cannot write " + part + ": " + std::strerror(errno);
  std::error_code ec;
  if (why.empty()) {
    std::filesystem::rename(part, path, ec);
    if (ec) why = "cannot rename " + part + " to " + path + ": " + ec.message();
  }
  if (!why.empty()) {
    std::filesystem::remove(part, ec);
    return Refusal{why};
  }
  return {};
}

}  // namespace pc
