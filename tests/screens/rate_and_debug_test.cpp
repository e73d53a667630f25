// The rate prompt (once per install, on level 8) and the developer panel of test builds.
#include "core/Send.h"
#include "progression/CVRateMgr.h"
#include "progression/RateMgr.h"
#include "screens_fixture.h"
#include "ui/screens/RateWindow.h"

namespace screentest {
namespace {

using engine::NativeClass::RateUtils;

// Each test boots the headless game with chosen stored values, drives it by taps, messages or
// direct calls, and checks the windows, the store, the log and the plugin calls the bridge
// recorded. Every Boot tears down the running game and installs a new bridge, so call counts start
// again at zero and nothing fetched from the old game may be used after it.
class RateTest : public ScreensTest {};

TEST_F(RateTest, LevelEightAsksOnceInTheLifeOfTheInstall) {
  Boot({.level = 8});
  EXPECT_TRUE(IsOpen("RateWindow"));
  EXPECT_EQ(RateMgr::Instance().RateCount(), 1);
  EXPECT_EQ(game->store().GetInt(RateMgr::RATE_COUNT_KEY, 0), 1);  // stored before it showed
  EXPECT_FALSE(panel().btnRotation->gameObject()->activeSelf());
  LetOpen();

  ASSERT_TRUE(TapUi("RateWindow", "Root/bg/bg_box/Btn_Yes"));
  EXPECT_EQ(bridge->Count(RateUtils, "ShowRate"), 1);
  EXPECT_TRUE(game->log().Contains("Show Rate"));
  EXPECT_FALSE(IsOpen("RateWindow"));
  // No pointer on this level, so the buttons stay hidden for the rest of it.
  RunFor(0.5);
  auto any = AnyTappable();
  ASSERT_TRUE(any);
  ASSERT_TRUE(TapChar(*any));
  EXPECT_FALSE(panel().btnRotation->gameObject()->activeSelf());

  // The same level in a later run, and another message in this one: nothing.
  Send::SendMsg(SendType::ShowRate);
  // The prompt on level 8 already raised the count to 1, so this message finds a count above zero.
  EXPECT_FALSE(IsOpen("RateWindow"));
  auto store = game->storePtr();
  // With a store passed in, Boot writes none of the Start values: the default level 1 is ignored
  // and the saved level 8 loads.
  Boot({}, store);
  EXPECT_EQ(gm().level_Total, 8);
  EXPECT_FALSE(IsOpen("RateWindow"));
  EXPECT_EQ(RateMgr::Instance().RateCount(), 1);
}

TEST_F(RateTest, OnlyANeverAskedCountOpensTheWindowAndNoMakesNoCall) {
  for (int stored : {-3, 0, 1, 4}) {
    SCOPED_TRACE(stored);
    // Level 3 does not prompt by itself, so only the message below can open the window.
    Boot({.level = 3, .rateCount = stored});
    Send::SendMsg(SendType::ShowRate);
    EXPECT_EQ(IsOpen("RateWindow"), stored <= 0);
    if (stored > 0) continue;
    // The count is raised by one, not set to 1: a stored -3 becomes -2, still low enough to ask
    // again, while 0 becomes 1 and ends the asking.
    EXPECT_EQ(RateMgr::Instance().RateCount(), stored + 1);
    LetOpen();
    ASSERT_TRUE(TapUi("RateWindow", "Root/bg/bg_box/Btn_No"));
    EXPECT_FALSE(IsOpen("RateWindow"));
    EXPECT_EQ(bridge->Count(RateUtils, "ShowRate"), 0);
  }
}

TEST_F(RateTest, TheSdkWrapperCallsThePlugin) {
  Boot({.level = 3});
  Corvalt::Bundles::RateGame::CVRateMgr::ShowRate();
  Corvalt::Bundles::RateGame::CVRateMgr::ShowJumpRate();
  EXPECT_EQ(bridge->Count(RateUtils, "ShowRate"), 1);
  EXPECT_EQ(bridge->Count(RateUtils, "ShowJumpRate"), 1);
}

class DebugPanelTest : public ScreensTest {};

TEST_F(DebugPanelTest, NeverBuiltByTheGameAndWorksWhenBuiltByHand) {
  // The game never creates it, with or without the frame-rate switch.
  for (bool fps : {false, true}) {
    Boot({.level = 3, .enableFPS = fps});
    EXPECT_FALSE(mainWindow().debugPanel) << fps;
    for (const char* child : {"btnHide", "DebugPanel"})
      EXPECT_FALSE(mainWindow().transform().Find(child)->gameObject()->activeSelf()) << child << fps;
  }

  // Built on its panel object (switch on), it runs as the developer's tool.
  mainWindow().debugPanel = std::make_unique<MainWin_DebugPanel>(mainWindow().transform().Find("DebugPanel")->gameObject());
  auto& dbg = *mainWindow().debugPanel;
  dbg.InitMsg();
  EXPECT_FALSE(dbg.ItemGO->activeSelf());
  ASSERT_TRUE(dbg.btnShow && dbg.btnShow->gameObject()->activeSelf());
  EXPECT_EQ(dbg.btnCustomList.size(), 5u);
  // btnHide is a child of the window, not of DebugPanel, so it can be tapped while ItemGO is
  // hidden; this tap shows it.
  ASSERT_TRUE(TapUi("MainWindow", "btnHide"));
  EXPECT_TRUE(dbg.ItemGO->activeSelf());

  ASSERT_TRUE(TapUi("MainWindow", "DebugPanel/btnNextLevel"));
  EXPECT_EQ(panel().txtLevel->text(), "Level 4");
  EXPECT_TRUE(game->log().Contains("尝试进入下一关"));
  ASSERT_TRUE(TapUi("MainWindow", "DebugPanel/btnPreLevel"));
  EXPECT_EQ(panel().txtLevel->text(), "Level 3");
  EXPECT_EQ(gm().level_Map, 3);

  const std::string custom[] = {"btnCustom_Restart", "btnCustom_Rotate", "btnCustom_Clear", "btnCustom_MovesUp",
                                "btnCustom_MovesDown"};
  // Taken after the level changes as the baseline for the move buttons. Starting from 20, one
  // MovesUp gives 25, two MovesDown give 15, and the restart returns to 20.
  int moves = gm().leftMoveCount;
  ASSERT_TRUE(TapUi("MainWindow", "DebugPanel/" + custom[1]));
  ASSERT_TRUE(TapUi("MainWindow", "DebugPanel/" + custom[2]));
  // Boot stored one of each item, and each button adds one more.
  EXPECT_EQ(Count(GameItemType::Rotate), 2);
  EXPECT_EQ(Count(GameItemType::Clear), 2);
  ASSERT_TRUE(TapUi("MainWindow", "DebugPanel/" + custom[3]));
  EXPECT_EQ(gm().leftMoveCount, moves + 5);
  ASSERT_TRUE(TapUi("MainWindow", "DebugPanel/" + custom[4]));
  ASSERT_TRUE(TapUi("MainWindow", "DebugPanel/" + custom[4]));
  EXPECT_EQ(gm().leftMoveCount, moves - 5);
  // Restart comes last, while the count is 5 below the baseline, so the check shows that it really
  // resets the moves.
  ASSERT_TRUE(TapUi("MainWindow", "DebugPanel/" + custom[0]));
  EXPECT_EQ(gm().leftMoveCount, moves);

  ASSERT_TRUE(TapUi("MainWindow", "DebugPanel/btnVictory"));
  EXPECT_TRUE(IsOpen("VictoryWindow"));
  // The win itself advances the level from 3 to 4, before any tap on the victory window.
  EXPECT_EQ(gm().level_Total, 4);
  EXPECT_TRUE(game->log().Contains("尝试直接胜利"));
}

}  // namespace
}  // namespace screentest
