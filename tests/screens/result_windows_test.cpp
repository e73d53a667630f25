// The defeat and victory windows on the shipped templates, played through taps: a loss by moves
// and one with only blue characters left, the paid continue, the free restart, no ad to show.
#include "core/GameStateMgr.h"
#include "engine/ui.h"
#include "screens_fixture.h"
#include "ui/CVMsgTipWindow.h"
#include "ui/screens/ResultScreens.h"

namespace screentest {
namespace {

// Two characters that bump into each other: every tap costs a move and the board stays.
constexpr const char* kBumpers = R"(title Bumpers
budget 1
tile 0 0
tile 0 1
char white 0 0 Upper
char white 0 1 Down
)";

// A white that walks off and leaves a blue nobody can tap.
constexpr const char* kLastBlue = R"(title Last blue
budget 3
tile 0 0
tile 0 1
tile 1 0
char white 1 0 Down
char blue 0 0 Upper
)";

class ResultWindowsTest : public ScreensTest {
 protected:
  DefeatWindow& defeat() { return *DefeatWindow::Instance(); }
  bool DefeatShown() { return IsOpen("DefeatWindow") && defeat().gameObject()->activeSelf(); }
  void WaitClosed(const std::string& window) {
    ASSERT_TRUE(RunUntil([&] { return !WindowMgr::Instance().GetWindow(window)->gameObject()->activeSelf(); }, 60));
  }
};

TEST_F(ResultWindowsTest, OutOfMovesPayForFiveMoreAndPlayOn) {
  Boot({.level = 3});
  LoadLevel(kBumpers, 3);
  LoadRewardedAd();
  ASSERT_TRUE(TapChar({0, 0}));
  ASSERT_TRUE(DefeatShown());  // at the tap of the last move
  EXPECT_EQ(defeat().defeatState, DefeatState::MoveCount);
  EXPECT_TRUE(defeat().txtDefeatTips->gameObject()->activeSelf());
  EXPECT_EQ(defeat().txtDefeatTips->text(), "Insufficient moves!");
  EXPECT_EQ(defeat().txtAgain->text(), "Try again\n+5moves");
  ASSERT_TRUE(driver->WaitIdle());
  LetOpen();

  ASSERT_TRUE(TapUi("DefeatWindow", "DefeatWindow/bg/btnagain"));
  EXPECT_TRUE(DefeatShown());  // until the ad pays out
  WatchAd();
  EXPECT_FALSE(IsOpen("DefeatWindow"));
  EXPECT_EQ(panel().txtMoves->text(), "5 Moves");
  EXPECT_FALSE(gm().isResultGames);
  WaitClosed("DefeatWindow");

  // Play goes on on the same board until the bought moves run out too.
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(TapChar({0, 0}));
    ASSERT_TRUE(driver->WaitIdle());
  }
  EXPECT_EQ(panel().txtMoves->text(), "1 Moves");
  EXPECT_FALSE(IsOpen("DefeatWindow"));
  ASSERT_TRUE(TapChar({0, 0}));
  EXPECT_TRUE(DefeatShown());
  EXPECT_EQ(defeat().defeatState, DefeatState::MoveCount);
  EXPECT_EQ(defeat().txtAgain->text(), "Try again\n+5moves");
}

TEST_F(ResultWindowsTest, OnlyBlueLeftPayForAClearAndHammerTheBlue) {
  Boot({.level = 7, .clear = 0});
  LoadLevel(kLastBlue, 7);
  LoadRewardedAd();
  ASSERT_TRUE(TapChar({1, 0}));
  ASSERT_TRUE(RunUntil([&] { return DefeatShown(); }, Frames(1.2) + 1));
  EXPECT_EQ(defeat().defeatState, DefeatState::OnlyBlue);
  EXPECT_FALSE(defeat().txtDefeatTips->gameObject()->activeSelf());
  EXPECT_EQ(defeat().txtAgain->text(), "Try again\n+1ClearItem");
  LetOpen();

  ASSERT_TRUE(TapUi("DefeatWindow", "DefeatWindow/bg/btnagain"));
  WatchAd();
  EXPECT_FALSE(IsOpen("DefeatWindow"));
  EXPECT_EQ(Count(GameItemType::Clear), 1);
  EXPECT_EQ(panel().txtRemoveCountTips->text(), "1");
  EXPECT_FALSE(gm().isResultGames);
  WaitClosed("DefeatWindow");

  ASSERT_TRUE(driver->WaitIdle());
  ASSERT_TRUE(TapUi("MainWindow", "MainWindow/btnRemove"));
  ASSERT_TRUE(TapChar({0, 0}));
  EXPECT_EQ(Count(GameItemType::Clear), 0);
  ASSERT_TRUE(RunUntil([&] { return IsOpen("VictoryWindow"); }, Frames(3)));
  EXPECT_EQ(gm().level_Total, 8);
  LetOpen();

  // Continue starts the level the win already moved on to.
  ASSERT_TRUE(TapUi("VictoryWindow", "VictoryWindow/bg/btncontinue"));
  EXPECT_FALSE(IsOpen("VictoryWindow"));
  EXPECT_EQ(panel().txtLevel->text(), "Level 8");
  EXPECT_EQ(gm().gameStatus, GameStatus::Playing);
}

