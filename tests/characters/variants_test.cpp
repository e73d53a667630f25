// The colours: yellow turns clockwise when bumped, blue ignores taps and turns white, red
// mounts the first character it meets and carries it from then on.
#include "engine/physics.h"
#include "gameflow/play_fixture.h"

using engine::Vector2Int;
using namespace playtest;

namespace {

class VariantTest : public PlayTest {
 protected:
  // Taps `v` once taps are allowed, then waits for the board to rest.
  void Move(Vector2Int v) {
    ASSERT_TRUE(driver.WaitIdle());
    Tap(v);
    ASSERT_TRUE(driver.WaitIdle());
  }
  static int CountNamed(const std::string& name) {
    int n = 0;
    engine::engine().ForEachObject([&](engine::GameObject& g) { n += g.name() == name; });
    return n;
  }
};

TEST_F(VariantTest, YellowTurnsOneStepClockwisePerBumpAndComesRoundAfterSix) {
  LoadLevel("budget 20\ntile 0 0\ntile 0 1\ntile 0 2\nchar white 0 0 Upper\nchar yellow 0 1 DownLeft\n");
  CharBase* y = at({0, 1});
  for (int k = 1; k <= 6; ++k) {
    ASSERT_TRUE(driver.WaitIdle());
    Tap({0, 0});
    // The model turns at the bump (0.4 s into the motion); the body follows 5/3 s later.
    FrameWhen([&] { return Fired(y, "Hitted") && y->char_Ani->setTriggers().size() >= size_t(k); });
    EXPECT_EQ(int(y->charInfo->charDir), (3 + k) % 6) << k;
    float before = y->Trans->eulerAngles().y;
    FrameWhen([&] { return y->charMoveProxy->moveTween && y->charMoveProxy->moveTween->IsActive(); }, 200);
    game->RunFrames(12);  // half way through the 0.4 s turn
    float mid = y->Trans->eulerAngles().y;
    ASSERT_TRUE(driver.WaitIdle());
    float after = y->Trans->eulerAngles().y;
    EXPECT_NEAR(engine::Mathf::DeltaAngle(before, after), 60.0f, 0.01f) << k;
    EXPECT_NEAR(engine::Mathf::DeltaAngle(before, mid) + engine::Mathf::DeltaAngle(mid, after), 60.0f, 0.01f) << k;
    EXPECT_GT(engine::Mathf::DeltaAngle(before, mid), 0.0f) << k;  // clockwise, through 360
  }
  EXPECT_EQ(y->charInfo->charDir, CharDir::DownLeft);
  // Six bumps, three sparks each, all taken from and handed back to the pool.
  EXPECT_EQ(CountNamed("FXHit(Clone)"), 3);
}

TEST_F(VariantTest, BlueIgnoresTapsUntilABumpTurnsItWhite) {
  LoadLevel("budget 9\ntile 0 0\ntile 0 1\ntile 1 0\ntile 1 1\nchar white 0 0 Upper\nchar blue 0 1 UpperRight\n");
  CharBase* b = at({0, 1});
  Tap({0, 1});
  EXPECT_EQ(gm().moveCount, 0);
  EXPECT_TRUE(b->charInfo->CanClick);
  EXPECT_EQ(b->char_Ani->GetInteger("CharType"), 4);

  Move({0, 0});
  EXPECT_EQ(b->charInfo->charType, CharType::White);
  EXPECT_EQ(b->char_Ani->GetInteger("CharType"), 1);
  EXPECT_EQ(b->renderer->sharedMaterial()->GetColor("_Color"),
            ObjectPool::Instance().GetObj<engine::Material>("Materials", "char01")->GetColor("_Color"));
  // A second bump only plays the plain reaction.
  Move({0, 0});
  EXPECT_EQ(b->charInfo->charType, CharType::White);
  // Now it walks like a white one: UpperRight from (0,1) is (1,1), then off the board.
  Move({0, 1});
  EXPECT_EQ(b->charInfo->charStatus, CharStatus::Hide);
}

TEST_F(VariantTest, RedMountsItsNeighbourAtTheTapAndTheyFallTogether) {
  LoadLevel("budget 9\ntile 0 0\ntile 0 1\nchar red 0 0 Upper\nchar white 0 1 Upper\n");
  auto* red = dynamic_cast<Char_Red*>(at({0, 0}));
  CharBase* x = at({0, 1});
  ASSERT_TRUE(red && x);
  int tap = TapAt({0, 0});
  EXPECT_EQ(at({0, 0}), nullptr);
  EXPECT_EQ(at({0, 1}), nullptr);
  EXPECT_TRUE(red->isRide);
  EXPECT_EQ(gm().moveCount, 1);
  EXPECT_EQ(gm().gameStatus, GameStatus::Win);  // the passenger no longer counts
  EXPECT_TRUE(x->ItemGO->activeSelf());
  EXPECT_FALSE(red->rideModel->activeSelf());

  // The red one reaches the passenger 0.2 short of its centre: 0.68 units, 0.51 s.
  int mount = FrameWhen([&] { return !x->ItemGO->activeSelf(); });
  EXPECT_NEAR(mount, tap + Frames(0.3) + Frames(0.51), 1);
  EXPECT_TRUE(red->rideModel->activeSelf());
  EXPECT_EQ(red->rideAnimator->GetInteger("CharType"), 2);
  int fall = FrameWhen([&] { return Fired(red, "Fall"); });
  EXPECT_EQ(red->rideModel->transform().parent(), red->Trans.get());  // let go at the edge
  EXPECT_EQ(FrameWhen([&] { return ResultWindows::RequestCount(ResultWindows::kVictory) > 0; }), fall + Frames(1.0));
  EXPECT_EQ(FrameWhen([&] { return !red->ItemGO->activeSelf(); }), fall + Frames(4.0));
}

TEST_F(VariantTest, RedCarriesItsPassengerHomeAfterABumpAndThenBumpsEverythingItMeets) {
  // Red on (0,0) facing Upper, X on (0,1), a red B on (0,3): the walk takes X, bumps B.
  LoadLevel("budget 9\ntile 0 0\ntile 0 1\ntile 0 2\ntile 0 3\n"
            "char red 0 0 Upper red_a\nchar white 0 1 Upper\nchar red 0 3 Down red_b\n");
  auto* a = dynamic_cast<Char_Red*>(at({0, 0}));
  auto* b = dynamic_cast<Char_Red*>(at({0, 3}));
  CharBase* x = at({0, 1});
  Move({0, 0});
  EXPECT_TRUE(a->isRide);
  EXPECT_EQ(at({0, 0}), a);
  EXPECT_EQ(at({0, 1}), nullptr);
  EXPECT_FALSE(x->ItemGO->activeSelf());
  EXPECT_EQ(a->rideCharInfo, x->charInfo);
  // Riding, it walks by the plain rule: the other red is bumped, not mounted.
  Move({0, 0});
  EXPECT_EQ(at({0, 0}), a);
  EXPECT_EQ(a->rideCharInfo, x->charInfo);
  EXPECT_FALSE(b->isRide);
  EXPECT_EQ(at({0, 3}), b);
  EXPECT_EQ(gm().moveCount, 2);
}

TEST_F(VariantTest, RedMountingOnAStopTileEndsThereAndStaysRegistered) {
  LoadLevel("budget 9\ntile 0 0\ntile 0 1 stop\ntile 0 2\nchar red 0 0 Upper\nchar yellow 0 1 Upper\n");
  auto* red = dynamic_cast<Char_Red*>(at({0, 0}));
  Move({0, 0});
  EXPECT_EQ(at({0, 1}), red);
  EXPECT_EQ(red->charInfo->v2, (Vector2Int{0, 1}));
  EXPECT_EQ(*MapMgr::Instance().GetCurrentLevelInfo()->charData.Find({0, 1}), red->charInfo);
  EXPECT_TRUE(red->charInfo->CanClick);
  EXPECT_EQ(gm().gameStatus, GameStatus::Playing);
}

TEST_F(VariantTest, RedRefusesAPassengerThatIsStillReactingToABump) {
  // W on (1,0) facing UpperLeft bumps X on (0,1); the red's tap comes while X reacts.
  LoadLevel("budget 9\ntile 0 0\ntile 0 1\ntile 1 0\ntile 0 2\n"
            "char red 0 0 Upper\nchar white 0 1 Upper\nchar white 1 0 UpperLeft\n");
  auto* red = dynamic_cast<Char_Red*>(at({0, 0}));
  CharBase* x = at({0, 1});
  Tap({1, 0});
  ASSERT_FALSE(x->charInfo->CanClick);
  FrameWhen([&] { return gm().CanClick(); });
  Tap({0, 0});
  EXPECT_EQ(gm().moveCount, 1);
  EXPECT_FALSE(red->isRide);
  EXPECT_EQ(red->rideCharInfo, nullptr);
  EXPECT_TRUE(red->charInfo->CanClick);
  EXPECT_EQ(at({0, 1}), x);
}

TEST_F(VariantTest, AHammeredRedUsesTheRedKnockOut) {
  LoadLevel("budget 9\ntile 0 0\ntile 0 1\ntile 1 0\nchar red 0 0 Upper\nchar white 1 0 Upper\n");
  auto* red = dynamic_cast<Char_Red*>(at({0, 0}));
  ASSERT_TRUE(gm().itemProxy->TrySelectItem(GameItemType::Clear));
  game->RunFrames(1);
  int tap = TapAt({0, 0});
  FrameWhen([&] { return frame() >= tap + Frames(0.5); });
  EXPECT_EQ(red->rideModel->transform().parent(), red->Trans.get());
  EXPECT_TRUE(red->ragdoll->isDead());
  EXPECT_TRUE(red->rideRagdoll->isDead());
  EXPECT_TRUE(Fired(red, "ReadyToClear"));
  EXPECT_EQ(red->rideAnimator->setTriggers().back(), "Fall");
}

}  // namespace
