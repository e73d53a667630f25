// The tutorial script on the shipped maps, through the main screen: tile pointers, the rotate
// lesson on level 2 and the hammer lesson on level 5.
#include "core/Send.h"
#include "engine/camera.h"
#include "engine/ui.h"
#include "screens_fixture.h"

namespace screentest {
namespace {

using engine::Vector2;
using engine::Vector2Int;

class TutorialTest : public ScreensTest {
 protected:
  bool PointerShown() { return mainWindow().PointerShown(); }
  // Where the pointer's tip is on the screen.
  Vector2 PointerOnScreen() {
    auto& w = mainWindow();
    engine::Vector3 p = w.uiCamera->WorldToScreenPoint(w.tipsElement->position());
    return {p.x, p.y};
  }
  bool PointsAtTile(Vector2Int v) {
    auto tile = view().TryGetTileByV2(v);
    return tile && PointerShown() && mainWindow().tipsTarget.get() == tile->Trans.get();
  }
  bool PointsAtButton(const engine::Ref<engine::Button>& b) {
    engine::Vector3 a = mainWindow().tipsElement->localPosition(), c = b->transform().localPosition();
    return PointerShown() && std::abs(a.x - c.x) < 0.01f && std::abs(a.y - c.y) < 0.01f;
  }
  bool ButtonShown(const engine::Ref<engine::Button>& b) { return b->gameObject()->activeSelf(); }
};

TEST_F(TutorialTest, TheLevelOnePointerComesUpOneFrameAfterTheLoadAndTheFirstTapTakesItDown) {
  Boot({.level = 1}, nullptr, false);
  Run(1);  // start-up loads the level
  ASSERT_TRUE(MapViewMgr::Instance().curLevelView);
  EXPECT_FALSE(PointerShown());
  Run(1);
  ASSERT_TRUE(PointsAtTile({-1, 2}));
  auto tile = PlayDriver::TileScreenPoint({-1, 2});
  ASSERT_TRUE(tile);
  Vector2 tip = PointerOnScreen();
  EXPECT_NEAR(tip.x, tile->x, 1.0f);
  EXPECT_NEAR(tip.y, tile->y, 1.0f);
  EXPECT_TRUE(tutorial().InTutorial && tutorial().isShow && !tutorial().isItem);

  ASSERT_TRUE(driver->WaitForPlay());
  auto any = AnyTappable();
  ASSERT_TRUE(any);
  ASSERT_TRUE(TapChar(*any));  // any character will do
  EXPECT_FALSE(PointerShown());
  EXPECT_FALSE(tutorial().InTutorial || tutorial().isShow);

  // A restart of the same level does not repeat its step.
  ASSERT_TRUE(driver->WaitIdle());
  ASSERT_TRUE(TapUi("MainWindow", "MainWindow/btnRestart"));
  Run(2);
  EXPECT_FALSE(PointerShown());
  EXPECT_FALSE(tutorial().isShow);
}

TEST_F(TutorialTest, TilePointersHideTheButtonsUntilTheFirstTap) {
  // The map a run reaches level 13 on (the level list wraps around before that when it is short).
  Boot({.level = 1});
  for (int i = 1; i < 13; ++i) gm().Level_Win();
  const int map13 = gm().level_Map;

  struct Case {
    int level, map;
    Vector2Int tile;
  };
  for (const Case& c : {Case{4, 4, {-2, 3}}, Case{7, 7, {-1, 2}}, Case{10, 10, {-1, 1}}, Case{13, map13, {0, 0}}}) {
    SCOPED_TRACE(c.level);
    Boot({.level = c.level, .map = c.map});
    EXPECT_TRUE(PointsAtTile(c.tile));
    EXPECT_FALSE(ButtonShown(panel().btnRotation));
    EXPECT_FALSE(ButtonShown(panel().btnRemove));
    auto any = AnyTappable();
    ASSERT_TRUE(any);
    ASSERT_TRUE(TapChar(*any));
    EXPECT_FALSE(PointerShown());
    EXPECT_TRUE(ButtonShown(panel().btnRotation));
    EXPECT_EQ(ButtonShown(panel().btnRemove), c.level > 5);
  }
}

TEST_F(TutorialTest, LevelTwoTeachesRotateWithoutSpendingIt) {
  Boot({.level = 2});
  EXPECT_TRUE(ButtonShown(panel().btnRotation));  // revealed by the lesson
  EXPECT_FALSE(ButtonShown(panel().btnRemove));
  EXPECT_TRUE(PointsAtButton(panel().btnRotation));
  EXPECT_EQ(mainWindow().tipsItem, 0);
  EXPECT_TRUE(tutorial().isItem && tutorial().InTutorial);

  ASSERT_TRUE(TapUi("MainWindow", "MainWindow/btnRotation"));
  EXPECT_TRUE(PointsAtTile(TutorialMgr::kRotateLessonTile));
  EXPECT_TRUE(tutorial().isItem);

  // Another character refuses the item: it stays where it is, facing the same way, and nothing is
  // spent. It is not left locked either.
  auto otherTile = AnyTappable(TutorialMgr::kRotateLessonTile);
  ASSERT_TRUE(otherTile);
  CharBase* other = at(*otherTile);
  CharDir dir = other->charInfo->charDir;
  ASSERT_TRUE(TapChar(*otherTile));
  EXPECT_EQ(other->charInfo->v2, *otherTile);
  EXPECT_EQ(other->charInfo->charDir, dir);
  EXPECT_TRUE(other->charInfo->CanClick);
  EXPECT_EQ(Count(GameItemType::Rotate), 1);
  EXPECT_EQ(gm().clickStatus, ClickStatus::Normal);
  EXPECT_TRUE(PointsAtTile(TutorialMgr::kRotateLessonTile));

  ASSERT_TRUE(TapUi("MainWindow", "MainWindow/btnRotation"));
  CharBase* lesson = at(TutorialMgr::kRotateLessonTile);
  ASSERT_TRUE(lesson);
  const int facing = int(lesson->charInfo->charDir);
  ASSERT_TRUE(TapChar(TutorialMgr::kRotateLessonTile));
  EXPECT_EQ(int(lesson->charInfo->charDir), (facing + 3) % 6);  // turned around
  EXPECT_EQ(Count(GameItemType::Rotate), 1);
  EXPECT_FALSE(PointerShown());
  EXPECT_FALSE(tutorial().isItem || tutorial().InTutorial || tutorial().isShow);
  EXPECT_TRUE(ButtonShown(panel().btnRotation));

  // The character that refused the item takes an ordinary tap.
  ASSERT_TRUE(driver->WaitIdle());
  int moves = gm().leftMoveCount;
  ASSERT_TRUE(TapChar(*otherTile));
  EXPECT_EQ(gm().leftMoveCount, moves - 1);
}

TEST_F(TutorialTest, LevelFiveTeachesTheHammerOnTheLastBlue) {
  Boot({.level = 5});
  EXPECT_FALSE(ButtonShown(panel().btnRemove));
  auto taps = TapsToOnlyBlue();
  ASSERT_FALSE(taps.empty());
  for (Vector2Int v : taps) {
    ASSERT_TRUE(TapChar(v));
    ASSERT_TRUE(driver->WaitIdle());
  }
  // Only the blue is left and a Clear is in hand: a lesson instead of a loss.
  RunFor(1.5);
  EXPECT_FALSE(IsOpen("DefeatWindow"));
  EXPECT_TRUE(ButtonShown(panel().btnRemove));
  EXPECT_TRUE(PointsAtButton(panel().btnRemove));
  EXPECT_EQ(mainWindow().tipsItem, 1);

  ASSERT_TRUE(TapUi("MainWindow", "MainWindow/btnRemove"));
  EXPECT_TRUE(PointsAtTile(TutorialMgr::kHammerLessonTile));
  ASSERT_TRUE(TapChar(TutorialMgr::kHammerLessonTile));
  EXPECT_EQ(Count(GameItemType::Clear), 1);
  EXPECT_FALSE(PointerShown());
  ASSERT_TRUE(RunUntil([&] { return IsOpen("VictoryWindow"); }, Frames(3)));
  EXPECT_EQ(gm().level_Total, 6);
}

// Restarting from "only blue left" puts the full board back without the lesson: the hammer
// costs again. When only the blue is left again, the lesson runs again.
TEST_F(TutorialTest, ARestartEndsThePendingHammerLessonAndItRunsAgain) {
  Boot({.level = 5});
  auto reachOnlyBlue = [&] {
    auto taps = TapsToOnlyBlue();
    ASSERT_FALSE(taps.empty());
    for (Vector2Int v : taps) {
      ASSERT_TRUE(TapChar(v));
      ASSERT_TRUE(driver->WaitIdle());
    }
    RunFor(1.5);
    ASSERT_TRUE(PointsAtButton(panel().btnRemove));
  };
  reachOnlyBlue();
  ASSERT_TRUE(TapUi("MainWindow", "MainWindow/btnRestart"));
  Run(2);
  EXPECT_FALSE(PointerShown());
  EXPECT_FALSE(tutorial().InTutorial || tutorial().isItem || tutorial().isShow);
  EXPECT_EQ(Count(GameItemType::Clear), 1);
  reachOnlyBlue();
  EXPECT_FALSE(IsOpen("DefeatWindow"));

  // Once more from the start, and this time the hammer is used on a full board: it is spent.
  ASSERT_TRUE(TapUi("MainWindow", "MainWindow/btnRestart"));
  Run(2);
  auto v = AnyTappable();
  ASSERT_TRUE(v);
  ASSERT_TRUE(TapUi("MainWindow", "MainWindow/btnRemove"));
  ASSERT_TRUE(TapChar(*v));
  ASSERT_TRUE(driver->WaitIdle());
  EXPECT_EQ(Count(GameItemType::Clear), 0);
}

TEST_F(TutorialTest, AStepWhoseTileTheMapLacksGivesTheButtonsBack) {
  Boot({.level = 3});
  tutorial().isShowInSameLevel = false;
  gm().level_Total = 4;  // its pointer wants tile (-2, 3)
  LoadLevel(R"(title Small
budget 2
tile 0 0
tile 0 1
char white 0 0 Upper
)",
            4);
  EXPECT_FALSE(PointerShown());
  EXPECT_FALSE(tutorial().InTutorial);
  EXPECT_TRUE(ButtonShown(panel().btnRotation));
  EXPECT_TRUE(game->log().Contains("TutorialMgr: the level has no tile (-2, 3) to point at"));
}

TEST_F(TutorialTest, APlainHideTakesDownTheItemPointerToo) {
  Boot({.level = 3});
  Send::SendMsg(SendType::SetItemTutorialTips, {true, 1});
  EXPECT_TRUE(PointerShown());
  Send::SendMsg(SendType::SetTutorialTips, {false});
  EXPECT_FALSE(PointerShown());
  EXPECT_EQ(mainWindow().tipsElement->localPosition(), engine::Vector3{});
}

}  // namespace
}  // namespace screentest
