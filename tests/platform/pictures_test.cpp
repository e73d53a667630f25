// The picture cache holds pictures by their weight in bytes, and never drops what the frame drew.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/sdl/Pictures.h"

namespace pictures_test {

SDL_Surface* Plain(int w, int h) { return SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888); }

TEST(PictureCache, KeepsWithinItsByteBudgetButNeverDropsWhatThisFrameUses) {
  SDL_Surface* target = Plain(64, 64);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
  ASSERT_TRUE(r);
  {
    const size_t big = 400 * 300 * 4;  // one "screen-size" panel
    platform::PictureCache cache(r, 2 * big + 1000);
    int made = 0;
    auto get = [&](const std::string& key, int w, int h) {
      return cache.Get(key, [&] {
        ++made;
        return Plain(w, h);
      });
    };
    // Many small ones and big ones over a few frames: the big ones push the old ones out.
    for (int i = 0; i < 50; ++i) get("small" + std::to_string(i), 8, 8);
    cache.EndFrame();
    for (int i = 0; i < 4; ++i) {
      get("big" + std::to_string(i), 400, 300);
      cache.EndFrame();
      EXPECT_LE(cache.bytes(), 2 * big + 1000) << i;
    }
    // Recently used ones stay: no new picture made for the last big one.
    int before = made;
    get("big3", 400, 300);
    EXPECT_EQ(made, before);
    // A frame that needs more than the budget keeps all it drew until the frame is over.
    for (int i = 10; i < 14; ++i) ASSERT_TRUE(get("big" + std::to_string(i), 400, 300));
    cache.EndFrame();
    before = made;
    for (int i = 10; i < 14; ++i) get("big" + std::to_string(i), 400, 300);
    EXPECT_EQ(made, before);
  }
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(target);
}

// The pixel loops' rounding must give what std::lround gives: halves away from zero, and the
// float just below a half rounding down (adding 0.5 in float would carry it up).
TEST(PictureRounding, MatchesLroundOnHalvesAndTheirNeighbours) {
  for (float v : {0.0f, -0.0f, 0.5f, 1.5f, 2.5f, 254.5f, 255.49998f, -0.5f, -2.5f, 1e7f + 1.0f, 8388609.0f, 3e9f / 2})
    for (float x : {std::nextafter(v, -1e30f), v, std::nextafter(v, 1e30f)})
      EXPECT_EQ(platform::RoundHalfAway(x), std::lround(x)) << x;
}

}  // namespace pictures_test
