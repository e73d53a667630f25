// The camera frames whatever board is on screen: every shipped map, on the shapes of screen the
// game picks its field of view for, shows all its tiles below the top bar and inside the edges,
// and a small board is shown larger than a big one.
#include "engine/camera.h"
#include "engine/screen.h"
#include "gameflow/CameraViewMgr.h"
#include "ui/screens/RuleCaption.h"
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

// On a wide screen the board reaches down to the item bar, where a new rule's caption shows: a
// level that opens with one is framed clear of it, its top edge where it would be without, and
// stays so when the caption goes.
TEST_F(FramingTest, OnWideScreensTheBoardClearsARuleCaptionAndStaysPutWhenItGoes) {
  Boot({.level = 1});
  auto& screen = game->engine().Get<engine::Screen>();
  auto cam = engine::Camera::main();
  ASSERT_TRUE(cam);
  auto& captions = RuleCaption::Instance();
  auto setSeen = [](bool seen) {
    for (RuleKind k : {RuleKind::Stop, RuleKind::Yellow, RuleKind::Blue, RuleKind::Red})
      LocalSave::SetBool(RuleCaption::SeenKey(k), seen);
  };
  // Through the game's own level start, which is where a caption comes on.
  auto load = [&](int map) {
    gm().level_Map = map;
    gm().LoadLevel();
    Run(1);
  };
  int overlapsWithout = 0, withCaption = 0;
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{1024, 768}}) {
    screen.SetSize(w, h);
    cam->fieldOfView = CameraViewMgr::FieldOfViewFor(w, h);
    for (int map = 1; map <= gm().MaxLevelCount; ++map) {
      SCOPED_TRACE(::testing::Message() << "map " << map << " on " << w << "x" << h);
      setSeen(true);
      load(map);
      ASSERT_FALSE(captions.Shown());
      Box plain = TilesOnScreen();
      setSeen(false);
      load(map);
      if (!captions.Shown()) continue;
      ++withCaption;
      auto caption = engine::GameObject::Find("RuleCaption");
      ASSERT_TRUE(caption);
      engine::Vector2 c[4];
      dynamic_cast<engine::RectTransform&>(caption->transform()).GetScreenCorners(c);
      float top = std::max(c[1].y, c[2].y);
      if (plain.y0 < top) ++overlapsWithout;
      Box framed = TilesOnScreen();
      EXPECT_GE(framed.y0, top);
      EXPECT_NEAR(framed.y1, plain.y1, 0.01f * float(h)) << "the board's top edge moved";
      EXPECT_GE(framed.x0, 0);
      EXPECT_LE(framed.x1, float(w));
      captions.Dismiss();
      Run(2);
      Box after = TilesOnScreen();
      EXPECT_FLOAT_EQ(after.y0, framed.y0) << "the board jumped when the caption went";
      EXPECT_FLOAT_EQ(after.x0, framed.x0);
    }
  }
  EXPECT_GT(withCaption, 0) << "no shipped map opened with a caption";
  EXPECT_GT(overlapsWithout, 0) << "no map would have reached the caption: the case is not tested";
}

}  // namespace
}  // namespace screentest
