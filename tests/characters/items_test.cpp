// The Rotate and Clear items applied through the pointer path: what changes at once, and the
// hammer's timeline to the frame.
#include "engine/physics.h"
#include "gameflow/TutorialMgr.h"
#include "gameflow/play_fixture.h"

using engine::Vector2Int;
using namespace playtest;

namespace {

// Select picks the item, and the following tap on a character uses it. Expected times are counted
// from the frame number that TapAt returns.
class ItemTest : public PlayTest {
 protected:
  // What an item button does, then the frame whose tap selected it.
  void Select(GameItemType t) {
    // A failed ASSERT_TRUE returns from Select only; the calling test carries on without the item.
    ASSERT_TRUE(gm().itemProxy->TrySelectItem(t));
    game->RunFrames(1);
  }
  int Count(GameItemType t) { return gm().itemProxy->CountOf(t); }
};

TEST_F(ItemTest, RotateTurnsAroundWithoutSpendingAMoveAndFreesTheCharacterAfterHalfASecond) {
  LoadLevel("budget 9\ntile 0 0\ntile -1 1\nchar white 0 0 UpperLeft\n");
  CharBase* c = at({0, 0});
  Select(GameItemType::Rotate);
  int tap = TapAt({0, 0});
  // Both directions flip with the tap itself. Only the visible turn takes time, and CanClick stays
  // false until it ends.
  EXPECT_EQ(c->charInfo->charDir, CharDir::DownRight);
  EXPECT_EQ(c->charDir, CharDir::DownRight);
  EXPECT_EQ(gm().moveCount, 0);
  EXPECT_EQ(gm().leftMoveCount, 9);
  EXPECT_EQ(Count(GameItemType::Rotate), 0);
  EXPECT_EQ(gm().clickStatus, ClickStatus::Normal);  // the selection ends with that tap
  // The turn passes 360 (300 -> 480) and ends facing 120 degrees.
  float mid = -1;
  // The predicate also samples the angle 15 frames after the tap, while the turn is still running.
  int free = FrameWhen([&] {
    if (frame() == tap + 15) mid = c->Trans->eulerAngles().y;
    return c->charInfo->CanClick;
  });
  EXPECT_EQ(free, tap + Frames(0.5));
  // Turning upwards, the angle is above 300 before the wrap and below 120 after it. Turning down
  // from 300 to 120 would pass between the two and fail.
  EXPECT_TRUE(mid > 300 || mid < 120) << mid;
  EXPECT_NEAR(c->Trans->eulerAngles().y, 120.0f, 0.01f);
  EXPECT_EQ(gm().gameStatus, GameStatus::Playing);
}

TEST_F(ItemTest, HammerOnTheLastCharacterChecksTheWinAtOneAndAHalfSecondsAndHidesItAtThreeAndAHalf) {
  LoadLevel("budget 9\ntile 0 0\ntile 0 1\nchar white 0 0 Upper\n");
  CharBase* c = at({0, 0});
  Select(GameItemType::Clear);
  int tap = TapAt({0, 0});
  EXPECT_EQ(Count(GameItemType::Clear), 0);
  // The board entry empties at once, while the figure stays active until the end of the timeline
  // and the win is noticed later.
  EXPECT_EQ(at({0, 0}), nullptr);
  EXPECT_EQ(c->charInfo->charStatus, CharStatus::Hide);
  EXPECT_EQ(gm().gameStatus, GameStatus::Playing);
  EXPECT_EQ(gm().moveCount, 0);

  // These waits share one running game, so they must stay in timeline order; waiting for a later
  // event first would run past the earlier ones.
  EXPECT_EQ(FrameWhen([&] { return Fired(c, "ReadyToClear"); }), tap + 1);
  EXPECT_EQ(FrameWhen([&] { return c->ragdoll->isDead(); }), tap + Frames(0.5));
  game->RunFrames(1);
  EXPECT_GT(c->rootRB->velocity.magnitude(), 1.0f);  // the impulse lands on the next frame
  EXPECT_EQ(FrameWhen([&] { return gm().gameStatus == GameStatus::Win; }), tap + Frames(1.5));
  // The window is requested half a second after the win, while the figure is still active.
  EXPECT_EQ(FrameWhen([&] { return ResultWindows::RequestCount(ResultWindows::kVictory) > 0; }), tap + Frames(2.0));
  EXPECT_EQ(FrameWhen([&] { return !c->ItemGO->activeSelf(); }), tap + Frames(3.5));
  EXPECT_FALSE(engine::GameObject::Find("hammer(Clone)"));
}

TEST_F(ItemTest, ARestartInTheMiddleOfTheHammerTakesTheHammerAway) {
  LoadLevel("budget 9\ntile 0 0\ntile 0 1\nchar white 0 0 Upper\n");
  Select(GameItemType::Clear);
  Tap({0, 0});
  // 0.3 seconds is before the blow at 0.5, so the hammer is still out when the level restarts.
  game->RunFrames(Frames(0.3));
  ASSERT_TRUE(engine::GameObject::Find("hammer(Clone)"));
  gm().LoadLevel();
  // Four seconds outlast the timeline's last step at 3.5, so any step that survived the restart
  // would have shown its effect by now.
  game->RunSeconds(4.0f);
  EXPECT_FALSE(engine::GameObject::Find("hammer(Clone)"));
  EXPECT_EQ(ResultWindows::RequestCount(ResultWindows::kVictory), 0);
  EXPECT_TRUE(at({0, 0})->ItemGO->activeSelf());
}

TEST_F(ItemTest, AnItemTapRefusedByTheLessonLeavesTheCharacterFreeAndTheCountAlone) {
  LoadLevel("budget 9\ntile 0 0\ntile 0 1\ntile 0 2\nchar white 0 0 Upper\nchar white 0 2 Down\n", 2);
  auto& tutorial = TutorialMgr::Instance();
  // The lesson's flags are set by hand. On map 2 it then refuses the character on (0, 0) and
  // accepts the one on (0, 2).
  tutorial.InTutorial = true;
  tutorial.isItem = true;
  Select(GameItemType::Rotate);
  Tap({0, 0});
  EXPECT_TRUE(at({0, 0})->charInfo->CanClick);
  EXPECT_EQ(at({0, 0})->charInfo->charDir, CharDir::Upper);
  EXPECT_TRUE(tutorial.isItem);
  // The lesson's character takes it, and the item is not spent.
  Select(GameItemType::Rotate);
  Tap({0, 2});
  EXPECT_EQ(at({0, 2})->charInfo->charDir, CharDir::Upper);
  EXPECT_FALSE(tutorial.isItem);
  // Still 1 after an accepted turn, whereas the same item outside a lesson brings the count to 0.
  EXPECT_EQ(Count(GameItemType::Rotate), 1);
}

TEST_F(ItemTest, NormalTapsAreIgnoredDuringTheLessonOfMapEight) {
  LoadLevel("budget 9\ntile 0 0\ntile 0 1\nchar white 0 0 Upper\n", 8);
  TutorialMgr::Instance().InTutorial = true;
  // The white one faces the empty tile (0, 1), so nothing on the board holds it back; the lesson
  // alone keeps the count at 0.
  Tap({0, 0});
  EXPECT_EQ(gm().moveCount, 0);
  EXPECT_TRUE(at({0, 0})->charInfo->CanClick);
}

}  // namespace
