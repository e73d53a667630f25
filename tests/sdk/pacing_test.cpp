/*
 * Exercises when ads may be shown, what a watched ad pays and which events are reported. Calls go
 * in through Corvalt::AdManager or the global ::AdManager facade, reach the fake network as load
 * requests, and come back when a test calls Succeed, Close, EarnReward or FailShow. Time moves
 * only through Frames, at 60 frames a second, so intervals are checked to the exact frame. A
 * rewarded ad has to be requested, given its 60-frame slot and answered before it can be shown.
 */
#include "sdk_fixture.h"

#include "core/LocalSave.h"
#include "sdk/ads/AdManager.h"
#include "sdk/ads/CorvaltAdManager.h"

using namespace Corvalt::Bundles::Internal;
using sdk_services::AdFormat;

namespace sdktest {
namespace {

// Turns the install check key on before each test and gives short access to the pacing object,
// which is looked up at each call so that no reference is held across a Relaunch.
class PacingTest : public SdkTest {
 protected:
  PacingTest() { StoreInstall(true); }
  Corvalt::AdManager& Pacing() { return Corvalt::AdManager::Instance(); }
  // Starts advertising the way consent does and loads one ad of each full-screen kind.
  void StartAds() {
    // Init has to come first: CompleteInit has no callback to answer until the network has been
    // initialised.
    Pacing().Init();
    ads->CompleteInit();
    ads->Succeed(AdFormat::Interstitial);
    Frames(60);  // the rewarded request's slot
    ads->Succeed(AdFormat::Rewarded);
  }
  bool Reported(const std::string& value) { return ProductCount("ad_aa_Total_Event:" + value) > 0; }
};

TEST_F(PacingTest, FirstLaunchWaitsTheOpeningIntervalThenSpacesInterstitials) {
  StartAds();  // 60 frames of the 180 s went by
  EXPECT_EQ(LocalSave::GetInt("AD_IS_FIRST_OPEN"), -1);
  EXPECT_EQ(store->saves, 1);
  Pacing().ShowInterstitialAD();
  EXPECT_TRUE(log.Contains("【Skip Inter! CutDown Open Time"));
  // 60 frames have passed already, so this stops at 10799 of 180 * 60 = 10800, one frame before
  // the interval ends.
  Frames(180 * 60 - 60 - 1);
  EXPECT_FALSE(Pacing().IsInterstitialCanShow());
  Frames(1);  // 180 s after Init: allowed on that same frame
  EXPECT_TRUE(Pacing().IsInterstitialCanShow());
  EXPECT_TRUE(::AdManager::IsInterstitialADReady());

  ::AdManager::ShowInterstitialAD();
  EXPECT_EQ(ads->lastInterstitial->shows, 1);
  EXPECT_EQ(Pacing().InterstitialAdCount(), 1);
  EXPECT_TRUE(AttributionLog().Has("ad_Interstitial_Count_1"));
  // One second after the showing the spacing interval is still running, so the next interstitial
  // is skipped.
  Frames(60);
  Pacing().ShowInterstitialAD();
  EXPECT_TRUE(log.Contains("【Skip Inter! IsRemoveAD_False:InterTime_False"));
}

TEST_F(PacingTest, OpeningIntervalByLaunchAndSwitch) {
  struct Case {
    std::string settings;
    int storedFirstOpen;  // 0: absent
    double cutdown;
    int firstOpenAfter;
  };
  // A first launch waits 180 s and a later one, known by the stored -1, waits 60 s. With the
  // switch off there is no wait, and the stored mark becomes 1 instead of -1.
  for (const Case& c : {Case{"", 0, 180, -1}, Case{"", -1, 60, -1},
                        Case{"\"enableOpenIntervalTime\": false", 0, 0, 1}}) {
    // Drops the state of the previous case so that Init runs as on a new launch; the store
    // survives a relaunch and is emptied separately.
    Relaunch();
    store->DeleteAll();
    // An empty body would write no file, so the default cases spell out the switch with its
    // default value.
    UseSettings(c.settings.empty() ? "\"enableOpenIntervalTime\": true" : c.settings);
    // Has to be stored before Init, which picks the interval from it.
    if (c.storedFirstOpen) LocalSave::SetInt("AD_IS_FIRST_OPEN", c.storedFirstOpen);
    Pacing().Init();
    EXPECT_EQ(Pacing().cutdownOpenTime, c.cutdown) << c.settings;
    EXPECT_EQ(LocalSave::GetInt("AD_IS_FIRST_OPEN"), c.firstOpenAfter) << c.settings;
    if (c.cutdown == 0) {  // with the interval off an interstitial is due from the first frame
      Frames(1);
      EXPECT_TRUE(Pacing().isReadyInterTime);
    }
  }
}

TEST_F(PacingTest, RewardFlowFromTheFacade) {
  std::vector<std::string> tips;
  ::AdManager::SetShowNoAdTip([&](const std::string& t) { tips.push_back(t); });
  Pacing().Init();
  int done = 0;
  ::AdManager::ShowRewardAD("GetRotationItem", [&] { ++done; }, nullptr);
  // With no ad loaded the facade shows the tip and stops: no click is reported and neither
  // callback runs.
  EXPECT_EQ(tips, (std::vector<std::string>{"Please wait, AD not ready"}));
  EXPECT_TRUE(Product().empty());

  ads->CompleteInit();
  Frames(60);
  ads->Succeed(AdFormat::Rewarded);
  // Set by hand so that its change to false, once the reward is paid, can be seen.
  Pacing().isReadyInterTime = true;  // an interstitial is due
  ::AdManager::ShowRewardAD("GetRotationItem", [&] { ++done; }, nullptr);
  EXPECT_TRUE(Reported("ad_GetRotationItem_Reward_BtnClick"));
  EXPECT_TRUE(Reported("ad_GetRotationItem_Reward_Showed"));
  EXPECT_EQ(ProductCount("ad_aa_Reward_Showed:ad_GetRotationItem_Reward_Showed"), 1);
  EXPECT_TRUE(Pacing().IsPlayingAD);
  ads->lastRewarded->EarnReward();
  EXPECT_TRUE(Reported("ad_GetRotationItem_Reward_Done"));
  EXPECT_TRUE(Reported("ad_Total_Reward_Done"));
  EXPECT_EQ(Pacing().RewardAdCount(), 1);
  EXPECT_TRUE(AttributionLog().Has("ad_Reward_Count_1"));
  // The payout waits 0.1 s, which is 6 frames. After 5 nothing has been paid and the interstitial
  // clock is untouched; the sixth does both.
  Frames(5);
  EXPECT_EQ(done, 0);
  EXPECT_TRUE(Pacing().isReadyInterTime);
  Frames(1);  // 0.1 s after the reward
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(Pacing().isReadyInterTime);  // the interstitial clock starts again
  // Closing after the reward only ends the playing state; the 30 frames that follow show that it
  // does not pay a second time.
  ads->lastRewarded->Close();
  EXPECT_FALSE(Pacing().IsPlayingAD);
  Frames(30);
  EXPECT_EQ(done, 1);
}

TEST_F(PacingTest, ClosedOrFailedRewardedAdsPayNothing) {
  StartAds();
  int done = 0, failed = 0;
  Pacing().ShowRewardAD("Defeat_TryAgain", [&] { ++done; }, [&] { ++failed; });
  ads->lastRewarded->Close();
  // Gives the replacement request its slot; without the wait there would be no pending request for
  // Succeed to answer.
  Frames(60);
  ads->Succeed(AdFormat::Rewarded);
  Pacing().ShowRewardAD("Defeat_TryAgain", [&] { ++done; }, [&] { ++failed; });
  ads->lastRewarded->FailShow("gone");
  Frames(30);
  EXPECT_EQ(done, 0);
  // Two attempts give one failure in total, and neither of them pays.
  EXPECT_EQ(failed, 1);
  EXPECT_TRUE(Reported("ad_Defeat_TryAgain_Reward_FailedShow"));
}

TEST_F(PacingTest, NotLoadedReportsAreThrottled) {
  Pacing().Init();
  ads->CompleteInit();
  Pacing().ShowRewardAD("GetRemoveItem", nullptr, nullptr);
  // One second later the same tap is inside the 5 s window and adds nothing, not even a second
  // button click.
  Frames(60);
  Pacing().ShowRewardAD("GetRemoveItem", nullptr, nullptr);
  EXPECT_EQ(ProductCount("ad_aa_Total_Event:ad_Total_Reward_Not_Load"), 1);
  EXPECT_EQ(ProductCount("ad_aa_Total_Event:ad_GetRemoveItem_Reward_Not_Load"), 1);
  EXPECT_EQ(ProductCount("ad_aa_Total_Event:ad_GetRemoveItem_Reward_BtnClick"), 1);
  Frames(240);  // 5 s after the first
  Pacing().ShowRewardAD("GetRemoveItem", nullptr, nullptr);
  EXPECT_EQ(ProductCount("ad_aa_Total_Event:ad_Total_Reward_Not_Load"), 2);
}

TEST_F(PacingTest, MilestonesAtTheListedCounts) {
  // Starts one short of a milestone: the two rewards below bring the count to 5 and 6, and only 5
  // is reported.
  LocalSave::SetInt("PLAYER_AD_COUNT", 4);
  StartAds();
  for (int i = 0; i < 2; ++i) {
    Pacing().ShowRewardAD("GetRemoveItem", nullptr, nullptr);
    ads->lastRewarded->EarnReward();
    ads->lastRewarded->Close();
    // Lets the next rewarded request go out, so the second round has an ad to show.
    Frames(60);
    ads->Succeed(AdFormat::Rewarded);
  }
  EXPECT_EQ(LocalSave::GetInt("PLAYER_AD_COUNT"), 6);
  EXPECT_EQ(AttributionLog().Names(), (std::vector<std::string>{"ad_Reward_Count_5"}));
}

TEST_F(PacingTest, FacadeWithAdsRemoved) {
  EXPECT_EQ(::AdManager::GetBannerHigh(), 50);
  ::AdManager::RemoveAd();
  EXPECT_EQ(LocalSave::GetInt("REMOVE_NO_KEY"), 1);
  // No ad was ever requested here: once ads are removed, a reward counts as ready, is paid at once
  // without a frame passing, and sends no event.
  EXPECT_TRUE(::AdManager::IsRewardADReady());
  int done = 0;
  ::AdManager::ShowRewardAD("GetRotationItem", [&] { ++done; }, nullptr);
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(Product().empty());

  // The banner still hides.
  AdsHandler::Instance().Init();
  // The banner is made through AdsHandler itself, so there is one to hide even though ads are
  // removed.
  AdsHandler::Instance().CreateBannerView();
  ::AdManager::ShowBannerAD();
  ::AdManager::HideBannerAD();
  EXPECT_EQ(ads->banners.at(0)->hides, 1);
}

}  // namespace
}  // namespace sdktest
