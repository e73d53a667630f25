/*
 * Runs the ad-loading layer against a fake ad network. A test asks the handler for an ad, then
 * plays the network's part by answering with success, failure, opening, reward or close. Frames()
 * moves the game clock at 60 frames to the second, so a wait in seconds is checked as a number of
 * frames. Results are read from the fake's request list, the handler's timers and events, and the
 * recorded product events.
 */
#include "sdk_fixture.h"

#include "core/LocalSave.h"
#include "sdk/CVSDKTime.h"
#include "sdk/SDKBundleSettings.h"
#include "sdk/ads/AdsHandler.h"

using namespace Corvalt::Bundles::Internal;
using sdk_services::AdFormat;

namespace sdktest {
namespace {

class AdsHandlerTest : public SdkTest {
 protected:
  // Looked up on each call, so no test carries a reference across Relaunch().
  AdsHandler& Handler() { return AdsHandler::Instance(); }
  // Frames until the network has seen more than `before` requests of `f`.
  int FramesUntilRequest(AdFormat f, int before, int limit = 4000) {
    // The check comes before the frame, so a request made inside the preceding call gives 0. The
    // default limit of 4000 frames covers the longest wait tested here, 48 s or 2880 frames.
    for (int n = 0; n <= limit; ++n) {
      if (ads->RequestCount(f) > before) return n;
      Frames(1);
    }
    return -1;
  }
  bool Reported(const std::string& value) { return ProductCount("ad_aa_Total_Event:" + value) > 0; }
};

TEST_F(AdsHandlerTest, StartRequestsTheInterstitialThenTheRewardedOneSecondLater) {
  Handler().Init();
  EXPECT_TRUE(Handler().IsInitSuccess());
  EXPECT_TRUE(ads->mainThreadEvents);
  EXPECT_EQ(ads->requests.size(), 0u);  // nothing before the network's start-up answers
  Frames(3);
  // The interstitial is requested inside this call, as no frame runs before the next check.
  ASSERT_TRUE(ads->CompleteInit());
  ASSERT_EQ(ads->RequestCount(AdFormat::Interstitial), 1);
  EXPECT_EQ(ads->requests[0].unitId, SDKBundle::GetInterUnitID());
  // The interstitial request spaced the other kinds by a second, not itself.
  EXPECT_EQ(Handler().Timer(RequestType::Inter)->waitTime, 0);
  EXPECT_EQ(Handler().Timer(RequestType::Reward)->waitTime, 1);
  // The rewarded timer's one second is 60 frames.
  EXPECT_EQ(FramesUntilRequest(AdFormat::Rewarded, 0), 60);
  // Spacing works both ways: the rewarded request has now put a second on the interstitial's
  // timer.
  EXPECT_NEAR(Handler().Timer(RequestType::Inter)->waitTime, 1, 1e-6);
}

// The wait depends on the failures in a row: the third, fifth and seventh wait 3, 12 and 48
// seconds, each four times the last, and the others here retry at once.
TEST_F(AdsHandlerTest, FailedLoadsBackOffAndASuccessResets) {
  // Reported() reads product events, which a side-loaded install drops.
  StoreInstall(true);
  Handler().Init();
  Handler().LoadInterAD();  // the interstitial alone
  ASSERT_EQ(ads->RequestCount(AdFormat::Interstitial), 1);
  std::vector<double> waits;
  for (int k = 0; k < 7; ++k) {
    // Counted before Fail(), because an immediate retry is issued inside that call and would
    // otherwise be missed.
    const int before = ads->RequestCount(AdFormat::Interstitial);
    ASSERT_TRUE(ads->Fail(AdFormat::Interstitial, "No fill"));
    // 180, 720 and 2880 frames divide to exactly 3, 12 and 48, so the vectors compare without a
    // tolerance.
    waits.push_back(FramesUntilRequest(AdFormat::Interstitial, before) / 60.0);
  }
  EXPECT_EQ(waits, (std::vector<double>{0, 0, 3, 0, 12, 0, 48}));
  EXPECT_TRUE(Reported("ad_Total_Interstitial_LoadFailed:No fill"));
  EXPECT_TRUE(log.Contains("【HandleOnAdFailedToLoad event received with message: No fill"));

  ASSERT_TRUE(ads->Succeed(AdFormat::Interstitial));
  EXPECT_TRUE(Handler().IsInterstitialADReady());
  EXPECT_EQ(Handler().Timer(RequestType::Inter)->RequestCount(), 0);
  EXPECT_TRUE(Reported("ad_Total_Interstitial_Loaded"));
  Handler().LoadInterAD();
  // Taken after LoadInterAD(), so that its own request is not mistaken for the retry.
  const int before = ads->RequestCount(AdFormat::Interstitial);
  ASSERT_TRUE(ads->Fail(AdFormat::Interstitial));
  // The success cleared the count, so this is a first failure again and retries at once.
  EXPECT_EQ(FramesUntilRequest(AdFormat::Interstitial, before), 0);
  EXPECT_TRUE(ads->lastInterstitial->destroyed);  // the old ad goes when a new one is asked for
}

TEST_F(AdsHandlerTest, BannerRules) {
  Handler().Init();
  EXPECT_EQ(Handler().GetBannerHeigh(), 50);
  int hidden = 0;
  Handler().OnBannerAdHideEvent.Add([&] { ++hidden; });
  Handler().HideBanner();  // no banner view yet
  EXPECT_EQ(hidden, 0);
  Handler().ShowBanner();  // the banner switch is off: not even a load
  EXPECT_TRUE(ads->banners.empty());

  UseSettings("\"enableBanner\": true");
  Relaunch();
  Handler().Init();
  int shown = 0;
  Handler().OnBannerShownEvent.Add([&] { ++shown; });
  Handler().ShowBanner();
  ASSERT_EQ(ads->banners.size(), 1u);
  auto banner = ads->banners[0];
  EXPECT_EQ(banner->loads, 1);
  EXPECT_EQ(Handler().GetBannerHeigh(), 150);
  banner->Loaded();
  // The shown event comes with the network's answer, not with ShowBanner() itself.
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(Handler().isBannerShow);
  Handler().ShowBanner();  // already on screen
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(banner->showsCalled, 0);  // a loaded banner is displayed without a show call

  // Its full-screen content closed: the banner reloads in place, after its request slot.
  banner->Close();
  EXPECT_FALSE(Handler().IsBannerLoad());
  Frames(60);
  EXPECT_EQ(banner->loads, 2);
  // Still one view: the second load went to the existing banner.
  EXPECT_EQ(ads->banners.size(), 1u);
}

TEST_F(AdsHandlerTest, OpenedAdsReportOnlyOnStoreInstalls) {
  struct Case {
    bool store;
    int minutes;
    bool minuteReport, showReport;
  };
  // 50 and 51 sit on either side of the limit for the minute report. At 51 the showed event is
  // still sent, but minutes_Ad_Reward:51 is not.
  for (const Case& c : {Case{false, 10, false, false}, Case{true, 50, true, true}, Case{true, 51, false, true}}) {
    Relaunch();
    StoreInstall(c.store);
    // Reported() accepts an entry of any age, so a showed event left from the 50-minute case would
    // also satisfy the 51-minute one.
    sdk_services::Services().productAnalytics->log.Clear();
    AttributionLog().Clear();
    // Stored before CVSDKTime is created, so that the component works from this case's minutes.
    LocalSave::SetInt("CVSDK_COUNT_MINUTE_KEY", c.minutes);
    engine::GameObject::Create("SDK")->AddComponent<CVSDKTime>();
    Frames(1);
    Handler().Init();
    int shown = 0;
    Handler().OnRVShownEvent.Add([&] { ++shown; });
    Handler().LoadRewardAD();
    ads->Succeed(AdFormat::Rewarded);
    Handler().ShowRewardAD();
    ads->lastRewarded->Open();
    EXPECT_EQ(Reported("minutes_Ad_Reward:" + std::to_string(c.minutes)), c.minuteReport) << c.minutes;
    EXPECT_EQ(Reported("ad_Total_Reward_Showed"), c.showReport) << c.minutes;
    EXPECT_EQ(AttributionLog().Has("ad_Total_Reward_Showed"), c.showReport);
    // Listeners of the shown event are held back on other installs too, even though the ad did
    // open.
    EXPECT_EQ(shown, c.showReport ? 1 : 0);
  }
}

TEST_F(AdsHandlerTest, RewardedShowFailureAndCloseStartANewLoad) {
  Handler().Init();
  int failed = 0, closed = 0, rewarded = 0;
  Handler().OnRVFailedToShowEvent.Add([&] { ++failed; });
  Handler().OnRVCloseEvent.Add([&] { ++closed; });
  Handler().OnRVRewardUserEvent.Add([&] { ++rewarded; });
  Handler().LoadRewardAD();
  ads->Succeed(AdFormat::Rewarded);
  Handler().ShowRewardAD();
  ads->lastRewarded->EarnReward();
  ads->lastRewarded->Close();
  EXPECT_EQ(rewarded, 1);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(ads->Pending(AdFormat::Rewarded), 1);
  ads->Succeed(AdFormat::Rewarded);
  Handler().ShowRewardAD();
  ads->lastRewarded->FailShow("boom");
  EXPECT_EQ(failed, 1);
  EXPECT_TRUE(log.Contains("【HandleRewardedAdFailedToShow event received with message: boom"));
  // The last Succeed() used up the earlier request, so this one was started by the failed show.
  EXPECT_EQ(ads->Pending(AdFormat::Rewarded), 1);
}

}  // namespace
}  // namespace sdktest
