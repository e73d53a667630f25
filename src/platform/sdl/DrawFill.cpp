#include "platform/sdl/DrawFill.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace platform {

namespace {

struct Output {
  SDL_Renderer* renderer;
  std::function<SDL_Surface*()> surface;
};

std::vector<Output>& Outputs() {
  static std::vector<Output> outputs;
  return outputs;
}

// Corners this far out keep every product of the edge tests well inside an int (SDL's, and the
// ones here); farther out SDL draws them itself.
constexpr float kReach = 4096.0f;

bool SameColour(SDL_Color a, SDL_Color b) {
  Uint32 x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

// Whether SDL's software renderer could take the two triangles for an upright rectangle and
// fill that instead (it looks for two in a row on four corners with two x and two y values).
// Said of more pairs than SDL takes: those are left to SDL.
bool MaybeRectangle(const SDL_Vertex* t) {
  float xs[2] = {t[0].position.x, 0}, ys[2] = {t[0].position.y, 0};
  int nx = 1, ny = 1;
  for (int i = 1; i < 6; ++i) {
    float x = t[i].position.x, y = t[i].position.y;
    if (x != xs[0] && (nx == 1 || x != xs[1])) {
      if (nx == 2) return false;
      xs[nx++] = x;
    }
    if (y != ys[0] && (ny == 1 || y != ys[1])) {
      if (ny == 2) return false;
      ys[ny++] = y;
    }
  }
  return true;
}

// The floor of k / m (m > 0) kept as k moves by a fixed step each row.
struct Stepper {
  int32_t q = 0, r = 0, m = 1, dq = 0, dr = 0;
  void Init(int32_t k, int32_t mm, int32_t step) {
    m = mm;
    q = k / m, r = k % m;
    if (r < 0) r += m, --q;
    dq = step / m, dr = step % m;
    if (dr < 0) dr += m, --dq;
  }
  void Next() {
    r += dr;
    int32_t carry = r >= m;
    r -= carry * m;
    q += dq + carry;
  }
};

// SDL blends a blended triangle's pixels onto the output by copying, from a picture of the
// triangle, each channel as (source * a >> 8) + (output * (255 - a) >> 8), the alpha channel's
// source taken as opaque: that is what its blitter for this pixel format does on this kind of
// machine. A different blitter (another processor) rounds otherwise, so the first use checks
// the rule against SDL's own blit, and blended triangles stay SDL's when it does not hold.
// Two channels are worked at once, each in its own half-word: a channel times `keep` stays under
// 65536, so neither product nor its shifted quotient reaches the other channel, and a channel's
// sum stays under 256.
struct Blend {
  Uint32 add;  // every channel's (source * a >> 8), in place
  Uint32 keep;
  explicit Blend(Uint32 argb) {
    Uint32 a = argb >> 24;
    keep = 255 - a;
    add = 0;
    for (int c = 0; c < 4; ++c) add |= (((c == 3 ? 255 : (argb >> (8 * c)) & 255) * a) >> 8) << (8 * c);
  }
  Uint32 Over(Uint32 d) const {
    Uint32 rb = (((d & 0x00FF00FFu) * keep) >> 8) & 0x00FF00FFu;
    Uint32 ag = ((((d >> 8) & 0x00FF00FFu) * keep) >> 8) & 0x00FF00FFu;
    return add + (rb | ag << 8);
  }
};

bool BlendMatchesSdl() {
  static const bool matches = [] {
    constexpr int kW = 256, kH = 8;
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    bool same = src && dst;
    std::vector<Uint32> under(size_t(kW) * kH);
    auto at = [](SDL_Surface* s, int x, int y) { return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch) + x; };
    for (int y = 0; same && y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        Uint32 a = Uint32(x) == 0 ? 1 : Uint32(x) == 255 ? 254 : Uint32(x);
        Uint32 c = Uint32(y * 37 + x * 11) & 255;
        *at(src, x, y) = a << 24 | c << 16 | (255 - c) << 8 | (Uint32(y * 29) & 255);
        under[size_t(y) * kW + size_t(x)] = *at(dst, x, y) = Uint32(y % 2 ? 255 : x) << 24 | (255 - c) << 16 | c << 8 | Uint32(x);
      }
    same = same && SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND) == 0 && SDL_BlitSurface(src, nullptr, dst, nullptr) == 0;
    for (int y = 0; same && y < kH; ++y)
      for (int x = 0; same && x < kW; ++x) same = Blend(*at(src, x, y)).Over(under[size_t(y) * kW + size_t(x)]) == *at(dst, x, y);
    if (src) SDL_FreeSurface(src);
    if (dst) SDL_FreeSurface(dst);
    return same;
  }();
  return matches;
}

