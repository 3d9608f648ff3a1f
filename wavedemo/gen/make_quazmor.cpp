// Draws quazmor.pcx, the demo's picture: a dusk sky with stars and cloud
// streaks, a round striped sun setting in a valley between two mountain
// ranges that stand dark against it with a rim of its light on the crests
// that face it, a glossy grid floor with the sun's rippled reflection, a
// backlit palm, a brushed-steel title plate with polished gold letters, and
// a signature. The demo scrolls it round both ways, so it is a tile: every
// field across repeats with the width. The sun stands in the middle; half a
// width from it, at the wrap, the rims have faded out, and the floor's depth
// lines, which run to one vanishing point under the sun, meet their mirror
// images from the sun's next copy behind the palm's trunk. A steel rail with
// a neon seam runs along the bottom edge and on over the top one, so the
// wrap downwards falls inside it. The scene is sampled 4 x 4 per pixel;
// each sample knows which ramps its layer draws with, and a pixel is matched
// only against the ramps of its own samples (a gold edge over steel stays
// gold and steel). Everything is computed from fixed hash constants, so
// every build writes the same file.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/vga.h"
#include "platform/vga_font.h"
#include "wavedemo/gen/pcx_writer.h"

namespace {

constexpr int kW = 320, kH = 200;
constexpr int kSs = 4;  // samples per pixel along each axis
constexpr int kHW = kW * kSs, kHH = kH * kSs;
constexpr float kHorizon = 128.0f;
// The sun's radius is its height; across, a pixel is 1.2 times narrower
// than tall on the 4:3 screen, so the disc is 1.2 times wider in pixels.
constexpr float kSunX = 160.0f, kSunY = 111.0f, kSunR = 30.0f, kAspect = 1.2f;
// The rail over the vertical wrap: its last rows at the bottom, its first
// ones at the top.
constexpr int kRailBottom = 5, kRailTop = 5;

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
  uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^
               seed * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return h;
}
float Hash01(int x, int y, uint32_t seed) {
  return (Hash(x, y, seed) & 0xFFFFFF) / float(0xFFFFFF);
}

// Value noise whose lattice repeats every `period` cells across, so that a
// field sampled at x * period / 320 continues from the right edge into the
// left one: the demo scrolls the picture round in both directions.
float ValueNoise(float x, float y, uint32_t seed, int period) {
  int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
  float fx = x - xi, fy = y - yi;
  float u = fx * fx * (3 - 2 * fx), v = fy * fy * (3 - 2 * fy);
  auto wrap = [&](int i) { return ((i % period) + period) % period; };
  float a = Hash01(wrap(xi), yi, seed), b = Hash01(wrap(xi + 1), yi, seed);
  float c = Hash01(wrap(xi), yi + 1, seed), d = Hash01(wrap(xi + 1), yi + 1, seed);
  return (a * (1 - u) + b * u) * (1 - v) + (c * (1 - u) + d * u) * v;
}

// Fractal noise over the picture's width: `cells` lattice cells across the
// 320 pixels at the first octave, twice as many at each further one.
float Fbm(float x, float y, float cells, float scale_y, uint32_t seed, int octaves) {
  float sum = 0, amp = 0.5f, norm = 0;
  int period = static_cast<int>(cells);
  float u = x * cells / kW, v = y / scale_y;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * ValueNoise(u, v, seed + i * 101, period);
    norm += amp;
    u *= 2, v *= 2.03f, period *= 2, amp *= 0.5f;
  }
  return sum / norm;
}

// Sharp-crested noise for mountain ridges, repeating across the width.
float Ridged(float x, float cells, uint32_t seed, int octaves) {
  float sum = 0, amp = 0.5f, norm = 0;
  int period = static_cast<int>(cells);
  float u = x * cells / kW;
  for (int i = 0; i < octaves; ++i) {
    float n = 1 - std::fabs(2 * ValueNoise(u, 0.5f + i * 7.0f, seed + i * 31, period) - 1);
    sum += amp * n * n;
    norm += amp;
    u *= 2, period *= 2, amp *= 0.5f;
  }
  return sum / norm;
}

// Distance across from a to b the short way round the wrap.
float WrapDx(float a, float b) {
  float d = std::fmod(a - b, float(kW));
  if (d < -kW / 2.0f) d += kW;
  if (d >= kW / 2.0f) d -= kW;
  return d;
}

// ---- The palette: eight ramps of 32 entries, dark to light ----------------

struct Ramp {
  std::vector<std::array<float, 4>> keys;  // position 0..1, r, g, b (0..255)
};

