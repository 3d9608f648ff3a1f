// Draws quazmor.pcx, the demo's picture: a dusk sky with stars and cloud
// streaks, a striped sun, two mountain ranges lit from the sun's side, a
// glossy grid floor reflecting the sun, a brushed-steel title plate with
// bevelled gold letters, and a signature. The scene is sampled 4 x 4 per
// pixel, then matched to a palette of eight 32-entry ramps. Everything is
// computed from fixed hash constants, so every build writes the same file.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/vga_font.h"
#include "wavedemo/gen/pcx_writer.h"

namespace {

constexpr int kW = 320, kH = 200;
constexpr int kSs = 4;  // samples per pixel along each axis
constexpr int kHW = kW * kSs, kHH = kH * kSs;
constexpr float kHorizon = 128.0f;
constexpr float kSunX = 234.0f, kSunY = 104.0f, kSunR = 36.0f;

struct Rgb {
  float r = 0, g = 0, b = 0;
};
Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb operator*(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }
Rgb Mix(Rgb a, Rgb b, float t) { return a * (1 - t) + b * t; }

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float Smooth(float e0, float e1, float x) {
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// ---- Deterministic noise --------------------------------------------------

uint32_t Hash(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return h;
}
float Hash01(int x, int y, uint32_t seed) { return (Hash(x, y, seed) & 0xFFFFFF) / float(0xFFFFFF); }

float ValueNoise(float x, float y, uint32_t seed) {
  int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
  float fx = x - xi, fy = y - yi;
  float u = fx * fx * (3 - 2 * fx), v = fy * fy * (3 - 2 * fy);
  float a = Hash01(xi, yi, seed), b = Hash01(xi + 1, yi, seed);
  float c = Hash01(xi, yi + 1, seed), d = Hash01(xi + 1, yi + 1, seed);
  return (a * (1 - u) + b * u) * (1 - v) + (c * (1 - u) + d * u) * v;
}

float Fbm(float x, float y, uint32_t seed, int octaves) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * ValueNoise(x, y, seed + i * 101);
    norm += amp;
    x *= 2.03f, y *= 2.03f, amp *= 0.5f;
  }
  return sum / norm;
}

// Sharp-crested noise for mountain ridges.
float Ridged(float x, uint32_t seed, int octaves) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    float n = 1 - std::fabs(2 * ValueNoise(x, 0.5f + i * 7.0f, seed + i * 31) - 1);
    sum += amp * n * n;
    norm += amp;
    x *= 2.1f, amp *= 0.5f;
  }
  return sum / norm;
}

// ---- The palette: eight ramps of 32 entries, dark to light ----------------

struct Ramp {
  std::vector<std::array<float, 4>> keys;  // position 0..1, r, g, b (0..255)
};

const Ramp kRamps[8] = {
    // 0 sky: night indigo, violet, rose, dusk orange, pale gold
    {{{0, 6, 4, 22}, {0.35f, 38, 18, 84}, {0.65f, 150, 50, 120}, {0.85f, 236, 110, 96}, {1, 255, 214, 150}}},
    // 1 sun: ember red, orange, yellow, white
    {{{0, 90, 8, 24}, {0.4f, 230, 60, 40}, {0.75f, 255, 170, 40}, {1, 255, 250, 210}}},
    // 2 far mountains: blue-violet shadow to lavender light
    {{{0, 20, 12, 48}, {0.5f, 72, 50, 120}, {1, 200, 160, 220}}},
    // 3 near hills: deep teal to sunlit moss
    {{{0, 4, 14, 20}, {0.45f, 18, 60, 70}, {0.8f, 90, 130, 90}, {1, 220, 210, 140}}},
    // 4 floor: dark plum to cyan glints
    {{{0, 8, 2, 20}, {0.5f, 40, 20, 80}, {0.8f, 60, 110, 170}, {1, 180, 250, 255}}},
    // 5 steel: blue-black to white
    {{{0, 10, 12, 18}, {0.5f, 96, 104, 124}, {0.85f, 190, 200, 214}, {1, 255, 255, 255}}},
    // 6 gold: brown, amber, gold, pale cream
    {{{0, 40, 16, 4}, {0.4f, 150, 80, 10}, {0.75f, 240, 190, 50}, {1, 255, 250, 200}}},
    // 7 neon: dark magenta to hot pink and white
    {{{0, 24, 0, 30}, {0.5f, 170, 20, 140}, {0.85f, 255, 90, 200}, {1, 255, 230, 255}}},
};

