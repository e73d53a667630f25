// One-colour triangles, opaque or blended, filled by the front end's own span fill set exactly the pixels SDL's software
// renderer sets for them: the same frame drawn both ways is the same picture.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/sdl/Draw.h"
#include "platform/sdl/DrawFill.h"

namespace draw_fill_test {

using platform::DrawList;
using platform::V;

struct Output {
  SDL_Surface* surface;
  SDL_Renderer* renderer;
  explicit Output(int w, int h, bool ownFill) {
    surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer = SDL_CreateSoftwareRenderer(surface);
    SDL_Surface* s = surface;
    if (ownFill) platform::SetOutputSurface(renderer, [s] { return s; });
  }
  ~Output() {
    platform::SetOutputSurface(renderer, nullptr);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  std::vector<Uint32> Pixels() {
    SDL_RenderFlush(renderer);
    std::vector<Uint32> px(size_t(surface->w) * size_t(surface->h));
    for (int y = 0; y < surface->h; ++y)
      std::memcpy(px.data() + size_t(y) * size_t(surface->w),
                  static_cast<Uint8*>(surface->pixels) + size_t(y) * size_t(surface->pitch), size_t(surface->w) * 4);
    return px;
  }
};

// Draws `list` on a background on both outputs and counts the pixels that differ.
int Differences(const DrawList& list, const SDL_Rect* clip, int w, int h, int& drawn) {
  Output sdl(w, h, false), own(w, h, true);
  for (Output* o : {&sdl, &own}) {
    SDL_SetRenderDrawColor(o->renderer, 20, 40, 60, 255);
    SDL_RenderClear(o->renderer);
    SDL_RenderSetClipRect(o->renderer, clip);
    list.Replay(o->renderer);
  }
  std::vector<Uint32> a = sdl.Pixels(), b = own.Pixels();
  int diff = 0;
  drawn = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    diff += a[i] != b[i];
    drawn += a[i] != 0xFF14283Cu;
  }
  return diff;
}

TEST(DrawFill, TrianglesSetTheSamePixelsAsSdl) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> onScreen(-20.0f, 140.0f), small(-6.0f, 6.0f);
  std::uniform_int_distribution<int> byte(0, 255);
  // Runs of opaque triangles and of see-through ones (any alpha, none and whole among them).
  int n = 0;
  auto colour = [&] {
    Uint8 a = (n++ / 40) % 2 ? Uint8(byte(rng)) : 255;
    return SDL_Color{Uint8(byte(rng)), Uint8(byte(rng)), Uint8(byte(rng)), n % 7 == 0 ? Uint8(255) : a};
  };
  DrawList list;
  for (int i = 0; i < 400; ++i) {
    SDL_Color c = colour();
    SDL_FPoint a{onScreen(rng), onScreen(rng)};
    if (i % 3 == 0) {
      // Small ones, as a figure's faces are, and quads sharing a diagonal (the top-left rule
      // gives each pixel on it to one of the two).
      SDL_FPoint b{a.x + small(rng), a.y + small(rng)}, d{a.x + small(rng), a.y + small(rng)};
      SDL_FPoint e{b.x + d.x - a.x + small(rng) * 0.2f, b.y + d.y - a.y + small(rng) * 0.2f};
      list.Tri(V(a, c), V(b, c), V(e, c));
      SDL_Color c2 = colour();
      list.Tri(V(a, c2), V(e, c2), V(d, c2));
    } else {
      // Any size, either winding, corners off the surface, slivers.
      list.Tri(V(a, c), V({onScreen(rng), onScreen(rng)}, c), V({onScreen(rng), a.y + small(rng) * 0.1f}, c));
    }
  }
  // A fan of triangles in turn round a whole point, their edges through pixel centres, so the
  // top-left rule decides every pixel on them.
  const int fan[][2] = {{20, 0}, {20, 10}, {20, 20}, {10, 20}, {0, 20}, {-10, 20}, {-20, 20}, {-20, 6},
                        {-20, 0}, {-20, -20}, {-6, -20}, {0, -20}, {20, -20}, {20, -6}};
  constexpr int kFan = sizeof fan / sizeof fan[0];
  for (int i = 0; i < kFan; ++i) {
    SDL_Color f = colour();
    const int *p = fan[i], *q = fan[(i + 1) % kFan];
    list.Tri(V({60, 50}, f), V({60.0f + float(p[0]), 50.0f + float(p[1])}, f),
             V({60.0f + float(q[0]), 50.0f + float(q[1])}, f));
  }
  // Level and upright edges on whole pixels, an upright rectangle SDL fills as one, and what
  // only SDL draws: shaded corners, corners far off the output.
  SDL_Color c = colour(), c2 = colour();
  list.Tri(V({10, 10}, c), V({30, 10}, c), V({10, 25}, c));
  list.Tri(V({70, 5}, c), V({110, 30}, c2), V({80, 60}, c));
  list.Tri(V({-1e6f, 80}, c2), V({100, 70}, c2), V({90, 95}, c2));
  list.Tri(V({40, 40}, c), V({60, 40}, c), V({60, 70}, c));
  list.Tri(V({40, 40}, c), V({60, 70}, c), V({40, 70}, c));

  int drawn = 0;
  EXPECT_EQ(Differences(list, nullptr, 120, 100, drawn), 0);
  EXPECT_GT(drawn, 5000);  // it did draw
  const SDL_Rect clip{15, 22, 70, 41};
  EXPECT_EQ(Differences(list, &clip, 120, 100, drawn), 0);
  EXPECT_GT(drawn, 1000);
}

TEST(DrawFill, LeavesToSdlWhatItCannotMatch) {
  Output own(32, 32, true);
  const SDL_Color red{255, 0, 0, 255};
  SDL_Vertex one[3] = {V({1, 1}, red), V({20, 2}, red), V({5, 25}, red)};
  EXPECT_TRUE(platform::FillTriangles(own.renderer, one, 3, SDL_BLENDMODE_NONE));
  // Drawing into a picture, or at a scale, is SDL's.
  SDL_Texture* t = SDL_CreateTexture(own.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 8, 8);
  SDL_SetRenderTarget(own.renderer, t);
  EXPECT_FALSE(platform::FillTriangles(own.renderer, one, 3, SDL_BLENDMODE_NONE));
  SDL_SetRenderTarget(own.renderer, nullptr);
  SDL_DestroyTexture(t);
  SDL_RenderSetScale(own.renderer, 2, 2);
  EXPECT_FALSE(platform::FillTriangles(own.renderer, one, 3, SDL_BLENDMODE_NONE));
  // A renderer nobody gave a surface.
  Output sdl(32, 32, false);
  EXPECT_FALSE(platform::FillTriangles(sdl.renderer, one, 3, SDL_BLENDMODE_NONE));
}

}  // namespace draw_fill_test