const Ramp kRamps[8] = {
    // 0 sky: night indigo, violet, rose, dusk orange, pale gold
    {{{0, 6, 4, 22},
      {0.35f, 38, 18, 84},
      {0.65f, 150, 50, 120},
      {0.85f, 236, 110, 96},
      {1, 255, 214, 150}}},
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
    {".#####.", "##...##", "##...##", "##...##", "##...##", "##...##", "##..###", ".######",
     ".....##"},  // Q
    {"##...##", "##...##", "##...##", "##...##", "##...##", "##...##", "##...##", ".#####.",
     "......."},  // U
    {".#####.", "##...##", "##...##", "##...##", "#######", "##...##", "##...##", "##...##",
     "......."},  // A
    {"#######", "....###", "...###.", "..###..", ".###...", "###....", "###....", "#######",
     "......."},  // Z
    {"##...##", "###.###", "#######", "##.#.##", "##...##", "##...##", "##...##", "##...##",
     "......."},  // M
    {".#####.", "##...##", "##...##", "##...##", "##...##", "##...##", "##...##", ".#####.",
     "......."},  // O
    {"######.", "##...##", "##...##", "######.", "##.##..", "##..##.", "##...##", "##...##",
     "......."},  // R
};

constexpr float kPlateX0 = 22, kPlateX1 = 298, kPlateY0 = 9, kPlateY1 = 61;
constexpr float kCell = 4.3f;       // letter cell size in pixels
constexpr float kLetterGap = 4.0f;  // pixels between letters
constexpr float kTitleY = 18.0f;

// Where letter `letter`'s cell (cx, cy) starts, in pixels.
float LetterX(int letter, float cx) {
  const float letter_w = 7 * kCell + kLetterGap;
  const float total = 7 * letter_w - kLetterGap;
  return (kW - total) / 2 + letter * letter_w + cx * kCell;
}

// Glints: four-pointed stars on the title, where the upper left bevels
// catch the light, each given as letter, cell across and down.
struct Glint {
  int letter;
  float cx, cy, size;
};
constexpr Glint kGlints[] = {
    {0, 1.4f, 0.45f, 1.0f}, {3, 0.6f, 0.45f, 0.75f}, {6, 0.55f, 0.5f, 0.9f}};

float GlintAt(float x, float y) {
  float best = 0;
  for (const Glint& g : kGlints) {
    float dx = x - LetterX(g.letter, g.cx), dy = (y - (kTitleY + g.cy * kCell)) * 1.2f;
    float arm_x = std::exp(-std::fabs(dx) / (3.6f * g.size)) * std::exp(-dy * dy * 3);
    float arm_y = std::exp(-std::fabs(dy) / (3.0f * g.size)) * std::exp(-dx * dx * 3);
    float core = std::exp(-(dx * dx + dy * dy) / (2.5f * g.size));
    best = std::max({best, arm_x, arm_y, core});
  }
  return best;
}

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

// Both ranges repeat across the width, so the horizon meets itself where
// the picture wraps. They sink into a valley where the sun sets and rise to
// their full height a quarter of the width away from it, and fall a little
// again towards the palm.
float Valley(float x) {
  float d = std::fabs(WrapDx(x, kSunX));
  return Smooth(12.0f, 80.0f, d) * (1 - 0.3f * Smooth(100.0f, 160.0f, d));
}
float RidgeFarRaw(float x) {
  return kHorizon - (8 + 38 * Valley(x)) * (0.25f + 0.75f * Ridged(x, 5, 11, 6));
}
float RidgeNearRaw(float x) {
  // Knolls and saddles along the crest, so no flank runs as a straight line.
  float knolls = Fbm(x, 0.5f, 24, 1, 29, 3) - 0.5f;
  return kHorizon - (4 + 17 * Valley(x)) * (0.3f + 0.6f * Ridged(x, 7, 23, 5) + 0.5f * knolls);
}

// A crest one pixel wide that rises above both its neighbours would stand
// as a needle: no pixel column rises more than a pixel above the lower of
// the columns on either side of it.
float Crest(float (*raw)(float), float x) {
  float px = std::floor(x) + 0.5f;
  float h = raw(px);
  float side = std::max(std::min(raw(px - 1), raw(px + 1)), std::min(raw(px - 2), raw(px + 2)));
  return std::max(h, side - 1.0f);
}
float RidgeFar(float x) { return Crest(RidgeFarRaw, x); }
float RidgeNear(float x) { return Crest(RidgeNearRaw, x); }