Rgb RampColour(int ramp, float t) {
  const auto& k = kRamps[ramp].keys;
  t = Clamp01(t);
  for (size_t i = 1; i < k.size(); ++i)
    if (t <= k[i][0]) {
      float u = (t - k[i - 1][0]) / (k[i][0] - k[i - 1][0]);
      return Mix({k[i - 1][1], k[i - 1][2], k[i - 1][3]}, {k[i][1], k[i][2], k[i][3]}, u);
    }
  return {k.back()[1], k.back()[2], k.back()[3]};
}

// ---- The title: chunky letters of our own, 7 x 9 cells each ---------------

const char* const kLetters[7][9] = {
    {".#####.", "##...##", "##...##", "##...##", "##.#.##", "##.####", "##..##.", ".######", "......#"},  // Q
    {"##...##", "##...##", "##...##", "##...##", "##...##", "##...##", "##...##", ".#####.", "......."},  // U
    {"..###..", ".##.##.", "##...##", "##...##", "#######", "##...##", "##...##", "##...##", "......."},  // A
    {"#######", ".....##", "....##.", "...##..", "..##...", ".##....", "##.....", "#######", "......."},  // Z
    {"##...##", "###.###", "#######", "##.#.##", "##...##", "##...##", "##...##", "##...##", "......."},  // M
    {".#####.", "##...##", "##...##", "##...##", "##...##", "##...##", "##...##", ".#####.", "......."},  // O
    {"######.", "##...##", "##...##", "######.", "##.##..", "##..##.", "##...##", "##...##", "......."},  // R
};

constexpr float kPlateX0 = 22, kPlateX1 = 298, kPlateY0 = 6, kPlateY1 = 58;
constexpr float kCell = 5.0f;      // letter cell size in pixels
constexpr float kLetterGap = 4.0f;  // pixels between letters
constexpr float kTitleY = 13.0f;

bool LetterCell(int letter, int cx, int cy) {
  if (cx < 0 || cx >= 7 || cy < 0 || cy >= 9) return false;
  return kLetters[letter][cy][cx] == '#';
}

// Whether a point (pixels) lies in a letter. The cell grid is interpolated
// between cell centres and cut at one half, which bevels outer corners,
// fills inner ones and turns staircases into straight diagonals.
bool InTitle(float x, float y) {
  const float letter_w = 7 * kCell + kLetterGap;
  const float total = 7 * letter_w - kLetterGap;
  const float x0 = (kW - total) / 2;
  float lx = x - x0, ly = y - kTitleY;
  if (lx < -kCell || ly < -kCell || ly >= 10 * kCell) return false;
  int letter = static_cast<int>(std::floor((lx + kLetterGap / 2) / letter_w));
  if (letter < 0 || letter > 6) return false;
  float ux = (lx - letter * letter_w) / kCell - 0.5f, uy = ly / kCell - 0.5f;
  int cx = static_cast<int>(std::floor(ux)), cy = static_cast<int>(std::floor(uy));
  float fx = ux - cx, fy = uy - cy;
  auto v = [&](int ax, int ay) { return LetterCell(letter, ax, ay) ? 1.0f : 0.0f; };
  float top = v(cx, cy) * (1 - fx) + v(cx + 1, cy) * fx;
  float bottom = v(cx, cy + 1) * (1 - fx) + v(cx + 1, cy + 1) * fx;
  return top * (1 - fy) + bottom * fy >= 0.5f;
}

// ---- Scene layers ---------------------------------------------------------

