// PNG files written row by row, so that no picture needs to be whole in
// memory: indexed colour (a palette of up to 256 entries, 1 to 8 bits a
// pixel) or 8-bit RGB, still or animated (APNG: frames that each replace
// a rectangle of the one before, with their own delay).
//
// The file appears complete or not at all: it is written beside the
// target and renamed at Finish.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace art {

struct PngFormat {
  int width = 0, height = 0;
  // Palette entries (r, g, b), 1 to 256 of them; empty for RGB.
  std::vector<uint8_t> palette;
  int bits = 8;    // bits a pixel with a palette: 1, 2, 4 or 8
  int frames = 0;  // 0: a still picture; else the frame count of an APNG
  int plays = 0;   // an APNG's plays (0: for ever)
  int level = 6;   // zlib compression level
};

class PngStream {
 public:
  PngStream() = default;
  PngStream(const PngStream&) = delete;
  PngStream& operator=(const PngStream&) = delete;
  ~PngStream();

  // Opens path (through path + ".part"); false when it cannot be created.
  bool Open(const std::string& path, const PngFormat& format);
  // An APNG's next frame: the rectangle it replaces and how long it shows
  // (delay_num / delay_den seconds). The first frame is the whole picture.
  void BeginFrame(int x, int y, int width, int height, int delay_num, int delay_den);
  // One row of the picture or of the current frame's rectangle: a colour
  // number a pixel (packed here to the bits asked), or 3 bytes a pixel.
  void Row(const uint8_t* pixels);
  void EndFrame();
  // An APNG's frame count when it is known only at the end (the count given
  // to Open is then a first guess, put right by Finish).
  void SetFrames(int frames) { format_.frames = frames; }
  // Ends the file and renames it into place; false (and nothing left
  // behind) when something could not be written.
  bool Finish();

 private:
  void Chunk(const char type[4], const uint8_t* data, size_t size);
  void Flush(bool last);
  void StartData();
  void WriteActl();
  void EndData();

  FILE* file_ = nullptr;
  std::string path_, part_;
  PngFormat format_;
  bool ok_ = true;
  z_stream zs_{};
  bool zs_open_ = false;
  bool first_frame_ = true;
  uint32_t sequence_ = 0;
  long actl_at_ = -1;  // file offset of the acTL chunk
  int frame_width_ = 0;
  std::vector<uint8_t> row_, out_;
};

}  // namespace art