// One triangle, within `clip` (inside the surface): SDL's software renderer takes the corners
// to whole pixels (truncated) and doubles them, so that a pixel's centre (2x + 1, 2y + 1) is a
// whole point, and sets the pixels whose centres pass the three edge tests, those on an edge by
// the top-left rule. `paint(p, lo, hi)` paints pixels [lo, hi] of row `p`.
template <class Paint>
void FillTriangle(Uint8* pixels, int pitch, const SDL_Rect& clip, const SDL_Vertex* v, const Paint& paint) {
  int32_t px[3], py[3];
  for (int i = 0; i < 3; ++i) {
    px[i] = int32_t(v[i].position.x) * 2;
    py[i] = int32_t(v[i].position.y) * 2;
  }
  int32_t area = (px[1] - px[0]) * (py[2] - py[0]) - (py[1] - py[0]) * (px[2] - px[0]);
  if (area == 0) return;
  const bool clockwise = area > 0;
  const int32_t sign = clockwise ? 1 : -1;

  // The bounding box in whole pixels, its far edges excluded, within the clip.
  const int32_t x0 = std::max(std::min({px[0], px[1], px[2]}) / 2, clip.x);
  const int32_t y0 = std::max(std::min({py[0], py[1], py[2]}) / 2, clip.y);
  const int32_t x1 = std::min(std::max({px[0], px[1], px[2]}) / 2, clip.x + clip.w);
  const int32_t y1 = std::min(std::max({py[0], py[1], py[2]}) / 2, clip.y + clip.h);
  if (x0 >= x1 || y0 >= y1) return;

  // Each edge's test at pixel x of a row is k + d * x >= 0, k stepping by e from row to row:
  // an edge with d > 0 bounds the span on the left (x >= ceil(-k / d) = -floor(k / d)), one
  // with d < 0 on the right (x <= floor(k / -d)), a level one lets the row through or not. The
  // three d add up to nothing, so a triangle has one left and two right edges, two left and one
  // right, or one of each and a level one.
  Stepper left[2], right[2];
  int nl = 0, nr = 0;
  int32_t levelK = 0, levelE = 0;
  static constexpr int kFrom[3] = {1, 2, 0}, kTo[3] = {2, 0, 1};
  for (int i = 0; i < 3; ++i) {
    int32_t ax = px[kFrom[i]], ay = py[kFrom[i]], bx = px[kTo[i]], by = py[kTo[i]];
    bool topLeft = clockwise ? (ay == by && ax < bx) || by < ay : (ay == by && bx < ax) || ay < by;
    int32_t cy = 2 * y0 + 1;
    int32_t k = sign * ((bx - ax) * (cy - ay) - (by - ay) * (1 - ax)) + (topLeft ? 0 : -1);
    int32_t d = -2 * sign * (by - ay), e = 2 * sign * (bx - ax);
    if (d > 0)
      left[nl++].Init(k, d, e);
    else if (d < 0)
      right[nr++].Init(k, -d, e);
    else
      levelK = k, levelE = e;
  }

  Uint8* row = pixels + ptrdiff_t(y0) * pitch;
  const int32_t last = x1 - 1;
  auto span = [&](int32_t lo, int32_t hi) {
    paint(reinterpret_cast<Uint32*>(row), std::max(lo, x0), std::min(hi, last));
  };
  if (nl == 2) {
    for (int32_t y = y0; y < y1; ++y, row += pitch) {
      span(std::max(-left[0].q, -left[1].q), right[0].q);
      left[0].Next(), left[1].Next(), right[0].Next();
    }
  } else if (nr == 2) {
    for (int32_t y = y0; y < y1; ++y, row += pitch) {
      span(-left[0].q, std::min(right[0].q, right[1].q));
      left[0].Next(), right[0].Next(), right[1].Next();
    }
  } else {
    for (int32_t y = y0; y < y1; ++y, row += pitch, levelK += levelE) {
      if (levelK >= 0) span(-left[0].q, right[0].q);
      left[0].Next(), right[0].Next();
    }
  }
}

}  // namespace

void SetOutputSurface(SDL_Renderer* r, std::function<SDL_Surface*()> surface) {
  auto& outs = Outputs();
  std::erase_if(outs, [r](const Output& o) { return o.renderer == r; });
  if (r && surface) outs.push_back({r, std::move(surface)});
}