float RidgeFar(float x) { return 94 + 26 * (1 - Ridged(x / 90 + 3.1f, 11, 5)); }
float RidgeNear(float x) { return 112 + 16 * (1 - Ridged(x / 55 + 8.7f, 23, 5)); }

Rgb Sky(float x, float y) {
  float t = Clamp01(y / kHorizon);
  Rgb c = RampColour(0, 0.08f + 0.9f * std::pow(t, 1.6f));
  // Thin cloud streaks, lit from below by the sun.
  float band = Smooth(36, 60, y) * (1 - Smooth(92, 110, y));
  float n = Fbm(x / 70, y / 3.2f, 5, 5);
  float cloud = Smooth(0.52f, 0.72f, n) * band;
  float lit = Smooth(0.45f, 0.0f, Fbm(x / 70, (y + 1.5f) / 3.2f, 5, 5) - n + 0.45f);
  Rgb cloud_col = Mix(RampColour(0, 0.42f + 0.3f * t), RampColour(1, 0.55f), 0.5f * lit);
  c = Mix(c, cloud_col, cloud * 0.85f);
  // Glow around the sun.
  float d = std::hypot(x - kSunX, (y - kSunY) * 1.15f);
  float glow = std::exp(-std::max(0.0f, d - kSunR) / 22.0f) * 0.55f;
  c = c + (RampColour(1, 0.6f) + c * -1) * glow;
  // Stars in the upper sky: a few hashed points per cell.
  if (y < 70) {
    int gx = static_cast<int>(std::floor(x / 9)), gy = static_cast<int>(std::floor(y / 9));
    float sx = gx * 9 + 1 + 7 * Hash01(gx, gy, 77), sy = gy * 9 + 1 + 7 * Hash01(gx, gy, 78);
    float size = 0.35f + 0.65f * Hash01(gx, gy, 79);
    float present = Hash01(gx, gy, 80) < 0.42f ? 1.0f : 0.0f;
    float r = std::hypot(x - sx, y - sy);
    float star = present * std::exp(-r * r / (size * size * 0.7f)) * (1 - Smooth(30, 70, y));
    c = Mix(c, {235, 230, 255}, Clamp01(star * 1.3f));
  }
  return c;
}

// The sun: a disc with horizontal bands cut out of its lower half.
bool Sun(float x, float y, Rgb& out) {
  float d = std::hypot(x - kSunX, y - kSunY);
  if (d > kSunR || y >= kHorizon) return false;
  float rel = (y - (kSunY - kSunR)) / (2 * kSunR);
  float below = y - (kSunY - 6);
  if (below > 0) {
    float period = 7.0f;
    float gap = 0.12f + 0.5f * below / (kSunR + 6);
    if (std::fmod(below, period) < gap * period) return false;
  }
  out = RampColour(1, 0.98f - 0.7f * rel);
  return true;
}

// Relief of a rock face: the change of a noise field towards the light,
// so gullies and ribs catch the sun on one side and fall dark on the other.
float Relief(float x, float y, float scale_x, float scale_y, uint32_t seed, float towards_sun) {
  float e = 0.6f;
  float a = Fbm((x + e * towards_sun) / scale_x, y / scale_y, seed, 4);
  float b = Fbm((x - e * towards_sun) / scale_x, (y + e) / scale_y, seed, 4);
  return (a - b) * 6.0f;
}

