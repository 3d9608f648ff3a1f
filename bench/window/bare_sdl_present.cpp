// The yardstick of the window benchmark: a bare SDL2 program that does
// nothing but present a frame with SDL's default renderer.
//
//   bare_sdl_present WIDTH HEIGHT FPS
//
// FPS 0: one frame, then it waits for events (idle). Otherwise a frame of
// new pixels (a streaming texture of the window's size) FPS times a second.
// Ends when the window is closed or on SIGTERM.
#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const int w = std::atoi(argv[1]), h = std::atoi(argv[2]), fps = std::atoi(argv[3]);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window =
      SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                                      SDL_TEXTUREACCESS_STREAMING, w, h)
                                  : nullptr;
  if (!texture) return 1;
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  uint32_t frame = 0;
  const uint64_t start = SDL_GetTicks64();
  for (;;) {
    for (size_t i = 0; i < px.size(); i += 61) px[i] = frame * 0x010203u + static_cast<uint32_t>(i);
    SDL_UpdateTexture(texture, nullptr, px.data(), w * 4);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    ++frame;
    SDL_Event ev;
    if (fps == 0) {
      while (SDL_WaitEvent(&ev))
        if (ev.type == SDL_QUIT) return 0;
      return 0;
    }
    while (SDL_PollEvent(&ev))
      if (ev.type == SDL_QUIT) return 0;
    const uint64_t next = start + static_cast<uint64_t>(frame) * 1000 / fps;
    const uint64_t now = SDL_GetTicks64();
    if (next > now) SDL_Delay(static_cast<uint32_t>(next - now));
  }
}