bool FillTriangles(SDL_Renderer* r, const SDL_Vertex* v, int count, SDL_BlendMode blend) {
  auto& outs = Outputs();
  auto it = std::find_if(outs.begin(), outs.end(), [r](const Output& o) { return o.renderer == r; });
  if (it == outs.end() || count < 3 || SDL_GetRenderTarget(r)) return false;
  if (blend != SDL_BLENDMODE_NONE && (blend != SDL_BLENDMODE_BLEND || !BlendMatchesSdl())) return false;
  float sx = 0, sy = 0;
  SDL_RenderGetScale(r, &sx, &sy);
  SDL_Rect view;
  SDL_RenderGetViewport(r, &view);
  if (sx != 1.0f || sy != 1.0f || view.x != 0 || view.y != 0) return false;
  // What is queued goes first: it lies under these.
  SDL_RenderFlush(r);
  SDL_Surface* s = it->surface();
  int ow = 0, oh = 0;
  if (!s || SDL_MUSTLOCK(s) || s->format->BytesPerPixel != 4 || SDL_GetRendererOutputSize(r, &ow, &oh) != 0 ||
      ow != s->w || oh != s->h)
    return false;
  // SDL blends through a picture in the output's format when that has alpha: the rule above.
  if (blend == SDL_BLENDMODE_BLEND && s->format->format != SDL_PIXELFORMAT_ARGB8888) return false;
  SDL_Rect clip{0, 0, s->w, s->h};
  SDL_IntersectRect(&clip, &view, &clip);
  if (SDL_RenderIsClipEnabled(r)) {
    SDL_Rect c;
    SDL_RenderGetClipRect(r, &c);
    if (!SDL_IntersectRect(&clip, &c, &clip)) return true;  // nothing of them shows
  }

  // Triangles this cannot match go to SDL, in runs, between the ones filled here.
  int sdlFirst = -1, sdlCount = 0;
  auto toSdl = [&] {
    if (sdlCount == 0) return;
    SDL_SetRenderDrawBlendMode(r, blend);
    SDL_RenderGeometry(r, nullptr, v + sdlFirst, sdlCount, nullptr, 0);
    SDL_RenderFlush(r);
    sdlFirst = -1, sdlCount = 0;
  };
  auto keep = [&](int first, int n) {
    if (sdlCount > 0 && sdlFirst + sdlCount != first) toSdl();
    if (sdlCount == 0) sdlFirst = first;
    sdlCount += n;
  };
  auto* pixels = static_cast<Uint8*>(s->pixels);
  // Most faces differ in colour from the one before: the output's usual format is mapped here.
  const bool argb = s->format->format == SDL_PIXELFORMAT_ARGB8888;
  auto map = [&](SDL_Color c) {
    return argb ? Uint32(c.a) << 24 | Uint32(c.r) << 16 | Uint32(c.g) << 8 | c.b : SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a);
  };
  SDL_Color mapped = v[0].color;
  Uint32 colour = map(mapped);
  Blend over(colour);
  for (int i = 0; i + 2 < count;) {
    const SDL_Vertex* t = v + i;
    if (i + 5 < count && SameColour(t[0].color, t[3].color) && SameColour(t[0].color, t[4].color) &&
        SameColour(t[0].color, t[5].color) && MaybeRectangle(t)) {
      keep(i, 6);  // SDL fills these two as one rectangle
      i += 6;
      continue;
    }
    bool mine = SameColour(t[0].color, t[1].color) && SameColour(t[0].color, t[2].color);
    for (int k = 0; k < 3; ++k)
      mine = mine && std::abs(t[k].position.x) < kReach && std::abs(t[k].position.y) < kReach;
    if (mine) {
      toSdl();
      if (!SameColour(t[0].color, mapped)) {
        mapped = t[0].color;
        colour = map(mapped);
        over = Blend(colour);
      }
      if (blend == SDL_BLENDMODE_NONE || over.keep == 0)  // what it blends is opaque: a copy
        FillTriangle(pixels, s->pitch, clip, t, [colour](Uint32* p, int32_t lo, int32_t hi) {
          for (int32_t x = lo; x <= hi; ++x) p[x] = colour;
        });
      else if (over.keep != 255)  // a clear one leaves every pixel as it was
        FillTriangle(pixels, s->pitch, clip, t, [&over](Uint32* p, int32_t lo, int32_t hi) {
          for (int32_t x = lo; x <= hi; ++x) p[x] = over.Over(p[x]);
        });
    } else {
      keep(i, 3);
    }
    i += 3;
  }
  toSdl();
  return true;
}

}  // namespace platform