Rgb Mountains(float x, float y, bool& hit) {
  hit = false;
  const float towards_sun = x < kSunX ? 1.0f : -1.0f;
  float hn = RidgeNear(x);
  if (y >= hn) {
    // The slope of the crest lights the upper face; lower down the rock's own relief does.
    float slope = (RidgeNear(x - 1) - RidgeNear(x + 1)) * towards_sun;
    float depth = Clamp01((y - hn) / 12);
    float crest = std::tanh(slope * 0.9f) * (1 - depth);
    float relief = Relief(x, y, 5, 3, 41, towards_sun);
    float lum = 0.4f + 0.4f * crest + 0.35f * relief * (0.4f + 0.6f * depth) - 0.22f * depth;
    float rim = (1 - Smooth(0, 1.6f, y - hn)) * Smooth(140, 0, std::fabs(x - kSunX)) * 0.5f;
    hit = true;
    return RampColour(3, lum + rim);
  }
  float hf = RidgeFar(x);
  if (y >= hf) {
    float slope = (RidgeFar(x - 1) - RidgeFar(x + 1)) * towards_sun;
    float depth = Clamp01((y - hf) / 16);
    float crest = std::tanh(slope * 0.8f) * (1 - depth);
    float relief = Relief(x, y, 7, 4, 43, towards_sun);
    float haze = Smooth(hf, kHorizon, y);
    float lum = 0.45f + 0.35f * crest + 0.3f * relief - 0.1f * depth;
    Rgb c = RampColour(2, lum);
    // Snow on the high peaks, thinning out in streaks down the face.
    float snow_line = 5.0f + 5.0f * Fbm(x / 9, 3.3f, 47, 3);
    float snow = (1 - Smooth(snow_line - 2, snow_line, y - hf)) * Smooth(104, 98, hf) *
                 Smooth(0.35f, 0.55f, Fbm(x / 3, y / 1.5f, 49, 3));
    c = Mix(c, RampColour(2, 0.75f + 0.25f * crest + 0.2f * relief), snow);
    c = Mix(c, RampColour(0, 0.8f), 0.35f * haze);
    hit = true;
    return c;
  }
  return {};
}

// The floor below the horizon: a perspective grid, glossy, with the sun's reflection.
Rgb Floor(float x, float y) {
  float dy = y - kHorizon + 0.6f;
  float z = 60.0f / dy;           // distance
  float wx = (x - kW / 2) * z / 22;  // world across
  float per_px = z / 22;          // world units per pixel across
  float fz = z * 0.9f;
  float per_py = 0.9f * 60.0f / (dy * dy);  // world units per pixel down
  float lx = std::fabs(wx - std::round(wx)) / std::max(per_px, 1e-3f);
  float lz = std::fabs(fz - std::round(fz)) / std::max(per_py, 1e-3f);
  float line = std::max(1 - Smooth(0.3f, 1.3f, lx), 1 - Smooth(0.3f, 1.3f, lz));
  float fade = Smooth(0, 40, dy);
  float t = Clamp01(dy / (kH - kHorizon));
  Rgb base = RampColour(4, 0.1f + 0.25f * (1 - t) + 0.12f * Fbm(x / 4, y / 1.5f, 61, 3));
  // Reflection of the sun: broken horizontal streaks under it.
  float rx = std::fabs(x - kSunX) / (kSunR * (0.7f + 0.6f * t));
  float streak = Smooth(0.25f, 0.75f, Fbm(x / 18, y / 1.2f, 71, 3)) * Smooth(1, 0.2f, rx) * (1 - 0.5f * t);
  Rgb c = Mix(base, RampColour(1, 0.45f + 0.4f * (1 - t)), streak * 0.8f);
  c = Mix(c, RampColour(7, 0.55f + 0.4f * fade), line * (0.35f + 0.65f * fade));
  // Haze along the horizon.
  c = Mix(c, RampColour(0, 0.85f), (1 - Smooth(0, 10, dy)) * 0.7f);
  return c;
}

// ---- The title plate, bevelled through a distance field ------------------

struct Field {
  std::vector<float> d;  // distance to the outside, in high-res samples
};

