// The red flash on the body's own material, and motions that outlive their level.
#include <cmath>

#include "gameflow/play_fixture.h"

using engine::Color;
using engine::Vector2Int;
using namespace playtest;

namespace {

class MotionTest : public PlayTest {
 protected:
  Color BodyColour(CharBase* c) { return c->renderer->material()->GetColor("_Color"); }
  // The four channel differences are summed, so the 1e-4 tolerance covers the colour as a whole,
  // alpha included.
  static bool Near(Color a, Color b) {
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) + std::fabs(a.a - b.a) < 1e-4f;
  }
};

TEST_F(MotionTest, SixShortFlashesTakeOnePointTwoSecondsOnTheBodysOwnMaterial) {
  LoadLevel("budget 9\ntile 0 0\ntile 0 1\nchar blue 0 0 Upper\nchar blue 0 1 Upper\n");
  CharBase* a = at({0, 0});
  CharBase* b = at({0, 1});
  const Color base = BodyColour(a);
  int start = frame();
  // Each flash is expected to take twice the 0.1 s passed here, so six of them last 6 x 0.2 = 1.2
  // s, or 72 frames at 60 a second.
  a->TryFlash(6, 0.1f, 0.0f, FlashType::Main);
  int peaks = 0;
  int end = FrameWhen([&] {
    // The count is a side effect of the wait's predicate, so it comes to six only if the predicate
    // sees every peak exactly once.
    if (Near(BodyColour(a), CharMoveProxy::kFlashColor)) ++peaks;
    return !a->charMoveProxy->IsFlashing();
  });
  EXPECT_EQ(end, start + Frames(1.2));
  EXPECT_EQ(peaks, 6);
  EXPECT_TRUE(Near(BodyColour(a), base));
  // The other character's body, made from the same material, was never touched.
  EXPECT_NE(a->renderer->material(), b->renderer->material());
  EXPECT_EQ(BodyColour(b), base);
}

TEST_F(MotionTest, AFlashStartedDuringAnotherStillReturnsToTheBodysColour) {
  LoadLevel("budget 9\ntile 0 0\ntile 0 1\nchar white 0 0 Upper\n");
  CharBase* c = at({0, 0});
  const Color base = BodyColour(c);
  c->TryFlash(1, 0.4f, 0.0f, FlashType::Main);
  game->RunFrames(10);
  // Proves that the second flash starts from a tinted body. Started from the base colour, a flash
  // that returns to whatever it found would pass too.
  ASSERT_NE(BodyColour(c), base);
  c->TryFlash(1, 0.4f, 0.0f, FlashType::Main);
  FrameWhen([&] { return !c->charMoveProxy->IsFlashing(); });
  EXPECT_TRUE(Near(BodyColour(c), base));
}

TEST_F(MotionTest, ARestartWhileABumpedYellowWaitsToTurnLeavesTheNewLevelAlone) {
  const char* level = "budget 9\ntile 0 0\ntile 0 1\ntile 0 2\nchar white 0 0 Upper\nchar yellow 0 1 Upper\n";
  LoadLevel(level);
  Tap({0, 0});
  game->RunFrames(Frames(0.3 + 0.4) + 5);  // the yellow has been bumped; its turn is 5/3 s away
  ASSERT_EQ(at({0, 1})->charInfo->charDir, CharDir::UpperRight);
  gm().LoadLevel();
  game->log().sink().Clear();
  // Outlasts the old level's pending turn, had it survived the restart: 5/3 s of waiting plus 0.4
  // s of turning is about 2.1 s.
  game->RunSeconds(4.0f);
  CharBase* y = at({0, 1});
  EXPECT_EQ(y->charInfo->charDir, CharDir::Upper);
  EXPECT_NEAR(y->Trans->eulerAngles().y, 0.0f, 0.01f);
  EXPECT_TRUE(PlayDriver::BoardIdle());
  for (auto& line : game->log().lines()) EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
}

}  // namespace
