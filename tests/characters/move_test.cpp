// A tap through the pointer path, to the frame: the model moves at the tap, the motion follows
// after the 0.3 s pulse, and every lock and callback lands when it should.
#include "gameflow/play_fixture.h"

using engine::Vector2Int;
using namespace playtest;

namespace {

// The tap pulse: motion starts this many frames after the tap.
const int kPulse = Frames(0.3);
// Taps are allowed again this many frames after a tap.
const int kTapBlock = Frames(0.1);

class MoveTest : public PlayTest {};

TEST_F(MoveTest, FallEmptiesTheBoardAtTheTapAndTheVictoryWindowFollowsTheFallByOneSecond) {
  // The walker stands at (0,0) facing Upper; the board ends after (0,1), so it walks to the
  // edge point half a unit short of (0,2): 1.26 world units, 0.945 s.
  LoadLevel("budget 3\ntile 0 0\ntile 0 1\nchar white 0 0 Upper\n");
  CharBase* c = at({0, 0});
  int tap = TapAt({0, 0});

  // Everything the model knows is decided at the tap.
  EXPECT_EQ(at({0, 0}), nullptr);
  EXPECT_EQ(gm().leftMoveCount, 2);
  EXPECT_EQ(gm().moveCount, 1);
  EXPECT_EQ(gm().gameStatus, GameStatus::Win);
  EXPECT_EQ(gm().level_Total, 4);  // the fixture plays it as level 3
  EXPECT_TRUE(c->isLastWinView);
  EXPECT_FALSE(gm().CanClick());
  EXPECT_EQ(ResultWindows::RequestCount(ResultWindows::kVictory), 0);

  EXPECT_EQ(FrameWhen([&] { return gm().CanClick(); }), tap + kTapBlock);
  EXPECT_EQ(FrameWhen([&] { return Fired(c, "Walk"); }), tap + kPulse + 1);
  int fall = FrameWhen([&] { return Fired(c, "Fall"); });
  EXPECT_EQ(fall, tap + kPulse + Frames(0.75 * 1.26));
  EXPECT_EQ(FrameWhen([&] { return ResultWindows::RequestCount(ResultWindows::kVictory) > 0; }), fall + Frames(1.0));
  EXPECT_EQ(FrameWhen([&] { return !c->ItemGO->activeSelf(); }), fall + Frames(2.5));
  EXPECT_EQ(c->charInfo->charStatus, CharStatus::Hide);
  EXPECT_EQ(ResultWindows::RequestCount(ResultWindows::kVictory), 1);
}

TEST_F(MoveTest, TapsOnALockedCharacterOrDuringTheTapBlockDoNothing) {
  LoadLevel("budget 9\ntile 0 0\ntile 0 1\ntile 1 0\ntile 1 1\nchar white 0 0 Upper\nchar white 1 0 Upper\n");
  CharBase* first = at({0, 0});
  CharBase* second = at({1, 0});
  int tap = TapAt({0, 0});

  // Within the 0.1 s block another character does not move.
  Tap({1, 0});
  EXPECT_EQ(gm().moveCount, 1);
  EXPECT_EQ(at({1, 0}), second);
  EXPECT_TRUE(second->charInfo->CanClick);

  // After the block the moving (locked) one is still refused; its fall goes on untouched.
  FrameWhen([&] { return frame() >= tap + kTapBlock + 1; });
  ASSERT_TRUE(gm().CanClick());
  auto* proxy = first->ItemGO->GetComponent<ClickProxy>().get();
  ASSERT_NE(proxy, nullptr);
  proxy->OnMouseUpAsButton();  // its tile is free, so only a direct relay can reach it
  EXPECT_EQ(gm().moveCount, 1);
  EXPECT_FALSE(first->charInfo->CanClick);
  EXPECT_TRUE(driver.WaitIdle());
  EXPECT_EQ(first->charInfo->charStatus, CharStatus::Hide);
}

TEST_F(MoveTest, BumpingANeighbourNeedsNoWalkAndUnlocksBothOnTime) {
  LoadLevel("budget 9\ntile 0 0\ntile 0 1\ntile 0 2\nchar white 0 0 Upper\nchar white 0 1 Down\n");
  CharBase* walker = at({0, 0});
  CharBase* target = at({0, 1});
  int tap = TapAt({0, 0});
  EXPECT_EQ(gm().moveCount, 1);
  EXPECT_FALSE(target->charInfo->CanClick);

  int start = tap + kPulse;
  EXPECT_EQ(FrameWhen([&] { return Fired(walker, "Hit"); }), start + 1);
  EXPECT_FALSE(Fired(walker, "Walk"));
  EXPECT_EQ(FrameWhen([&] { return Fired(target, "Hitted"); }), start + Frames(0.4));
  EXPECT_EQ(FrameWhen([&] { return target->charInfo->CanClick; }), start + Frames(0.4) + Frames(5.0 / 3.0));
  EXPECT_EQ(FrameWhen([&] { return walker->charInfo->CanClick; }), start + Frames(2.4));
  EXPECT_TRUE(Fired(walker, "Stop"));
  EXPECT_EQ(at({0, 0}), walker);
  EXPECT_EQ(at({0, 1}), target);
}

TEST_F(MoveTest, BumpAfterAWalkComesBackHomeAfterTwoWalksAndTheBump) {
  // Walker on (0,0), target on (0,3): the walker stands still on (0,2), 1.76 units away.
  LoadLevel("budget 9\ntile 0 0\ntile 0 1\ntile 0 2\ntile 0 3\nchar white 0 0 Upper\nchar white 0 3 Upper\n");
  CharBase* walker = at({0, 0});
  engine::Vector3 home = walker->Trans->position();
  int tap = TapAt({0, 0});
  double walk = 0.75 * 1.76;
  int done = FrameWhen([&] { return walker->charInfo->CanClick; });
  // Frame rounding happens once per part of the sequence.
  EXPECT_NEAR(done, tap + kPulse + Frames(walk + 2.4 + walk), 1);
  EXPECT_LT((walker->Trans->position() - home).magnitude(), 1e-3f);
  EXPECT_EQ(at({0, 0}), walker);
}

TEST_F(MoveTest, ARefusedBumpCountsNothingAndStillReleasesTaps) {
  // Two walkers bump the same target; the second tap finds it still reacting to the first.
  LoadLevel("budget 9\ntile 0 0\ntile 0 1\ntile 1 0\ntile -1 1\ntile 0 2\n"
            "char white 0 0 Upper\nchar white -1 1 UpperRight\nchar white 0 1 Upper\n");
  CharBase* second = at({-1, 1});
  CharBase* target = at({0, 1});
  Tap({0, 0});
  ASSERT_FALSE(target->charInfo->CanClick);
  FrameWhen([&] { return gm().CanClick(); });
  int tap = TapAt({-1, 1});
  EXPECT_EQ(gm().moveCount, 1);
  EXPECT_EQ(gm().leftMoveCount, 8);
  EXPECT_TRUE(second->charInfo->CanClick);
  EXPECT_FALSE(second->moveTween && second->moveTween->IsActive());
  EXPECT_EQ(FrameWhen([&] { return gm().CanClick(); }), tap + kTapBlock);
}

TEST_F(MoveTest, AStopTileTakesTheWalkerAtTheTapAndUnlocksItOnArrival) {
  LoadLevel("budget 9\ntile 0 0\ntile 0 1\ntile 0 2 stop\ntile 0 3\nchar white 0 0 Upper\n");
  CharBase* c = at({0, 0});
  int tap = TapAt({0, 0});
  EXPECT_EQ(at({0, 2}), c);
  EXPECT_EQ(at({0, 0}), nullptr);
  EXPECT_EQ(c->charInfo->v2, (Vector2Int{0, 2}));
  EXPECT_EQ(FrameWhen([&] { return c->charInfo->CanClick; }), tap + kPulse + Frames(0.75 * 1.76));
  EXPECT_TRUE(Fired(c, "Stop"));
  // Standing on the stop tile, it walks off it again.
  FrameWhen([&] { return gm().CanClick(); });
  Tap({0, 2});
  EXPECT_EQ(gm().gameStatus, GameStatus::Win);
}

}  // namespace