// Two-pass chamfer distance of every inside sample to the nearest outside one.
Field Distance(const std::vector<uint8_t>& inside) {
  Field f;
  f.d.assign(inside.size(), 0);
  const float big = 1e6f, a = 1.0f, b = 1.4142f;
  for (size_t i = 0; i < inside.size(); ++i) f.d[i] = inside[i] ? big : 0;
  auto at = [&](int x, int y) -> float& { return f.d[static_cast<size_t>(y) * kHW + x]; };
  for (int y = 0; y < kHH; ++y)
    for (int x = 0; x < kHW; ++x) {
      float& v = at(x, y);
      if (v == 0) continue;
      if (x > 0) v = std::min(v, at(x - 1, y) + a);
      if (y > 0) v = std::min(v, at(x, y - 1) + a);
      if (x > 0 && y > 0) v = std::min(v, at(x - 1, y - 1) + b);
      if (x < kHW - 1 && y > 0) v = std::min(v, at(x + 1, y - 1) + b);
    }
  for (int y = kHH - 1; y >= 0; --y)
    for (int x = kHW - 1; x >= 0; --x) {
      float& v = at(x, y);
      if (v == 0) continue;
      if (x < kHW - 1) v = std::min(v, at(x + 1, y) + a);
      if (y < kHH - 1) v = std::min(v, at(x, y + 1) + a);
      if (x < kHW - 1 && y < kHH - 1) v = std::min(v, at(x + 1, y + 1) + b);
      if (x > 0 && y < kHH - 1) v = std::min(v, at(x - 1, y + 1) + b);
    }
  return f;
}

// Lambert shading of a bevel whose height rises over `width` samples from the edge.
float Bevel(const Field& f, int x, int y, float width) {
  auto h = [&](int xx, int yy) {
    xx = std::clamp(xx, 0, kHW - 1), yy = std::clamp(yy, 0, kHH - 1);
    return std::min(f.d[static_cast<size_t>(yy) * kHW + xx], width) / width;
  };
  float gx = (h(x + 1, y) - h(x - 1, y)) * width * 0.5f;
  float gy = (h(x, y + 1) - h(x, y - 1)) * width * 0.5f;
  // Light from the upper left, towards the viewer.
  float nx = -gx, ny = -gy, nz = 1.2f;
  float len = std::sqrt(nx * nx + ny * ny + nz * nz);
  float lx = -0.55f, ly = -0.6f, lz = 0.58f;
  return (nx * lx + ny * ly + nz * lz) / len;
}

bool InPlate(float x, float y) {
  if (x < kPlateX0 || x > kPlateX1 || y < kPlateY0 || y > kPlateY1) return false;
  // Cut corners.
  float c = 6;
  float dx = std::min(x - kPlateX0, kPlateX1 - x), dy = std::min(y - kPlateY0, kPlateY1 - y);
  return dx + dy >= c;
}