Rgb Sky(float x, float y) {
  float t = Clamp01(y / kHorizon);
  Rgb c = RampColour(0, 0.08f + 0.9f * std::pow(t, 1.6f));
  // Thin cloud streaks, lit from below by the sun.
  float band = Smooth(36, 60, y) * (1 - Smooth(92, 110, y));
  float n = Fbm(x, y, 4, 3.2f, 5, 5);
  float cloud = Smooth(0.52f, 0.72f, n) * band;
  float lit = Smooth(0.45f, 0.0f, Fbm(x, y + 1.5f, 4, 3.2f, 5, 5) - n + 0.45f);
  Rgb cloud_col = Mix(RampColour(0, 0.42f + 0.3f * t), RampColour(1, 0.55f), 0.5f * lit);
  c = Mix(c, cloud_col, cloud * 0.85f);
  // Glow around the sun, measured the short way round the wrap.
  float d = std::hypot(WrapDx(x, kSunX) / kAspect, y - kSunY);
  float glow = std::exp(-std::max(0.0f, d - kSunR) / 22.0f) * 0.55f;
  c = c + (RampColour(1, 0.6f) + c * -1) * glow;
  // Stars: one hashed point in some of the 10 x 10 cells (32 across, so
  // they repeat with the width), none in the top rows, fading out into
  // the dusk and the sun's glow.
  if (y < 100) {
    int gx = static_cast<int>(std::floor(x / 10)), gy = static_cast<int>(std::floor(y / 10));
    int hx = ((gx % 32) + 32) % 32;
    float sx = gx * 10 + 2 + 6 * Hash01(hx, gy, 77), sy = gy * 10 + 2 + 6 * Hash01(hx, gy, 78);
    float size = 0.35f + 0.65f * Hash01(hx, gy, 79);
    float present = Hash01(hx, gy, 80) < 0.42f && gy > 0 ? 1.0f : 0.0f;
    float r = std::hypot(x - sx, y - sy);
    float star = present * std::exp(-r * r / (size * size * 0.7f)) * (1 - Smooth(50, 98, y)) *
                 (1 - Clamp01(glow * 2.5f));
    c = Mix(c, {235, 230, 255}, Clamp01(star * 1.3f));
  }
  return c;
}

// The sun: a disc, round on the screen, with level cuts across its lower
// part that start thin and widen downwards, on whole pixel rows.
bool Sun(float x, float y, Rgb& out) {
  float d = std::hypot((x - kSunX) / kAspect, y - kSunY);
  if (d > kSunR || y >= kHorizon) return false;
  static const int kCutTop[] = {90, 96, 101, 106, 111, 116, 121, 126};
  static const int kCutRows[] = {1, 1, 2, 2, 3, 3, 4, 4};
  for (int i = 0; i < 8; ++i)
    if (y >= kCutTop[i] && y < kCutTop[i] + kCutRows[i]) return false;
  float rel = (y - (kSunY - kSunR)) / (2 * kSunR);
  out = RampColour(1, 0.98f - 0.75f * rel);
  return true;
}

// The ranges stand against the low sun: their faces towards the viewer
// are in the shade, dark and flat, and only the crests that turn towards
// the sun catch its light, as a rim one pixel wide that is brightest next
// to the sun and has faded out half a width away, where the picture wraps.
// Below the crest the rock is cut by gullies along the fall line, darker
// steps that follow the slope down; a face that turns towards the sun
// keeps a little of the sky's warmth near its top.
struct RockLight {
  float side;      // +1 when the sun is to the right of the column, -1 to the left
  float near_sun;  // 1 next to the sun, 0 half a width away
};
RockLight LightAt(float x) {
  float d = WrapDx(kSunX, x);
  return {d >= 0 ? 1.0f : -1.0f, 1 - Smooth(12, 150, std::fabs(d))};
}

// Whether a pixel of a range is on the rim: its crest falls towards the
// sun (measured over a few pixels, so that a gentle slope keeps an unbroken
// line), and the pixel is the crest's top one, or the next one down where
// the slope is steep enough for the light to reach it over the crest. A
// level crest, only grazed by the light, stays dark.
bool OnRim(float (*ridge)(float), float px, float py, const RockLight& l) {
  float fall = (ridge(px + l.side * 3) - ridge(px - l.side * 3)) / 6;
  float depth = py - std::floor(ridge(px));
  if (fall < 0.12f) return false;
  return depth < 1 || (depth < 2 && py - 0.5f < std::floor(ridge(px + l.side * 2)));
}

// A rim pixel that is part of a piece of rim at least four pixels long,
// so that a short turn of the crest towards the sun leaves no lone spark.
bool OnRimPiece(float (*ridge)(float), float px, float py, const RockLight& l) {
  if (!OnRim(ridge, px, py, l)) return false;
  int count = 0;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) count += OnRim(ridge, px + dx, py + dy, l) ? 1 : 0;
  return count >= 4;
}

