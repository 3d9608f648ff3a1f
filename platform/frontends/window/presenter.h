// Puts the emulated screen's picture into the window: 4:3 in the middle,
// black bars around it, scaled with SharpScaler. Two ways to get it there:
//
//   surface  the scaler writes straight into SDL's window surface and only
//            the rectangles that changed go to the display (no renderer,
//            no GL driver loaded); the default.
//   gpu      SDL's accelerated renderer: the scaled picture is a texture,
//            stretched further by the GPU beyond kMaxFrameWidth. Chosen
//            only where there is a GPU to use.
//
// ZENTH_PRESENT=surface or ZENTH_PRESENT=gpu in the environment forces one.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/frontends/window/scaler.h"

namespace pc {

enum class PresentPath { kSurface, kGpu };

// The path ZENTH_PRESENT asks for, else the GPU only where the display has
// one to offer: a render node (/dev/dri/renderD*) and, on X11, a server with
// DRI3 or DRI2. Nothing is created to find out (no GL context).
PresentPath ChoosePresentPath(SDL_Window* window);

class Presenter {
 public:
  using Rect = SharpScaler::Rect;
  // Widest picture scaled on the CPU on the gpu path; the GPU stretches beyond.
  static constexpr int kMaxFrameWidth = 2048;

  // On the gpu path a renderer is made; when that fails the surface path
  // is taken (path() tells which). Throws std::runtime_error when the window
  // has no surface either.
  Presenter(SDL_Window* window, PresentPath path);
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // The emulated screen at its native size: w x h xrgb pixels, or colour
  // numbers through a palette of 256 xrgb colours.
  struct Picture {
    int w = 0, h = 0;
    const uint32_t* xrgb = nullptr;
    const uint8_t* index = nullptr;
    const uint32_t* palette = nullptr;
  };

  // changed: the picture's rectangles that differ from what was shown last;
  // all: the whole picture anew (a new palette, a new mode). The black bars
  // are drawn only when the window's surface is new, the native size
  // changed, or after Forget. flash tints the picture (the visible bell).
  void Show(const Picture& picture, const std::vector<Rect>& changed, bool all, bool flash);
  // The window lost what it showed (an expose): the next Show draws it
  // whole, bars and all.
  void Forget() { forgotten_ = true; }

  // The picture's height in whole multiples of the native height (4:3
  // kept, black around it), where the window is tall enough for one.
  void SetIntegerRows(bool on) { integer_rows_ = on; }

  PresentPath path() const { return path_; }
  // Window pixels sent to the display by the last Show (for tests).
  int64_t last_area() const { return last_area_; }

 private:
  // The 4:3 rectangle of a picture src_h rows high in an out_w x out_h window.
  Rect PictureRect(int out_w, int out_h, int src_h) const;
  void ShowOnSurface(const Picture& picture, std::vector<Rect> changed, bool all, bool bars,
                     bool flash);
  void ShowOnGpu(const Picture& picture, std::vector<Rect> changed, bool all, bool flash);
  // The rectangle of the picture redone for the changed one, into out.
  Rect Scale(const Picture& picture, const Rect& changed, uint32_t* out, int out_pitch);

  SDL_Window* window_;
  PresentPath path_;
  bool integer_rows_ = false;
  SharpScaler scaler_;
  int src_w_ = 0, src_h_ = 0;  // the native size the scaler was set for
  bool forgotten_ = true;
  // surface path: the surface last drawn into (SDL makes a new one after a resize)
  void* surface_pixels_ = nullptr;
  int surface_w_ = 0, surface_h_ = 0;
  // gpu path
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frame_ = nullptr;
  int frame_w_ = 0, frame_h_ = 0;
  // The scaled picture where it cannot be written in place: the gpu path's
  // texture rows, or a surface whose pixels are not 32-bit xrgb (the usual
  // surface is written directly).
  std::vector<uint32_t> frame_px_;
  std::vector<SDL_Rect> rects_;
  int64_t last_area_ = 0;
  // On X11, small changes (a cursor blink, a few cells) go to the display
  // as one image request of their own, with nothing to wait for: SDL's own
  // update waits for the server's answer after every put (a second wake).
  // Set only where the surface's pixels are the window's visual as they are.
  void SetUpSocketPut();
  // The surface's rectangles to the window that way; false where it cannot.
  bool PutOverSocket(const SDL_Surface* s);
  void DropSocketImage();
  void* x_display_ = nullptr;  // Xlib's Display
  unsigned long x_window_ = 0;
  void* x_gc_ = nullptr;
  void* x_visual_ = nullptr;
  int x_depth_ = 0;
  void* x_image_ = nullptr;  // an XImage over the surface's pixels, for the surface below
  const void* x_image_pixels_ = nullptr;
  int x_image_w_ = 0, x_image_h_ = 0;
};

}  // namespace pc
