/*
 * Draws the emulated picture into an SDL window along the path ChoosePresentPath picks and the
 * constructor confirms. Show settles how much has to be redrawn, then hands over to ShowOnSurface
 * or ShowOnGpu. Both fit the picture with PictureRect, configure the scaler for that size, and
 * rescale rectangle by rectangle through Scale. The surface path then sends small updates as X
 * image requests where PutOverSocket can, and larger ones through SDL. The gpu path uploads the
 * rectangles to a texture and presents the whole window each time.
 */
#include "platform/frontends/window/presenter.h"

#include <cstring>
#include <filesystem>
#include <stdexcept>

#if ZENTH_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace pc {
namespace {

bool HasRenderNode() {
  std::error_code ec;
  // With the error_code overload a missing /dev/dri gives an empty range, so the answer is false
  // rather than an exception.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
  return false;
}

// Without DRI the X server draws in its own memory: a GL renderer would be
// Mesa drawing on the CPU (llvmpipe) and then copying to the server anyway.
bool XServerHasDri(SDL_Window* window) {
#if ZENTH_HAVE_X11
  SDL_SysWMinfo info;
  // SDL reads this version to know the layout of info, so it must be filled in before
  // SDL_GetWindowWMInfo.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  int opcode, event, error;
  Display* d = info.info.x11.display;
  return XQueryExtension(d, "DRI3", &opcode, &event, &error) ||
         XQueryExtension(d, "DRI2", &opcode, &event, &error);
#else
  (void)window;
  return true;
#endif
}

// The picture under the visible bell's white veil (96 of 255).
inline uint32_t Tint(uint32_t c) {
  // Red and blue are worked on together, green apart, so each product has room to grow. The
  // weights 159 + 96 make 255, so a channel's sum is at most 255 * 255 = 65025 and never carries
  // into its neighbour. A channel of 0 becomes 24480 >> 8 = 95, and 255 becomes 254.
  const uint32_t rb = c & 0xFF00FF, g = c & 0x00FF00;
  const uint32_t trb = ((rb * 159 + 0xFF00FF * 96) >> 8) & 0xFF00FF;
  const uint32_t tg = ((g * 159 + 0x00FF00 * 96) >> 8) & 0x00FF00;
  return trb | tg;
}

// Tints in place with pitch in pixels, so a rectangle must be freshly scaled before each call or
// the veil builds up.
void TintRect(uint32_t* px, int pitch, const SharpScaler::Rect& r) {
  for (int y = r.y; y < r.y + r.h; ++y) {
    uint32_t* row = px + static_cast<ptrdiff_t>(y) * pitch;
    for (int x = r.x; x < r.x + r.w; ++x) row[x] = Tint(row[x]);
  }
}

bool IsXrgb32(const SDL_PixelFormat* f) {
  return f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0x00FF00 &&
         f->Bmask == 0x0000FF;
}

// Most window pixels an update sends as its own image request (see
// Presenter::PutOverSocket); bigger ones go through SDL's shared memory.
constexpr int64_t kSocketPutArea = 32768;

}  // namespace

PresentPath ChoosePresentPath(SDL_Window* window) {
  const char* forced = SDL_getenv("ZENTH_PRESENT");
  // Any other value of the variable falls through to detection.
  if (forced && SDL_strcasecmp(forced, "gpu") == 0) return PresentPath::kGpu;
  if (forced && SDL_strcasecmp(forced, "surface") == 0) return PresentPath::kSurface;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || !HasRenderNode()) return PresentPath::kSurface;
  if (std::strcmp(driver, "x11") == 0)
    return XServerHasDri(window) ? PresentPath::kGpu : PresentPath::kSurface;
  // On these drivers the render node found above is enough; there is no X server to ask.
  if (std::strcmp(driver, "wayland") == 0 || SDL_strcasecmp(driver, "kmsdrm") == 0)
    return PresentPath::kGpu;
  return PresentPath::kSurface;
}

