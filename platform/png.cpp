#include "platform/png.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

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

std::string Why(const std::string& what) { return what + ": " + std::strerror(errno); }

// A picture written to a new file of its own in a folder, not yet under
// its name: created exclusively (nothing there is opened, a link neither),
// with the permissions the user's umask gives a new file.
class PartFile {
 public:
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  ~PartFile() {
    if (!name_.empty()) unlinkat(folder_, name_.c_str(), 0);
    if (folder_ >= 0) close(folder_);
  }

  // Empty when the picture is in the file, otherwise why not.
  static std::string Write(const std::string& folder, int width, int height,
                           const std::vector<uint8_t>& rgb, std::unique_ptr<PartFile>* out) {
    std::unique_ptr<PartFile> part(new PartFile);
    part->folder_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (part->folder_ < 0) return Why("cannot create a file in " + folder);
    static std::minstd_rand pick(std::random_device{}());
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<size_t> letter(0, sizeof kLetters - 2);
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 100; ++tries) {
      std::string name = ".zenth-png-XXXXXX.part";
      for (size_t i = 11; i < 17; ++i) name[i] = kLetters[letter(pick)];
      fd = openat(part->folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  0666);
      if (fd >= 0) {
        part->name_ = name;
      } else if (errno != EEXIST && errno != EINTR) {
        return Why("cannot create a file in " + folder);
      }
    }
    if (fd < 0) return "cannot create a file in " + folder + ": no free name";
    const std::string path = folder + "/" + part->name_;
    FILE* f = fdopen(fd, "wb");
    if (!f) {
      std::string why = Why("cannot write " + path);
      close(fd);
      return why;
    }
    std::string why = WritePngStream(f, width, height, rgb);
    if (why.empty() && (std::fflush(f) != 0 || fsync(fd) != 0)) why = Why("cannot write " + path);
    if (std::fclose(f) != 0 && why.empty() && errno != EINTR) why = Why("cannot write " + path);
    if (why.empty()) *out = std::move(part);
    return why;
  }

  int folder() const { return folder_; }
  const std::string& name() const { return name_; }
  // Once it has its real name: nothing to remove any more.
  void Published() { name_.clear(); }

 private:
  PartFile() = default;
  int folder_ = -1;
  std::string name_;
};

std::string FolderOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string BadPicture(int width, int height, const std::vector<uint8_t>& rgb) {
  if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * height * 3)
    return "the picture is not " + std::to_string(width) + " x " + std::to_string(height) +
           " RGB pixels";
  return {};
}

}  // namespace

HostResult<void> WritePng(const std::string& path, int width, int height,
                          const std::vector<uint8_t>& rgb) {
  if (std::string why = BadPicture(width, height, rgb); !why.empty()) return Refusal{why};
  std::unique_ptr<PartFile> part;
  if (std::string why = PartFile::Write(FolderOf(path), width, height, rgb, &part); !why.empty())
    return Refusal{why};
  if (renameat(part->folder(), part->name().c_str(), part->folder(), BaseOf(path).c_str()) != 0)
    return Refusal{Why("cannot rename " + FolderOf(path) + "/" + part->name() + " to " + path)};
  part->Published();
  return {};
}

HostResult<std::string> WriteNewPng(const std::string& folder, const std::string& stem, int width,
                                    int height, const std::vector<uint8_t>& rgb) {
  if (std::string why = BadPicture(width, height, rgb); !why.empty()) return Refusal{why};
  std::unique_ptr<PartFile> part;
  if (std::string why = PartFile::Write(folder, width, height, rgb, &part); !why.empty())
    return Refusal{why};
  for (int n = 1; n <= 9999; ++n) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%04d.png", stem.c_str(), n);
    // A second name for the finished file, given only where there is none
    // yet; then the temporary name goes. Where the file system has no hard
    // links, a rename that replaces nothing.
    if (linkat(part->folder(), part->name().c_str(), part->folder(), name, 0) == 0)
      return std::string(name);
    if (errno == EEXIST) continue;
    if (renameat2(part->folder(), part->name().c_str(), part->folder(), name, RENAME_NOREPLACE) ==
        0) {
      part->Published();
      return std::string(name);
    }
    if (errno != EEXIST) return Refusal{Why("cannot name the picture " + folder + "/" + name)};
  }
  return Refusal{"no free name " + stem + "NNNN.png in " + folder};
}

}  // namespace pc
