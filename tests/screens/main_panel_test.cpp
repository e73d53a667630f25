// The main screen's panel on the shipped maps and templates: which item buttons the level the
// screen opens on unlocks, counts and advertisement badges, the selection hint, and restart.
#include "core/Send.h"
#include "screens_fixture.h"

namespace screentest {
namespace {

class MainPanelTest : public ScreensTest {};

TEST_F(MainPanelTest, ButtonsFollowTheLevelTheScreenOpensOn) {
  struct Case {
    int level;
    bool rotate, hammer;
  };
  // Level 1 has its tutorial pointer up, which hides every button until the first tap.
  for (const Case& c : {Case{1, false, false}, Case{3, true, false}, Case{6, true, true}}) {
    SCOPED_TRACE(c.level);
    Boot({.level = c.level});
    EXPECT_EQ(panel().txtLevel->text(), "Level " + std::to_string(c.level));
    EXPECT_EQ(panel().txtMoves->text(),
              std::to_string(MapMgr::Instance().GetCurrentLevelInfo()->maxMoveCount) + " Moves");
    EXPECT_EQ(panel().itemStatus_1, c.level > 2);
    EXPECT_EQ(panel().itemStatus_2, c.level > 5);
    EXPECT_EQ(panel().btnRotation->gameObject()->activeSelf(), c.rotate);
    EXPECT_EQ(panel().btnRemove->gameObject()->activeSelf(), c.hammer);
    EXPECT_FALSE(panel().rotationAdsTips->activeSelf());
    EXPECT_EQ(panel().txtRotationCountTips->text(), "1");
    EXPECT_FALSE(panel().txtItemTips->gameObject()->activeSelf());
  }
}

TEST_F(MainPanelTest, AnEmptyItemOffersAnAdWhosePayoutSelectsIt) {
  Boot({.level = 3, .rotate = 0});
  EXPECT_TRUE(panel().rotationAdsTips->activeSelf());
  EXPECT_EQ(panel().txtRotationCountTips->text(), "0");
  LoadRewardedAd();

  ASSERT_TRUE(TapUi("MainWindow", "MainWindow/btnRotation"));
  ASSERT_TRUE(ads->lastRewarded);
  EXPECT_EQ(ads->lastRewarded->shows, 1);
  EXPECT_EQ(gm().clickStatus, ClickStatus::Normal);  // nothing else happens on that tap
  WatchAd();
  EXPECT_EQ(Count(GameItemType::Rotate), 1);
  EXPECT_EQ(panel().txtRotationCountTips->text(), "1");
  EXPECT_FALSE(panel().rotationAdsTips->activeSelf());
  EXPECT_EQ(gm().clickStatus, ClickStatus::ItemUse);
  EXPECT_TRUE(panel().rotationSelectTips->activeSelf());

  // The bought item is used like any other: the next character tap turns it and spends it.
  auto v = AnyTappable();
  ASSERT_TRUE(v);
  CharBase* c = at(*v);
  CharDir before = c->charInfo->charDir;
  ASSERT_TRUE(TapChar(*v));
  EXPECT_NE(c->charInfo->charDir, before);
  EXPECT_EQ(Count(GameItemType::Rotate), 0);
  EXPECT_TRUE(panel().rotationAdsTips->activeSelf());
  EXPECT_FALSE(panel().rotationSelectTips->activeSelf());
}

TEST_F(MainPanelTest, SelectingShowsTheHintAndTheNextTapAnywhereHidesIt) {
  Boot({.level = 6});
  ASSERT_TRUE(TapUi("MainWindow", "MainWindow/btnRemove"));
  EXPECT_TRUE(panel().txtItemTips->gameObject()->activeSelf());
  EXPECT_EQ(panel().txtItemTips->text(), "Tap on the character to use the item!");
  EXPECT_TRUE(panel().removeSelectTips->activeSelf());
  EXPECT_FALSE(panel().rotationSelectTips->activeSelf());

  // Switching to the other item moves the mark.
  ASSERT_TRUE(TapUi("MainWindow", "MainWindow/btnRotation"));
  EXPECT_TRUE(panel().rotationSelectTips->activeSelf());
  EXPECT_FALSE(panel().removeSelectTips->activeSelf());

  // A tap on empty ground ends the selection without spending anything.
  driver->TapScreen({5, 5});
  EXPECT_FALSE(panel().txtItemTips->gameObject()->activeSelf());
  EXPECT_FALSE(panel().rotationSelectTips->activeSelf());
  EXPECT_EQ(gm().clickStatus, ClickStatus::Normal);
  EXPECT_EQ(Count(GameItemType::Rotate), 1);
  EXPECT_EQ(Count(GameItemType::Clear), 1);
}

TEST_F(MainPanelTest, TheTutorialsHideRequestRestoresExactlyTheUnlockedButtons) {
  Boot({.level = 3});
  Send::SendMsg(SendType::SetItemButton, {false});
  EXPECT_FALSE(panel().btnRotation->gameObject()->activeSelf());
  EXPECT_FALSE(panel().btnRemove->gameObject()->activeSelf());
  Send::SendMsg(SendType::SetItemButton, {true});
  EXPECT_TRUE(panel().btnRotation->gameObject()->activeSelf());
  EXPECT_FALSE(panel().btnRemove->gameObject()->activeSelf());
  // A reveal unlocks for the rest of the run.
  Send::SendMsg(SendType::TryUnlockItem, {1});
  Send::SendMsg(SendType::SetItemButton, {false});
  Send::SendMsg(SendType::SetItemButton, {true});
  EXPECT_TRUE(panel().btnRemove->gameObject()->activeSelf());
}

TEST_F(MainPanelTest, RestartReplaysTheLevelWithItsFullBudget) {
  Boot({.level = 3});
  const int budget = Budget();
  auto v = AnyTappable();
  ASSERT_TRUE(v);
  ASSERT_TRUE(TapChar(*v));
  ASSERT_TRUE(driver->WaitIdle());
  EXPECT_EQ(panel().txtMoves->text(), std::to_string(budget - 1) + " Moves");
  int progress = Reports("Level_Progress"), started = Reports("Level_Started");

  ASSERT_TRUE(TapUi("MainWindow", "MainWindow/btnRestart"));
  EXPECT_EQ(panel().txtLevel->text(), "Level 3");
  EXPECT_EQ(panel().txtMoves->text(), std::to_string(budget) + " Moves");
  EXPECT_EQ(gm().level_Map, 3);
  EXPECT_TRUE(at(*v));
  EXPECT_EQ(Reports("Level_Progress"), progress);
  EXPECT_EQ(Reports("Level_Started"), started + 1);
}

}  // namespace
}  // namespace screentest
