// The Hint button: a stock item like Rotate and Clear. Each hint shown spends one and puts the
// pointer on the step; at zero the badge offers a rewarded ad whose payout is one hint, shown
// at once; a "no way" answer costs nothing.
#include "gameflow/HelpMgr.h"
#include "screens_fixture.h"

namespace screentest {
namespace {

class HintButtonTest : public ScreensTest {
 protected:
  HelpMgr& help() { return HelpMgr::Instance(); }
};

TEST_F(HintButtonTest, HintsSpendTheStockAndAnAdBuysOneAtZero) {
  Boot({.level = 25});
  ASSERT_TRUE(driver->WaitIdle());
  Run(2);
  EXPECT_EQ(panel().txtHintCountTips->text(), "3");  // a new player's stock
  EXPECT_FALSE(panel().hintAdsTips->activeSelf());

  ASSERT_TRUE(TapUi("MainWindow", "MainWindow/btnHint"));
  ASSERT_TRUE(help().shownStep());
  EXPECT_EQ(help().HintStock(), 2);
  EXPECT_EQ(game->store().GetInt(HelpMgr::kHintKey), 2);
  EXPECT_EQ(panel().txtHintCountTips->text(), "2");
  EXPECT_TRUE(mainWindow().PointerShown());
  // Asking again for the same board shows the same step and spends another.
  auto first = *help().shownStep();
  ASSERT_TRUE(TapUi("MainWindow", "MainWindow/btnHint"));
  EXPECT_EQ(help().shownStep()->tile, first.tile);

  help().SetHintStock(0);
  Run(1);
  EXPECT_TRUE(panel().hintAdsTips->activeSelf());
  LoadRewardedAd();
  ASSERT_TRUE(TapUi("MainWindow", "MainWindow/btnHint"));
  ASSERT_TRUE(ads->lastRewarded);
  EXPECT_EQ(ads->lastRewarded->shows, 1);
  WatchAd();
  // The bought hint is shown at once, so the stock is back at zero.
  ASSERT_TRUE(help().shownStep());
  EXPECT_EQ(help().shownStep()->tile, first.tile);
  EXPECT_EQ(help().HintStock(), 0);
  EXPECT_EQ(game->store().GetInt("PLAYER_AD_COUNT"), 1);
}

}  // namespace
}  // namespace screentest