// The step of the shade below a crest (0 darkest .. 3): a gully where the
// fall line from the crest crosses a groove of the noise, the face's turn
// towards the sun near the top. Each pixel takes the middle value of its
// own and its neighbours', so that no streak is a single pixel wide.
int ShadeStep(float (*ridge)(float), float px, float py, const RockLight& l, float lean,
              uint32_t seed) {
  auto one = [&](float x) {
    float depth = py - std::floor(ridge(x));
    float xs = x - l.side * depth * lean;
    float turn = (ridge(xs + l.side * 2) - ridge(xs - l.side * 2)) * 0.25f;  // > 0 faces the sun
    int step = 1;
    if (turn > 0.15f && depth < 6 + 10 * l.near_sun) step = 2;
    if (turn > 0.45f && depth < 3 + 6 * l.near_sun) step = 3;
    float groove = Fbm(xs, 0.5f, 48, 1, seed, 2);
    if (groove < 0.36f && depth > 2) step = std::max(0, step - 1);
    return step;
  };
  int a = one(px - 1), b = one(px), c = one(px + 1);
  return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

Rgb Mountains(float x, float y, bool& hit, bool& flat) {
  hit = false;
  flat = false;
  float px = std::floor(x) + 0.5f, py = std::floor(y) + 0.5f;
  RockLight l = LightAt(px);
  Rgb rim = Mix(RampColour(0, 0.72f), RampColour(1, 0.62f + 0.3f * l.near_sun),
                Smooth(0.05f, 0.5f, l.near_sun));
  float hn = std::floor(RidgeNear(px));
  if (py >= hn) {
    static const float kNear[4] = {0.05f, 0.1f, 0.16f, 0.24f};
    int step = ShadeStep(RidgeNear, px, py, l, 0.6f, 41);
    Rgb c = RampColour(3, kNear[step]);
    if (l.near_sun > 0.08f && OnRimPiece(RidgeNear, px, py, l))
      c = Mix(c, rim, 0.25f + 0.75f * Smooth(0.08f, 0.55f, l.near_sun));
    hit = flat = true;
    return c;
  }
  float hf = std::floor(RidgeFar(px));
  if (py >= hf) {
    static const float kFar[4] = {0.28f, 0.36f, 0.46f, 0.6f};
    int step = ShadeStep(RidgeFar, px, py, l, 0.8f, 43);
    Rgb c = RampColour(2, kFar[step]);
    // Snow on the high peaks, in the shade but lit by the sky: it reaches
    // further down the gullies than over the ribs between them, and the
    // higher the peak, the deeper.
    float peak = std::min({hf, std::floor(RidgeFar(px - 2)), std::floor(RidgeFar(px + 2))});
    float depth = py - hf;
    float reach = (108 - peak) * 0.5f + 6 * (Fbm(px, 0.5f, 64, 1, 47, 3) - 0.5f);
    if (depth < reach && depth < 14) c = RampColour(2, step >= 2 ? 0.94f : 0.8f);
    if (l.near_sun > 0.08f && OnRimPiece(RidgeFar, px, py, l))
      c = Mix(c, rim, 0.25f + 0.75f * Smooth(0.08f, 0.55f, l.near_sun));
    // Haze towards the horizon, in two steps.
    if (py > 118) c = Mix(c, RampColour(0, 0.8f), py > 124 ? 0.4f : 0.2f);
    hit = flat = true;
    return c;
  }
  return {};
}

// The floor below the horizon: a perspective grid whose depth lines run to
// one vanishing point under the sun and fill the whole floor. Half a width
// from the sun, where the picture wraps, they meet their mirror images
// from the sun's next copy; the palm standing there hides the join. The
// cross lines, parallel to the horizon, run all the way round.
float GridDistance(float coord, float grad) {
  return std::fabs(coord - std::round(coord)) / std::max(grad, 1e-4f);
}
Rgb Floor(float x, float y) {
  float dy = y - kHorizon + 0.6f;
  float dx = WrapDx(x, kSunX);
  constexpr float kAcross = 60.0f / 22, kAlong = 96.0f;
  float across = kAcross * dx / dy, along = kAlong / dy;
  float g_across = std::hypot(kAcross / dy, kAcross * dx / (dy * dy));
  float g_along = kAlong / (dy * dy);
  float lx = GridDistance(across, g_across), lz = GridDistance(along, g_along);
  // Lines closer together than a few pixels would beat against the pixel
  // grid: they fade out as they crowd towards the horizon.
  float room_x = Smooth(3.5f, 8.0f, 1 / g_across);
  float room_z = Smooth(2.5f, 6.0f, 1 / g_along);
  // Brighter where the sun lights the floor, ahead of the viewer.
  float path = 1 - Smooth(0.6f, 2.4f, std::fabs(dx) / dy);
  float glow_line = 0.6f + 0.4f * path;
  float depth_line = (1 - Smooth(0.3f, 1.3f, lx)) * room_x * glow_line;
  float cross_line = (1 - Smooth(0.3f, 1.3f, lz)) * room_z * glow_line;
  float line = std::max(depth_line, cross_line);
  float fade = Smooth(0, 40, dy);
  float t = Clamp01(dy / (kH - kHorizon));
  Rgb base =
      RampColour(4, 0.1f + 0.25f * (1 - t) + 0.08f * path + 0.12f * Fbm(x, y, 80, 1.5f, 61, 3));
  // The ranges and the sky mirrored in the gloss, in streaks that break up
  // and fade towards the viewer.
  float depth = dy / (kH - kHorizon);
  float ripple = std::sin(std::pow(dy, 0.8f) * 2.4f);
  float my = kHorizon - dy * 1.6f;  // the mirrored height in the sky
  float gloss = (1 - Smooth(4, 22, dy)) * (0.15f + 0.85f * Smooth(-0.3f, 0.5f, ripple));
  if (my >= std::floor(RidgeNear(x)))
    base = Mix(base, RampColour(4, 0.04f), 0.55f * gloss);
  else if (my >= std::floor(RidgeFar(x)))
    base = Mix(base, RampColour(4, 0.22f), 0.4f * gloss);
  else
    base = Mix(base, RampColour(0, 0.7f), 0.35f * gloss);
  Rgb c = Mix(base, RampColour(7, 0.55f + 0.4f * fade), line * (0.35f + 0.65f * fade));
  // The sun mirrored in the gloss: its disc seen upside down and squeezed,
  // cut into ripples that widen and part towards the viewer, each ripple
  // shifted sideways a little.
  float shift = 3.0f * std::sin(dy * 0.9f + 1.0f) * (0.3f + depth);
  float mx = WrapDx(x + shift, kSunX);
  float width = kSunR * kAspect * (1.0f + 0.5f * depth);
  float in_disc =
      1 - Smooth(width - 1.5f, width + 1.5f, std::hypot(mx * kSunR / width, my - kSunY));
  float on = in_disc * Smooth(-0.1f, 0.35f, ripple - 0.5f * depth);
  Rgb sun =
      RampColour(1, 0.92f - 0.55f * Clamp01((kSunY + kSunR - my) / (2 * kSunR)) - 0.25f * depth);
  c = Mix(c, sun, on * (0.9f - 0.35f * depth));
  // Haze along the horizon.
  c = Mix(c, RampColour(0, 0.85f), (1 - Smooth(0, 10, dy)) * 0.7f);
  return c;
}

// The rail over the vertical wrap: rows kH - kRailBottom .. kH - 1 and
// 0 .. kRailTop - 1 make one band; p runs across it from the floor's side.
bool InRail(float y) { return y >= kH - kRailBottom || y < kRailTop; }
Rgb Rail(float x, float y) {
  float p = y >= kH - kRailBottom ? y - (kH - kRailBottom) : y + kRailBottom;
  const float n = kRailBottom + kRailTop;
  // Steel, lit from above on each half, darker at the outer edges.
  float t = std::fmod(p, n / 2) / (n / 2);
  float v = 0.25f + 0.45f * std::sin(3.14159f * t);
  v += 0.06f * (Fbm(x, p, 20, 0.5f, 93, 2) - 0.5f);
  Rgb c = RampColour(5, v);
  // A neon seam along the middle, where the picture wraps.
  float seam = 1 - Smooth(0.4f, 1.4f, std::fabs(p - n / 2));
  c = Mix(c, RampColour(7, 0.9f), seam);
  // Studs every 40 pixels on both halves, lit from the upper left.
  float sx = std::fmod(x + 20.0f, 40.0f) - 20.0f;
  for (float sp : {2.2f, n - 2.2f}) {
    float d = std::hypot(sx, (p - sp) * 1.2f);
    if (d < 1.6f) c = RampColour(5, 0.9f - 0.25f * (sx + p - sp) / 1.6f);
  }
  return c;
}

// ---- The palm over the wrap across ----------------------------------------

// A palm stands in front of everything at the wrap, half a width from the
// sun, its trunk over the column where the floor's grid meets its mirror
// image. It is drawn as tapered strokes into a mask of samples; the mask
// wraps across, so the crown reaches in from both edges.
constexpr float kPalmCrownY = 84.0f;

void PalmStroke(std::vector<uint8_t>& mask, float x0, float y0, float x1, float y1, float r0,
                float r1) {
  float ax = std::min(x0, x1) - std::max(r0, r1), bx = std::max(x0, x1) + std::max(r0, r1);
  float ay = std::min(y0, y1) - std::max(r0, r1), by = std::max(y0, y1) + std::max(r0, r1);
  float vx = x1 - x0, vy = y1 - y0, len2 = std::max(vx * vx + vy * vy, 1e-6f);
  for (int sy = static_cast<int>(std::floor(ay * kSs)); sy <= static_cast<int>(by * kSs); ++sy) {
    if (sy < 0 || sy >= kHH) continue;
    for (int sx = static_cast<int>(std::floor(ax * kSs)); sx <= static_cast<int>(bx * kSs); ++sx) {
      float px = (sx + 0.5f) / kSs, py = (sy + 0.5f) / kSs;
      float t = Clamp01(((px - x0) * vx + (py - y0) * vy) / len2);
      float d = std::hypot(px - x0 - vx * t, py - y0 - vy * t);
      if (d <= r0 + (r1 - r0) * t)
        mask[static_cast<size_t>(sy) * kHW + ((sx % kHW) + kHW) % kHW] = 1;
    }
  }
}

float PalmTrunkX(float y) {
  float up = std::max(0.0f, (kHorizon - y) / (kHorizon - kPalmCrownY));
  return 2.5f * up * up;
}

void DrawPalm(std::vector<uint8_t>& mask) {
  // The trunk, from below the bottom edge up to the crown, in short pieces
  // that bulge a little at every ring.
  for (float y = kH + 4; y > kPalmCrownY; y -= 0.5f) {
    float up = (kH + 4 - y) / (kH + 4 - kPalmCrownY);
    float ring = std::fmod(y, 5.0f) < 1.0f ? 0.5f : 0.0f;
    float r = 7.0f - 3.6f * up + ring;
    PalmStroke(mask, PalmTrunkX(y), y, PalmTrunkX(y - 0.5f), y - 0.5f, r, r);
  }
  // Fronds: arcs out of the crown that droop under their own weight, with
  // leaflets hanging from both sides, longest in the middle.
  struct Frond {
    float angle, length, droop;
  };
  static const Frond kFronds[] = {{4, 52, 0.46f},   {28, 46, 0.52f},  {55, 33, 0.55f},
                                  {80, 24, 0.6f},   {104, 25, 0.62f}, {128, 35, 0.55f},
                                  {153, 47, 0.5f},  {178, 53, 0.44f}, {-22, 34, 0.3f},
                                  {203, 35, 0.32f}, {-50, 19, 0.25f}, {232, 20, 0.25f}};
  float cx = PalmTrunkX(kPalmCrownY), cy = kPalmCrownY;
  for (const Frond& f : kFronds) {
    float a = f.angle * 3.14159265f / 180;
    auto at = [&](float t, float& x, float& y) {
      x = cx + f.length * t * std::cos(a);
      y = cy - f.length * t * std::sin(a) + f.droop * f.length * t * t;
    };
    const int steps = 24;
    for (int i = 0; i < steps; ++i) {
      float t0 = float(i) / steps, t1 = float(i + 1) / steps, x0, y0, x1, y1;
      at(t0, x0, y0), at(t1, x1, y1);
      PalmStroke(mask, x0, y0, x1, y1, 1.3f - 0.9f * t0, 1.3f - 0.9f * t1);
      if (i < 3 || i % 2) continue;
      float tx = x1 - x0, ty = y1 - y0, tl = std::hypot(tx, ty);
      tx /= tl, ty /= tl;
      float leaf = 2.0f + 6.5f * std::pow(std::sin(3.14159265f * t1), 0.7f) * (1 - 0.3f * t1);
      for (float side : {-1.0f, 1.0f}) {
        float lx = 0.8f * tx - side * ty * 0.6f, ly = 0.8f * ty + side * tx * 0.6f + 0.45f;
        float ll = std::hypot(lx, ly);
        lx /= ll, ly /= ll;
        PalmStroke(mask, x1, y1, x1 + lx * leaf, y1 + ly * leaf, 0.8f, 0.35f);
      }
    }
  }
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

// Lambert shading of a bevel whose height rises over `width` samples from
// the edge; `spec`, when given, gets the highlight of a polished surface.
float Bevel(const Field& f, int x, int y, float width, float* spec = nullptr) {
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
  if (spec) {
    // Half way between the light and the viewer, straight in front.
    float hx = lx, hy = ly, hz = lz + 1, hl = std::sqrt(hx * hx + hy * hy + hz * hz);
    *spec = std::pow(std::max(0.0f, (nx * hx + ny * hy + nz * hz) / (len * hl)), 24.0f);
  }
  return (nx * lx + ny * ly + nz * lz) / len;
}

bool InPlate(float x, float y) {
  if (x < kPlateX0 || x > kPlateX1 || y < kPlateY0 || y > kPlateY1) return false;
  // Cut corners.
  float c = 6;
  float dx = std::min(x - kPlateX0, kPlateX1 - x), dy = std::min(y - kPlateY0, kPlateY1 - y);
  return dx + dy >= c;
}

// The signature: the 8 x 8 font with a pixel more between the letters, so
// that no two run together, bottom right, clear of the rail, the palm and
// the edge.
constexpr const char* kSignature = "tarn/zenth '95";
constexpr int kSignAdvance = 9;
bool InSignature(int px, int py) {
  const int len = 14;
  const int x0 = kW - len * kSignAdvance - 18, y0 = kH - kRailBottom - 8 - 6;
  if (py < y0 || py >= y0 + 8 || px < x0 || px >= x0 + len * kSignAdvance) return false;
  int ci = (px - x0) / kSignAdvance, gx = (px - x0) % kSignAdvance;
  if (gx >= 8) return false;
  uint8_t ch = static_cast<uint8_t>(kSignature[ci]);
  return (pc::kFont8x8[ch][py - y0] >> (7 - gx)) & 1;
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
  std::vector<uint8_t> palm(kHW * kHH);
  DrawPalm(palm);
  auto in_palm = [&](int sx, int sy) {
    sx = ((sx % kHW) + kHW) % kHW;
    return sy >= 0 && sy < kHH && palm[static_cast<size_t>(sy) * kHW + sx];
  };

  std::vector<Rgb> hi(kHW * kHH);
  // Per sample, the ramps its layer draws with (bit r for ramp r).
  std::vector<uint8_t> ramps(kHW * kHH);
  std::vector<uint8_t> undithered(kW * kH);
  constexpr uint8_t kSkyRamps = 1 << 0 | 1 << 1 | 1 << 5, kSunRamps = 1 << 1,
                    kFarRamps = 1 << 2 | 1 << 0 | 1 << 1, kNearRamps = 1 << 3 | 1 << 0 | 1 << 1,
                    kFloorRamps = 1 << 4 | 1 << 7 | 1 << 1 | 1 << 0, kSteelRamps = 1 << 5,
                    kGoldRamps = 1 << 6, kRailRamps = 1 << 5 | 1 << 7;
  for (int y = 0; y < kHH; ++y)
    for (int x = 0; x < kHW; ++x) {
      float fx = (x + 0.5f) / kSs, fy = (y + 0.5f) / kSs;
      size_t i = static_cast<size_t>(y) * kHW + x;
      Rgb c;
      uint8_t r = 0;
      if (InRail(fy)) {
        c = Rail(fx, fy);
        r = kRailRamps;
      } else if (fy >= kHorizon) {
        c = Floor(fx, fy);
        r = kFloorRamps;
      } else {
        bool hit = false, flat = false;
        c = Mountains(fx, fy, hit, flat);
        if (flat && !plate[i]) undithered[static_cast<size_t>(y / kSs) * kW + x / kSs] = 1;
        if (hit) {
          r = fy >= std::floor(RidgeNear(fx)) ? kNearRamps : kFarRamps;
        } else if (Sun(fx, fy, c)) {
          // Undithered: the sun's rows are clean bands of its ramp.
          r = kSunRamps;
          if (!plate[i]) undithered[static_cast<size_t>(y / kSs) * kW + x / kSs] = 1;
        } else {
          c = Sky(fx, fy);
          r = kSkyRamps;
        }
      }
      if (palm[i] && !InRail(fy)) {
        // Backlit: a dark shape with a rim of the sun's light along every
        // edge that faces it, broken at the trunk's rings.
        float lx = WrapDx(kSunX, fx), ly = kSunY - fy, ll = std::hypot(lx, ly);
        int ox = static_cast<int>(std::lround(lx / ll * 1.3f * kSs));
        int oy = static_cast<int>(std::lround(ly / ll * 1.3f * kSs));
        // Only where the shape is thicker than a leaflet, so the crown
        // keeps a clean dark outline.
        bool rim = !in_palm(x + ox, y + oy) && in_palm(x - 2 * ox, y - 2 * oy);
        c = RampColour(3, 0.06f);
        r = kNearRamps | kSunRamps | kSkyRamps;
        undithered[static_cast<size_t>(y / kSs) * kW + x / kSs] = 1;
        if (rim) c = Mix(c, RampColour(0, 0.74f), 0.8f);
      }
      if (plate[i]) {
        // Brushed steel: fine streaks along the plate, darker towards the bottom.
        float brush = Fbm(fx, fy, 10, 1 / 3.0f, 91, 4);
        float shade = Bevel(plate_d, x, y, 3.0f * kSs);
        float v = 0.5f + 0.5f * (shade - 0.7f) + 0.18f * (brush - 0.5f) -
                  0.2f * (fy - kPlateY0) / (kPlateY1 - kPlateY0);
        c = RampColour(5, v);
        r = kSteelRamps;
        // Rivets in the corners.
        for (float rx : {kPlateX0 + 6, kPlateX1 - 6})
          for (float ry : {kPlateY0 + 7, kPlateY1 - 7}) {
            float d = std::hypot(fx - rx, fy - ry);
            if (d < 2.2f) c = RampColour(5, 0.95f - 0.25f * (fx - rx + fy - ry) / 2.2f - 0.15f * d);
          }
        // Soft shadow of the letters on the plate.
        float s = Smooth(0, 2.0f * kSs, shadow_d.d[i]);
        c = c * (1 - 0.55f * s);
      }
      if (title[i]) {
        // Polished gold: the bevels lit from the upper left with a hard
        // highlight, the face mirroring a bright sky over a dark horizon
        // just below its middle, and a few glints on the upper left corners.
        float spec = 0;
        float shade = Bevel(title_d, x, y, 1.8f * kSs, &spec);
        float edge = title_d.d[i] / kSs;  // pixels in from the edge
        float v = (fy - kTitleY) / (8 * kCell);
        float face = v < 0.54f ? 0.95f - 0.42f * Smooth(0, 0.54f, v)
                               : 0.34f + 0.36f * Smooth(0.54f, 1.0f, v);
        float bevel = 0.08f + 0.8f * Clamp01(shade) + 0.5f * spec;
        c = RampColour(6, Mix({bevel, 0, 0}, {face, 0, 0}, Smooth(1.4f, 2.2f, edge)).r);
        r = kGoldRamps;
      }
      if (float g = GlintAt(fx, fy); g > 0.02f && (title[i] || plate[i])) {
        c = Mix(c, {255, 255, 250}, Clamp01(std::sqrt(g) * 1.1f));
        r |= kGoldRamps | kSteelRamps;
      }
      hi[i] = c;
      ramps[i] = r;
    }

  // Down to one colour per pixel, then to the nearest palette entry.
  pc::PaletteBlock rgb{};
  std::array<Rgb, 256> pal;
  for (int r = 0; r < 8; ++r)
    for (int i = 0; i < 32; ++i) {
      Rgb c = RampColour(r, i / 31.0f);
      int n = r * 32 + i;
      // Multiples of 4, so the 6-bit DAC shows exactly these colours.
      rgb[n * 3 + 0] =
          static_cast<uint8_t>(std::lround(c.r / 4) * 4 > 252 ? 252 : std::lround(c.r / 4) * 4);
      rgb[n * 3 + 1] =
          static_cast<uint8_t>(std::lround(c.g / 4) * 4 > 252 ? 252 : std::lround(c.g / 4) * 4);
      rgb[n * 3 + 2] =
          static_cast<uint8_t>(std::lround(c.b / 4) * 4 > 252 ? 252 : std::lround(c.b / 4) * 4);
      pal[n] = {float(rgb[n * 3]), float(rgb[n * 3 + 1]), float(rgb[n * 3 + 2])};
    }
  static const float kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  std::vector<uint8_t> pixels(kW * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      Rgb sum;
      uint8_t allowed = 0;
      for (int sy = 0; sy < kSs; ++sy)
        for (int sx = 0; sx < kSs; ++sx) {
          size_t i = static_cast<size_t>(y * kSs + sy) * kHW + x * kSs + sx;
          sum = sum + hi[i];
          allowed |= ramps[i];
        }
      Rgb c = sum * (1.0f / (kSs * kSs));
      float dither = undithered[y * kW + x] ? 0.0f : (kBayer[y & 3][x & 3] / 16.0f - 0.5f) * 5.0f;
      c = c + Rgb{dither, dither, dither};
      int best = 0;
      float best_d = 1e30f;
      for (int n = 0; n < 256; ++n) {
        if (!(allowed >> (n / 32) & 1)) continue;
        float dr = c.r - pal[n].r, dg = c.g - pal[n].g, db = c.b - pal[n].b;
        float d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (d < best_d) best_d = d, best = n;
      }
      pixels[y * kW + x] = static_cast<uint8_t>(best);
    }
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // Light steel with a dark edge all round, darkest below and right,
      // so that it reads over the grid's lines.
      bool edge = false;
      for (int oy = -1; oy <= 1; ++oy)
        for (int ox = -1; ox <= 1; ++ox) edge = edge || InSignature(x + ox, y + oy);
      if (InSignature(x, y))
        pixels[y * kW + x] = 5 * 32 + 29;
      else if (InSignature(x - 1, y - 1))
        pixels[y * kW + x] = 5 * 32 + 1;
      else if (edge)
        pixels[y * kW + x] = 5 * 32 + 4;
    }

  std::vector<uint8_t> file = wave::gen::EncodePcx(pixels.data(), rgb.data());
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size() ||
      std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
