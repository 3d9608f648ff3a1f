// Preloaded into the programs the window benchmark runs (LD_PRELOAD): counts
// the frames a program presents through SDL and notes when the first one was
// on the display. ZENTH_BENCH_PRESENTS names a 16-byte file that holds two
// 64-bit numbers: the CLOCK_MONOTONIC time in ns at which the first present
// returned, and the number of presents so far. (The window sends its small
// changes, such as a cursor's blink, through Xlib itself; they are not
// counted. In motion every frame goes through SDL.)
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

static volatile uint64_t* g_log;

static void Note() {
  if (!g_log) {
    const char* path = getenv("ZENTH_BENCH_PRESENTS");
    if (!path) return;
    int fd = open(path, O_RDWR | O_CREAT, 0600);
    if (fd < 0) return;
    if (ftruncate(fd, 16) == 0) {
      void* p = mmap(NULL, 16, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      if (p != MAP_FAILED) g_log = static_cast<volatile uint64_t*>(p);
    }
    close(fd);
    if (!g_log) return;
  }
  if (g_log[0] == 0) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    g_log[0] = static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
  }
  g_log[1] = g_log[1] + 1;
}

// SDL's own function: the next definition after this library, or, in a
// program that loaded SDL later with a module of its own (RTLD_LOCAL, as
// ZENTHAPP's window), the one in the SDL library already loaded.
template <typename F>
F Real(const char* name) {
  if (void* f = dlsym(RTLD_NEXT, name)) return reinterpret_cast<F>(f);
  void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOLOAD | RTLD_NOW);
  return reinterpret_cast<F>(sdl ? dlsym(sdl, name) : nullptr);
}

void SDL_RenderPresent(SDL_Renderer* renderer) {
  static auto real = Real<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
  real(renderer);
  Note();
}

int SDL_UpdateWindowSurface(SDL_Window* window) {
  static auto real = Real<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
  const int r = real(window);
  Note();
  return r;
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int n) {
  static auto real =
      Real<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
  const int r = real(window, rects, n);
  Note();
  return r;
}