// The signature: the 8 x 8 font at its own size, bottom right.
constexpr const char* kSignature = "tarn/zenth '95";
bool InSignature(int px, int py) {
  int len = 14;
  int x0 = kW - len * 6 - 4, y0 = kH - 10;
  if (py < y0 || py >= y0 + 8 || px < x0 || px >= x0 + len * 6) return false;
  int ci = (px - x0) / 6, gx = (px - x0) % 6;
  uint8_t ch = static_cast<uint8_t>(kSignature[ci]);
  // Letters are drawn 6 wide: columns 1..6 of the glyph.
  return (pc::kFont8x8[ch][py - y0] >> (6 - gx)) & 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_quazmor OUT.pcx\n");
    return 2;
  }
  // High-resolution masks for the plate and the letters, and their distance fields.
  std::vector<uint8_t> plate(kHW * kHH), title(kHW * kHH), shadow(kHW * kHH);
  for (int y = 0; y < kHH; ++y)
    for (int x = 0; x < kHW; ++x) {
      float fx = (x + 0.5f) / kSs, fy = (y + 0.5f) / kSs;
      plate[y * kHW + x] = InPlate(fx, fy);
      title[y * kHW + x] = InTitle(fx, fy);
      shadow[y * kHW + x] = InTitle(fx - 2.0f, fy - 2.5f);
    }
  Field plate_d = Distance(plate), title_d = Distance(title), shadow_d = Distance(shadow);

  std::vector<Rgb> hi(kHW * kHH);
  for (int y = 0; y < kHH; ++y)
    for (int x = 0; x < kHW; ++x) {
      float fx = (x + 0.5f) / kSs, fy = (y + 0.5f) / kSs;
      size_t i = static_cast<size_t>(y) * kHW + x;
      Rgb c;
      if (fy >= kHorizon) {
        c = Floor(fx, fy);
      } else {
        bool hit = false;
        c = Mountains(fx, fy, hit);
        if (!hit && !Sun(fx, fy, c)) c = Sky(fx, fy);
      }
      if (plate[i]) {
        // Brushed steel: fine streaks along the plate, darker towards the bottom.
        float brush = Fbm(fx / 30, fy * 3.0f, 91, 4);
        float shade = Bevel(plate_d, x, y, 3.0f * kSs);
        float v = 0.5f + 0.5f * (shade - 0.7f) + 0.18f * (brush - 0.5f) - 0.2f * (fy - kPlateY0) / (kPlateY1 - kPlateY0);
        c = RampColour(5, v);
        // Rivets in the corners.
        for (float rx : {kPlateX0 + 8, kPlateX1 - 8})
          for (float ry : {kPlateY0 + 7, kPlateY1 - 7}) {
            float d = std::hypot(fx - rx, fy - ry);
            if (d < 2.2f) c = RampColour(5, 0.95f - 0.25f * (fx - rx + fy - ry) / 2.2f - 0.15f * d);
          }
        // Soft shadow of the letters on the plate.
        float s = Smooth(0, 2.0f * kSs, shadow_d.d[i]);
        c = c * (1 - 0.55f * s);
      }
      if (title[i]) {
        float shade = Bevel(title_d, x, y, 1.6f * kSs);
        float band = 0.12f * std::sin((fy - kTitleY) / 45.0f * 6.28f + 1.2f);
        c = RampColour(6, 0.25f + 0.72f * Clamp01(shade) + band);
      }
      hi[i] = c;
    }

  // Down to one colour per pixel, then to the nearest palette entry.
  std::array<uint8_t, 768> rgb{};
  std::array<Rgb, 256> pal;
  for (int r = 0; r < 8; ++r)
    for (int i = 0; i < 32; ++i) {
      Rgb c = RampColour(r, i / 31.0f);
      int n = r * 32 + i;
      // Multiples of 4, so the 6-bit DAC shows exactly these colours.
      rgb[n * 3 + 0] = static_cast<uint8_t>(std::lround(c.r / 4) * 4 > 252 ? 252 : std::lround(c.r / 4) * 4);
      rgb[n * 3 + 1] = static_cast<uint8_t>(std::lround(c.g / 4) * 4 > 252 ? 252 : std::lround(c.g / 4) * 4);
      rgb[n * 3 + 2] = static_cast<uint8_t>(std::lround(c.b / 4) * 4 > 252 ? 252 : std::lround(c.b / 4) * 4);
      pal[n] = {float(rgb[n * 3]), float(rgb[n * 3 + 1]), float(rgb[n * 3 + 2])};
    }
  static const float kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  std::vector<uint8_t> pixels(kW * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      Rgb sum;
      for (int sy = 0; sy < kSs; ++sy)
        for (int sx = 0; sx < kSs; ++sx) sum = sum + hi[static_cast<size_t>(y * kSs + sy) * kHW + x * kSs + sx];
      Rgb c = sum * (1.0f / (kSs * kSs));
      float dither = (kBayer[y & 3][x & 3] / 16.0f - 0.5f) * 5.0f;
      c = c + Rgb{dither, dither, dither};
      int best = 0;
      float best_d = 1e30f;
      for (int n = 0; n < 256; ++n) {
        float dr = c.r - pal[n].r, dg = c.g - pal[n].g, db = c.b - pal[n].b;
        float d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (d < best_d) best_d = d, best = n;
      }
      pixels[y * kW + x] = static_cast<uint8_t>(best);
    }
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      if (InSignature(x, y)) pixels[y * kW + x] = 5 * 32 + 29;
      else if (InSignature(x - 1, y - 1)) pixels[y * kW + x] = 5 * 32 + 2;
    }

  std::vector<uint8_t> file = wave::gen::EncodePcx(pixels.data(), rgb.data());
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
