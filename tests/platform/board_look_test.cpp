// How the board reads on screen, worked out through the game's default camera: figures stand
// upright whichever way they face, and facing arrows never run into one another.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "boardscene/KelTools.h"
#include "board/LevelSource.h"
#include "platform/sdl/Figure.h"
#include "platform/sdl/Meshes.h"

namespace board_look {

using engine::Quaternion;
using engine::Vector3;
using platform::Affine;

struct P {
  float x, y;  // pixels, y down
};

// The main scene's camera: 57 degrees down, a 40 degree vertical field of view, a 9:16 screen.
struct DefaultCamera {
  Vector3 pos{0, 17.19f, -11.17f};
  Quaternion rot = Quaternion::Euler(57, 0, 0);
  float tanH = std::tan(20.0f * engine::Mathf::Deg2Rad);
  float w = 1080, h = 1920;
  Vector3 forward() const { return rot * Vector3::forward(); }
  P Project(Vector3 world) const {
    Vector3 q = rot.inverse() * (world - pos);
    float vx = 0.5f + 0.5f * q.x / (tanH * (w / h) * q.z), vy = 0.5f + 0.5f * q.y / (tanH * q.z);
    return {vx * w, (1 - vy) * h};
  }
};

const CharDir kDirs[] = {CharDir::UpperRight, CharDir::DownRight, CharDir::Down,
                         CharDir::DownLeft,   CharDir::UpperLeft, CharDir::Upper};

TEST(FigureOnScreen, StandsUprightAndTallerThanItsShouldersInEveryFacing) {
  DefaultCamera cam;
  // Off the screen's middle too, where perspective leans things most.
  for (Vector3 at : {Vector3{0, 0.1f, 0}, Vector3{-2.3f, 0.1f, 2.6f}, Vector3{2.3f, 0.1f, -1.8f}})
    for (CharDir dir : kDirs) {
      Affine world = Affine::TRS(at, KelTools::DirToQuat(dir), {1, 1, 1});
      Affine drawn = platform::LeanToViewer(world, at, cam.forward());
      P feet = cam.Project(drawn.Apply({0, 0, 0})), head = cam.Project(drawn.Apply({0, 0.9f, 0}));
      P left = cam.Project(drawn.Apply({-0.22f, 0.7f, 0})), right = cam.Project(drawn.Apply({0.22f, 0.7f, 0}));
      std::string where = "facing " + std::to_string(int(dir)) + " at x " + std::to_string(at.x);
      float dx = head.x - feet.x, dy = feet.y - head.y;
      ASSERT_GT(dy, 0) << where;  // the head above the feet
      EXPECT_LT(std::atan2(std::fabs(dx), dy) * engine::Mathf::Rad2Deg, 6.0f) << where;
      // A standing figure is taller than its head is wide; a toppled one is not. The steep
      // camera alone, drawn as it is, shows a diagonal figure's shoulders running up the screen.
      float height = std::hypot(dx, dy), shoulders = std::hypot(right.x - left.x, right.y - left.y);
      EXPECT_GT(height, 1.5f * shoulders) << where;
      float shoulderSlope = std::atan2(std::fabs(right.y - left.y), std::fabs(right.x - left.x));
      EXPECT_LT(shoulderSlope * engine::Mathf::Rad2Deg, 45.0f) << where;
    }
}

// A convex polygon on the screen.
using Poly = std::vector<P>;

bool Separated(const Poly& a, const Poly& b) {
  for (const Poly* s : {&a, &b})
    for (size_t i = 0; i < s->size(); ++i) {
      P p = (*s)[i], q = (*s)[(i + 1) % s->size()];
      float nx = q.y - p.y, ny = p.x - q.x;
      float a0 = 1e30f, a1 = -1e30f, b0 = 1e30f, b1 = -1e30f;
      for (P v : a) a0 = std::min(a0, nx * v.x + ny * v.y), a1 = std::max(a1, nx * v.x + ny * v.y);
      for (P v : b) b0 = std::min(b0, nx * v.x + ny * v.y), b1 = std::max(b1, nx * v.x + ny * v.y);
      if (a1 <= b0 || b1 <= a0) return true;
    }
  return false;
}

// The arrow as drawn, rim included: its head and its shaft.
std::vector<Poly> ArrowOnScreen(const DefaultCamera& cam, engine::Vector2Int tile, CharDir dir) {
  Vector3 at = KelTools::GetOffsetByV2(tile) + Vector3{0, 0.12f, 0};
  Affine world = Affine::TRS(at, KelTools::DirToQuat(dir), {1, 1, 1});
  P p[7];
  for (int i = 0; i < 7; ++i) {
    Vector3 q = platform::kFacingArrowCentre +
                (platform::kFacingArrow[i] - platform::kFacingArrowCentre) * platform::kFacingArrowRim;
    p[i] = cam.Project(world.Apply(q));
  }
  return {{p[0], p[1], p[2]}, {p[3], p[4], p[5], p[6]}};
}

TEST(FacingArrows, NoTwoArrowsOnAnyShippedMapTouch) {
  std::vector<board::LevelSource> levels;
  std::vector<std::string> problems;
  ASSERT_TRUE(board::LoadLevelSources(std::filesystem::path(HEXODUS_SOURCE_DIR) / "levels", levels, problems));
  ASSERT_FALSE(levels.empty());
  DefaultCamera cam;
  for (const auto& level : levels) {
    std::vector<std::vector<Poly>> arrows;
    for (const auto& c : level.chars) arrows.push_back(ArrowOnScreen(cam, c.v2, c.dir));
    for (size_t i = 0; i < arrows.size(); ++i)
      for (size_t j = i + 1; j < arrows.size(); ++j)
        for (const Poly& a : arrows[i])
          for (const Poly& b : arrows[j])
            EXPECT_TRUE(Separated(a, b)) << level.chars[i].name << " and " << level.chars[j].name << " on map "
                                         << level.number;
  }
  // The worst case whatever the maps hold: two neighbours facing each other.
  for (CharDir dir : kDirs) {
    engine::Vector2Int next = engine::Vector2Int{0, 0} + KelTools::DirToV2I(dir);
    CharDir back = KelTools::Opposite(dir);
    for (const Poly& a : ArrowOnScreen(cam, {0, 0}, dir))
      for (const Poly& b : ArrowOnScreen(cam, next, back)) EXPECT_TRUE(Separated(a, b)) << int(dir);
  }
}

}  // namespace board_look

