// The camera frames whatever board is on screen: every shipped map, on the shapes of screen the
// game picks its field of view for, shows all its tiles below the top bar and inside the edges,
// and a small board is shown larger than a big one.
#include "engine/camera.h"
#include "engine/screen.h"
#include "gameflow/CameraViewMgr.h"
#include "screens_fixture.h"

namespace screentest {
namespace {

class FramingTest : public ScreensTest {
 protected:
  // The screen rectangle the tiles of the board on screen cover, corners included.
  struct Box {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  };
  Box TilesOnScreen() {
    Box b;
    auto cam = engine::Camera::main();
    for (const auto& [v2, tile] : view().tileViews) {
      for (int i = 0; i < 6; ++i) {
        float a = engine::Mathf::PI / 3 * float(i);
        engine::Vector3 corner = tile->Trans->position() + engine::Vector3{0.48f * std::cos(a), 0.1f, 0.48f * std::sin(a)};
        engine::Vector3 p = cam->WorldToScreenPoint(corner);
        b.x0 = std::min(b.x0, p.x), b.x1 = std::max(b.x1, p.x);
        b.y0 = std::min(b.y0, p.y), b.y1 = std::max(b.y1, p.y);
      }
    }
    return b;
  }
};

TEST_F(FramingTest, EveryShippedMapFitsPortraitScreensAndSmallBoardsComeCloser) {
  Boot({.level = 1});
  auto& screen = game->engine().Get<engine::Screen>();
  auto cam = engine::Camera::main();
  ASSERT_TRUE(cam);
  for (auto [w, h] : {std::pair{1080, 1920}, std::pair{1080, 2400}}) {
    screen.SetSize(w, h);
    cam->fieldOfView = CameraViewMgr::FieldOfViewFor(w, h);
    float largest = 0;
    for (int map = 1; map <= gm().MaxLevelCount; ++map) {
      MapViewMgr::Instance().LoadLevel(map);
      Run(1);
      Box b = TilesOnScreen();
      SCOPED_TRACE(::testing::Message() << "map " << map << " on " << w << "x" << h);
      // Screen y grows upwards: the top bar takes the upper tenth.
      EXPECT_GE(b.x0, 0);
      EXPECT_LE(b.x1, float(w));
      EXPECT_GE(b.y0, 0.1f * float(h));
      EXPECT_LE(b.y1, 0.9f * float(h));
      float width = b.x1 - b.x0;
      largest = std::max(largest, width / float(w));
      if (map == 1) {
        EXPECT_GT(width, 0.45f * float(w)) << "the first board is shown small";
      }
    }
    EXPECT_GT(largest, 0.8f) << "the widest board does not use the screen";
  }
}

}  // namespace
}  // namespace screentest