Presenter::Presenter(SDL_Window* window, PresentPath path) : window_(window), path_(path) {
  if (path_ == PresentPath::kGpu) {
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer_) {
      std::fprintf(stderr, "no accelerated renderer (%s); drawing without one\n", SDL_GetError());
      path_ = PresentPath::kSurface;
    }
  }
  // Tested afresh rather than as an else, so a failed renderer lands here too. Throwing leaks
  // nothing although the destructor won't run: renderer_ is null on this path and no X objects
  // exist yet.
  if (path_ == PresentPath::kSurface && !SDL_GetWindowSurface(window_))
    throw std::runtime_error(SDL_GetError());
  if (path_ == PresentPath::kSurface) SetUpSocketPut();
}

Presenter::~Presenter() {
  // The image and GC belong to SDL's X display, so the Presenter must go before the window and
  // SDL's video do. The texture goes before its renderer, which would otherwise free it first.
  DropSocketImage();
#if ZENTH_HAVE_X11
  if (x_gc_) XFreeGC(static_cast<Display*>(x_display_), static_cast<GC>(x_gc_));
#endif
  if (frame_) SDL_DestroyTexture(frame_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
}

Presenter::Rect Presenter::PictureRect(int out_w, int out_h, int src_h) const {
  Rect dst{0, 0, out_w, out_h};
  // Compares out_w / out_h with 4 / 3 without fractions. A 1920 x 1080 window is wider, so the
  // picture is 1440 x 1080 at x 240; an 800 x 800 one gives 800 x 600 at y 100.
  if (out_w * 3 > out_h * 4) {
    dst.w = out_h * 4 / 3;
    dst.x = (out_w - dst.w) / 2;
  } else {
    dst.h = out_w * 3 / 4;
    dst.y = (out_h - dst.h) / 2;
  }
  // For 400 source rows in 1920 x 1080 the height drops to 1080 / 400 * 400 = 800, the width to
  // 1066, and the picture sits at 427, 140. Height only shrinks here, so the result still fits the
  // window.
  if (integer_rows_ && src_h > 0 && dst.h >= src_h) {
    dst.h = dst.h / src_h * src_h;
    dst.w = dst.h * 4 / 3;
    dst.x = (out_w - dst.w) / 2;
    dst.y = (out_h - dst.h) / 2;
  }
  return dst;
}

void Presenter::Show(const Picture& picture, const std::vector<Rect>& changed, bool all,
                     bool flash) {
  // Forget sets only bars: on the surface path the surface still holds the old pixels, and bars
  // makes the whole of it go out again. The gpu path has no such partial case, so there bars
  // counts as all.
  bool bars = forgotten_;
  forgotten_ = false;
  if (picture.w != src_w_ || picture.h != src_h_) all = bars = true;
  src_w_ = picture.w, src_h_ = picture.h;
  if (path_ == PresentPath::kSurface) {
    ShowOnSurface(picture, changed, all, bars, flash);
  } else {
    ShowOnGpu(picture, changed, all || bars, flash);
  }
}

// The result is in output pixels relative to out, and may be empty. Colour numbers win if a
// picture carries both kinds of pixels.
Presenter::Rect Presenter::Scale(const Picture& picture, const Rect& changed, uint32_t* out,
                                 int out_pitch) {
  if (picture.index)
    return scaler_.ScaleRect(picture.index, picture.palette, picture.w, changed, out, out_pitch);
  return scaler_.ScaleRect(picture.xrgb, picture.w, changed, out, out_pitch);
}

void Presenter::ShowOnSurface(const Picture& picture, std::vector<Rect> changed, bool all,
                              bool bars, bool flash) {
  last_area_ = 0;
  // A resize makes SDL free the surface; the one asked for now is current.
  SDL_Surface* s = SDL_GetWindowSurface(window_);
  if (!s) return;
  // A different surface holds nothing drawn earlier, so both picture and bars are due.
  if (s->pixels != surface_pixels_ || s->w != surface_w_ || s->h != surface_h_) all = bars = true;
  surface_pixels_ = s->pixels, surface_w_ = s->w, surface_h_ = s->h;
  const Rect dst = PictureRect(s->w, s->h, picture.h);
  if (dst.empty()) return;
  scaler_.Configure(picture.w, picture.h, dst.w, dst.h);
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;
  if (bars) {
    // Black where the picture does not reach: above and below, or left and right.
    const Uint32 black = SDL_MapRGB(s->format, 0, 0, 0);
    // The side strips span only the picture's height, so no strip overlaps another. With integer
    // rows all four can have area.
    const SDL_Rect sides[] = {{0, 0, s->w, dst.y},
                              {0, dst.y + dst.h, s->w, s->h - dst.y - dst.h},
                              {0, dst.y, dst.x, dst.h},
                              {dst.x + dst.w, dst.y, s->w - dst.x - dst.w, dst.h}};
    for (const SDL_Rect& r : sides)
      if (r.w > 0 && r.h > 0) SDL_FillRect(s, &r, black);
  }
  if (all) changed.assign(1, Rect{0, 0, picture.w, picture.h});
  // The scaler counts its pitch in whole pixels, hence the test on the byte pitch.
  const bool direct = IsXrgb32(s->format) && s->pitch % 4 == 0;
  uint32_t* out;
  int out_pitch;
  if (direct) {
    out_pitch = s->pitch / 4;
    out = static_cast<uint32_t*>(s->pixels) + static_cast<ptrdiff_t>(dst.y) * out_pitch + dst.x;
  } else {
    frame_px_.resize(static_cast<size_t>(dst.w) * dst.h);
    out = frame_px_.data();
    out_pitch = dst.w;
  }
  rects_.clear();
  for (const Rect& r : changed) {
    const Rect o = Scale(picture, r, out, out_pitch);
    if (o.empty()) continue;
    // Tinting works on xrgb values, so it comes before any conversion to the surface's format.
    // Only rectangles redrawn now are tinted; switching the veil over the whole picture needs all.
    if (flash) TintRect(out, out_pitch, o);
    if (!direct) {
      auto* to = static_cast<uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(dst.y + o.y) * s->pitch +
                 (dst.x + o.x) * s->format->BytesPerPixel;
      SDL_ConvertPixels(o.w, o.h, SDL_PIXELFORMAT_RGB888,
                        out + static_cast<ptrdiff_t>(o.y) * out_pitch + o.x, out_pitch * 4,
                        s->format->format, to, s->pitch);
    }
    rects_.push_back(SDL_Rect{dst.x + o.x, dst.y + o.y, o.w, o.h});
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  if (bars) {
    SDL_UpdateWindowSurface(window_);
    last_area_ = static_cast<int64_t>(s->w) * s->h;
  } else if (!rects_.empty()) {
    for (const SDL_Rect& r : rects_) last_area_ += static_cast<int64_t>(r.w) * r.h;
    // PutOverSocket returns false only before it has put anything, so SDL's update never repeats a
    // partial one. An area of exactly 32768, such as 256 x 128, still tries the socket.
    if (last_area_ > kSocketPutArea || !PutOverSocket(s))
      SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
  }
}

void Presenter::SetUpSocketPut() {
#if ZENTH_HAVE_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* d = info.info.x11.display;
  XWindowAttributes a;
  // Every early return leaves x_gc_ null, which PutOverSocket takes as not available.
  if (!XGetWindowAttributes(d, info.info.x11.window, &a) || !a.visual || a.depth != 24 ||
      a.visual->red_mask != 0xFF0000 || a.visual->green_mask != 0x00FF00 ||
      a.visual->blue_mask != 0x0000FF)
    return;
  GC gc = XCreateGC(d, info.info.x11.window, 0, nullptr);
  if (!gc) return;
  x_display_ = d, x_window_ = info.info.x11.window, x_gc_ = gc;
  x_visual_ = a.visual, x_depth_ = a.depth;
#endif
}

void Presenter::DropSocketImage() {
#if ZENTH_HAVE_X11
  if (auto* image = static_cast<XImage*>(x_image_)) {
    image->data = nullptr;  // the surface's pixels, SDL's
    XDestroyImage(image);
  }
#endif
  x_image_ = nullptr, x_image_pixels_ = nullptr;
  x_image_w_ = x_image_h_ = 0;
}

// Xlib copies the rectangles' pixels into its request buffer at once, so
// the surface may be drawn into again right after; the flush sends them
// and no answer is asked for.
bool Presenter::PutOverSocket(const SDL_Surface* s) {
#if ZENTH_HAVE_X11
  if (!x_gc_ || !IsXrgb32(s->format)) return false;
  auto* d = static_cast<Display*>(x_display_);
  // The image only wraps the surface's memory, so it is kept until the address or size changes.
  if (s->pixels != x_image_pixels_ || s->w != x_image_w_ || s->h != x_image_h_) {
    DropSocketImage();
    XImage* image = XCreateImage(d, static_cast<Visual*>(x_visual_), x_depth_, ZPixmap, 0,
                                 static_cast<char*>(s->pixels), s->w, s->h, 32, s->pitch);
    if (!image) return false;
    // Depth 24 does not promise 32 bits per pixel in the server's image format; without that the
    // surface's rows cannot be described as they are.
    if (image->bits_per_pixel != 32) {
      image->data = nullptr;
      XDestroyImage(image);
      return false;
    }
    // The pixels are in this machine's byte order; Xlib swaps them for a
    // server of the other.
    image->byte_order = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst;
    x_image_ = image, x_image_pixels_ = s->pixels;
    x_image_w_ = s->w, x_image_h_ = s->h;
  }
  auto* image = static_cast<XImage*>(x_image_);
  for (const SDL_Rect& r : rects_)
    XPutImage(d, x_window_, static_cast<GC>(x_gc_), image, r.x, r.y, r.x, r.y,
              static_cast<unsigned>(r.w), static_cast<unsigned>(r.h));
  XFlush(d);
  return true;
#else
  (void)s;
  return false;
#endif
}

void Presenter::ShowOnGpu(const Picture& picture, std::vector<Rect> changed, bool all, bool flash) {
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
  const Rect dst = PictureRect(out_w, out_h, picture.h);
  last_area_ = static_cast<int64_t>(out_w) * out_h;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  // The back buffer's contents are not kept after a present, so the bars and picture are laid down
  // anew each time.
  SDL_RenderClear(renderer_);
  if (!dst.empty()) {
    int fw = dst.w, fh = dst.h;
    // A picture 2880 x 2160 is scaled to 2048 x 1536 here, and the copy below stretches it to full
    // size.
    if (fw > kMaxFrameWidth) fw = kMaxFrameWidth, fh = kMaxFrameWidth * 3 / 4;
    if (!frame_ || fw != frame_w_ || fh != frame_h_) {
      if (frame_) SDL_DestroyTexture(frame_);
      frame_ =
          SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, fw, fh);
      if (frame_) SDL_SetTextureScaleMode(frame_, SDL_ScaleModeLinear);
      frame_w_ = fw, frame_h_ = fh;
      frame_px_.assign(static_cast<size_t>(fw) * fh, 0);
      // A new texture and the zeroed frame_px_ hold no picture, so the changed rectangles alone
      // would not do.
      all = true;
    }
    scaler_.Configure(picture.w, picture.h, fw, fh);
    if (all) changed.assign(1, Rect{0, 0, picture.w, picture.h});
    for (const Rect& r : changed) {
      const Rect o = Scale(picture, r, frame_px_.data(), fw);
      if (o.empty() || !frame_) continue;
      const SDL_Rect area{o.x, o.y, o.w, o.h};
      SDL_UpdateTexture(frame_, &area, frame_px_.data() + static_cast<ptrdiff_t>(o.y) * fw + o.x,
                        fw * 4);
    }
    const SDL_Rect to{dst.x, dst.y, dst.w, dst.h};
    if (frame_) SDL_RenderCopy(renderer_, frame_, nullptr, &to);
    if (flash) {
      // The veil goes over the copy, not into frame_, so it covers the whole picture and vanishes
      // on the next Show without flash, with nothing to rescale.
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
      SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 96);
      SDL_RenderFillRect(renderer_, &to);
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    }
  }
  SDL_RenderPresent(renderer_);
}

}  // namespace pc