namespace board_look {

// The figure in one colour, painted in grey (every colour the same grey, as a player who cannot
// tell the hues apart sees them), from the front or from behind, 128 pixels square.
std::vector<Uint8> GreyPicture(platform::FigureMark mark, bool fromBehind) {
  platform::FigurePose pose;
  pose.mark = mark;
  platform::Mesh mesh;
  platform::BuildFigure(pose, 0.02f, mesh);
  const int n = 128;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, n, n, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_RenderClear(r);
  // Looking down 30 degrees at the figure's middle.
  Quaternion look = Quaternion::Euler(30, fromBehind ? 0.0f : 180.0f, 0);
  Vector3 eye = Vector3{0, 0.45f, 0} - (look * Vector3::forward()) * 3.0f;
  auto toCam = [&](Vector3 p) { return look.inverse() * (p - eye); };
  std::vector<std::pair<float, size_t>> order;
  for (size_t i = 0; i < mesh.f.size(); ++i) {
    const auto& f = mesh.f[i];
    Vector3 a = toCam(mesh.v[f.a]), b = toCam(mesh.v[f.b]), c = toCam(mesh.v[f.c]);
    if (Vector3::Dot(Vector3::Cross(b - a, c - a), a) >= 0) continue;  // turned away
    order.push_back({a.z + b.z + c.z, i});
  }
  std::sort(order.begin(), order.end(), [](auto& x, auto& y) { return x.first > y.first; });
  const Uint8 grey[] = {150, 120, 100, 30, 190, 255, 20, 200};  // by slot
  for (auto [depth, i] : order) {
    const auto& f = mesh.f[i];
    SDL_Vertex v[3];
    uint16_t idx[3] = {f.a, f.b, f.c};
    for (int k = 0; k < 3; ++k) {
      Vector3 q = toCam(mesh.v[idx[k]]);
      Uint8 g = grey[int(f.slot)];
      v[k] = {{n * 0.5f + q.x / q.z * n * 2.2f, n * 0.5f - q.y / q.z * n * 2.2f}, {g, g, g, 255}, {0, 0}};
    }
    SDL_RenderGeometry(r, nullptr, v, 3, nullptr, 0);
  }
  SDL_RenderPresent(r);
  std::vector<Uint8> out(size_t(n) * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) out[size_t(y) * n + x] = Uint8(static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x]);
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(s);
  return out;
}

TEST(ColourMarks, TheFourFiguresDifferInGreyFromTheFrontAndFromBehind) {
  using platform::FigureMark;
  const std::pair<FigureMark, const char*> colours[] = {
      {FigureMark::None, "white"}, {FigureMark::Turn, "yellow"}, {FigureMark::Frost, "blue"}, {FigureMark::Crown, "red"}};
  for (bool behind : {false, true})
    for (size_t i = 0; i < 4; ++i)
      for (size_t j = i + 1; j < 4; ++j) {
        auto a = GreyPicture(colours[i].first, behind), b = GreyPicture(colours[j].first, behind);
        int differ = 0;
        for (size_t k = 0; k < a.size(); ++k) differ += std::abs(int(a[k]) - int(b[k])) > 40;
        EXPECT_GT(differ, 40) << colours[i].second << " and " << colours[j].second << (behind ? " from behind" : "");
      }
}

}  // namespace board_look

namespace board_look {

TEST(Icons, RestartAndRotateShowDifferentShapes) {
  // The white glyphs of the two buttons, compared where either has one.
  auto glyph = [](const char* name) {
    std::vector<bool> on;
    auto path = std::filesystem::path(HEXODUS_SOURCE_DIR) / "assets/Resources/Atlas/UI" / (std::string(name) + ".png");
    SDL_Surface* s = IMG_Load(path.c_str());
    EXPECT_TRUE(s) << path;
    if (!s) return on;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    for (int y = 0; y < c->h; ++y)
      for (int x = 0; x < c->w; ++x) {
        Uint32 p = static_cast<Uint32*>(c->pixels)[y * (c->pitch / 4) + x];
        on.push_back(((p >> 16) & 255) > 240 && ((p >> 8) & 255) > 240 && (p & 255) > 240);
      }
    SDL_FreeSurface(c);
    return on;
  };
  auto a = glyph("btn_restart"), b = glyph("btn_rotate");
  ASSERT_EQ(a.size(), b.size());
  int both = 0, either = 0;
  for (size_t i = 0; i < a.size(); ++i) both += a[i] && b[i], either += a[i] || b[i];
  ASSERT_GT(either, 0);
  EXPECT_LT(double(both) / either, 0.4);
}

}  // namespace board_look
