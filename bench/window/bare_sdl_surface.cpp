// The window benchmark's floor: a bare SDL2 program that shows a 320 x 200
// picture of 256 colours as the pack's window programs do, on the CPU and
// straight into the window's surface, with nothing else: no renderer, no
// damage tracking, nearest pixels (no mixed edges), the picture over the
// whole window.
//
//   bare_sdl_surface WIDTH HEIGHT FPS wave|palette
//
// wave: every frame each row of the picture is rotated by a cosine that
// moves one row a frame (every pixel may change). palette: the pixels stay,
// the 256 colours rotate by one entry a frame. Each output row is computed
// once from its source row through the palette, the others that show the
// same source row are copies (memcpy). FPS 0: one frame, then it waits for
// events (idle); otherwise frames at FPS a second, one sleep each. Follows
// a resize; ends when the window is closed or on SIGTERM.
#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kW = 320, kH = 200;

struct Surface {
  SDL_Surface* s = nullptr;
  std::vector<int> col;  // per output column its source column
};

void Draw(SDL_Window* window, Surface& out, const uint8_t* frame, const uint32_t* lut) {
  SDL_Surface* s = SDL_GetWindowSurface(window);
  if (!s || s->format->BytesPerPixel != 4) return;
  if (s != out.s || static_cast<int>(out.col.size()) != s->w) {
    out.s = s;
    out.col.resize(static_cast<size_t>(s->w));
    for (int x = 0; x < s->w; ++x) out.col[x] = x * kW / s->w;
  }
  if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
  auto* px = static_cast<uint8_t*>(s->pixels);
  const size_t bytes = static_cast<size_t>(s->w) * 4;
  int y = 0;
  for (int sy = 0; sy < kH; ++sy) {
    const int end = (sy + 1) * s->h / kH;  // output rows [y, end) show source row sy
    if (y >= end) continue;
    const uint8_t* in = frame + sy * kW;
    auto* first = reinterpret_cast<uint32_t*>(px + static_cast<size_t>(y) * s->pitch);
    for (int x = 0; x < s->w; ++x) first[x] = lut[in[out.col[x]]];
    for (int r = y + 1; r < end; ++r)
      std::memcpy(px + static_cast<size_t>(r) * s->pitch, first, bytes);
    y = end;
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  SDL_UpdateWindowSurface(window);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  const int w = std::atoi(argv[1]), h = std::atoi(argv[2]), fps = std::atoi(argv[3]);
  const bool wave = std::strcmp(argv[4], "wave") == 0;
  // The surface itself, shared with the X server, not a GL texture behind it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                                        h, SDL_WINDOW_RESIZABLE);
  if (!window || !SDL_GetWindowSurface(window)) return 1;

  // A picture of all 256 colours and a palette of smooth ramps.
  std::vector<uint8_t> picture(kW * kH), frame(kW * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) picture[y * kW + x] = static_cast<uint8_t>((x ^ y) + y / 3);
  uint32_t palette[256], lut[256];
  for (int i = 0; i < 256; ++i)
    palette[i] = static_cast<uint32_t>(i) << 16 | static_cast<uint32_t>(255 - i) << 8 |
                 static_cast<uint32_t>((i * 3) & 255);
  int cosine[kH];
  for (int y = 0; y < kH; ++y) cosine[y] = static_cast<int>(40 * std::cos(y * 2 * M_PI / kH)) + 40;

  Surface out;
  uint32_t n = 0;
  const uint64_t start = SDL_GetTicks64();
  for (;;) {
    if (wave) {
      for (int y = 0; y < kH; ++y) {
        const int shift = cosine[(y + n) % kH];
        std::memcpy(&frame[y * kW], &picture[y * kW + shift], kW - shift);
        std::memcpy(&frame[y * kW + kW - shift], &picture[y * kW], shift);
      }
      std::memcpy(lut, palette, sizeof lut);
    } else {
      frame = picture;
      for (int i = 0; i < 256; ++i) lut[i] = palette[(i + n) & 255];
    }
    Draw(window, out, frame.data(), lut);
    ++n;
    SDL_Event ev;
    if (fps == 0) {
      while (SDL_WaitEvent(&ev)) {
        if (ev.type == SDL_QUIT) return 0;
        if (ev.type == SDL_WINDOWEVENT) Draw(window, out, frame.data(), lut);
      }
      return 0;
    }
    while (SDL_PollEvent(&ev))
      if (ev.type == SDL_QUIT) return 0;
    const uint64_t next = start + static_cast<uint64_t>(n) * 1000 / fps;
    const uint64_t now = SDL_GetTicks64();
    if (next > now) SDL_Delay(static_cast<uint32_t>(next - now));
  }
}