TEST_F(ResultWindowsTest, RestartFromTheDefeatWindowReplaysTheSameLevelForFree) {
  Boot({.level = 3});
  LoadLevel(kBumpers, 3);
  ASSERT_TRUE(TapChar({0, 0}));
  ASSERT_TRUE(driver->WaitIdle());
  LetOpen();
  int progress = Reports("Level_Progress");

  ASSERT_TRUE(TapUi("DefeatWindow", "DefeatWindow/bg/btnresume"));
  EXPECT_FALSE(IsOpen("DefeatWindow"));
  EXPECT_EQ(gm().level_Total, 3);
  EXPECT_EQ(gm().level_Map, 3);
  EXPECT_EQ(gm().leftMoveCount, 1);
  EXPECT_EQ(gm().gameStatus, GameStatus::Playing);
  EXPECT_TRUE(at({0, 0}) && at({0, 1}));
  EXPECT_EQ(Reports("Level_Progress"), progress);
}

TEST_F(ResultWindowsTest, NoAdReadyKeepsTheWindowAndShowsTheTip) {
  Boot({.level = 3});
  LoadLevel(kBumpers, 3);
  ASSERT_TRUE(TapChar({0, 0}));
  ASSERT_TRUE(driver->WaitIdle());
  LetOpen();

  ASSERT_TRUE(TapUi("DefeatWindow", "DefeatWindow/bg/btnagain"));
  Run(30);
  EXPECT_TRUE(DefeatShown());
  EXPECT_TRUE(IsOpen("CVMsgTipWindow"));
  EXPECT_EQ(CVMsgTipWindow::Instance()->txtTitle->text(), "Please wait, AD not ready");
  EXPECT_EQ(gm().leftMoveCount, 0);
  EXPECT_TRUE(gm().isResultGames);
}

// The tip opened by that tap shows for its whole 1.5 s and closes 0.5 s later, counted from the
// frame after the tap (the tap's own frame had gone by before the tip opened).
TEST_F(ResultWindowsTest, TheTipATapOpensShowsItsFullTime) {
  Boot({.level = 3});
  LoadLevel(kBumpers, 3);
  ASSERT_TRUE(TapChar({0, 0}));
  ASSERT_TRUE(driver->WaitIdle());
  LetOpen();
  ASSERT_TRUE(TapUi("DefeatWindow", "DefeatWindow/bg/btnagain"));
  auto tip = CVMsgTipWindow::Instance();
  ASSERT_TRUE(IsOpen("CVMsgTipWindow") && tip->m_anim);
  auto closes = [&] {
    auto& t = tip->m_anim->setTriggers();
    return std::count(t.begin(), t.end(), "Close");
  };
  int frames = 0;
  while (closes() == 0 && frames < 600) Run(1), ++frames;
  EXPECT_EQ(frames, 90);
  while (IsOpen("CVMsgTipWindow") && frames < 600) Run(1), ++frames;
  EXPECT_EQ(frames, 120);
}

TEST_F(ResultWindowsTest, TheGameOverStateShowsItsWindow) {
  Boot({.level = 3});
  GameStateMgr::Instance().SwitchState(GameState::GameOver);
  RunFor(0.5);
  EXPECT_TRUE(IsOpen("GameOverWindow"));
  EXPECT_TRUE(WindowMgr::Instance().GetWindow("GameOverWindow")->gameObject()->activeInHierarchy());
}

}  // namespace
}  // namespace screentest
