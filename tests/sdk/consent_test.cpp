/*
 * Checks that ads start only when consent allows it. Init() either skips the consent request
 * before a set date or sends it, and the test then answers as the consent platform would. Ad
 * start-up is counted on the fake network, so the tests can tell a late start from a repeated one.
 * The last test swaps in the local consent platform, which answers over frames instead of on
 * demand.
 */
#include "sdk_fixture.h"

#include "sdk/ads/ConsentMgr.h"
#include "sdk/ads/CorvaltAdManager.h"
#include "sdk/CVLog.h"
#include "support/fault_watch.h"

using namespace Corvalt::Bundles::Internal;
using GDPR::ConsentMgr;
using sdk_services::ConsentStatus;

namespace sdktest {
namespace {

class ConsentTest : public SdkTest {
 protected:
  ConsentTest() { CVLog::Initialize(CVLogLevel::DEBUG); }
  bool AdsStarted() const { return ads->initializeCalls > 0; }
};

TEST_F(ConsentTest, TheReleaseDateGatesTheRequest) {
  // One second before the gate opens; the second half uses the following midnight, the first
  // moment that passes.
  clock->Set(engine::FixedWallClock::FromDate(2024, 1, 13, 23, 59, 59));
  ConsentMgr::Instance().Init();
  EXPECT_EQ(consent->updates, 0);
  EXPECT_TRUE(log.Contains("Not Time Show Ads gathering consent."));
  // Before the date no answer is awaited, so ads start straight from Init().
  EXPECT_TRUE(AdsStarted());
  EXPECT_TRUE(ads->mainThreadEvents);
  EXPECT_TRUE(ads->iosPause);
  EXPECT_TRUE(log.Contains(" SDKBundle/CVSDKBundle: Initializing Ads"));

  Relaunch();
  // The fake network outlives Relaunch(), so its count must be zeroed for AdsStarted() to describe
  // this launch.
  ads->initializeCalls = 0;
  log.sink().Clear();
  clock->Set(engine::FixedWallClock::FromDate(2024, 1, 14));
  ConsentMgr::Instance().Init();
  EXPECT_EQ(consent->updates, 1);
  EXPECT_FALSE(consent->lastRequest.TagForUnderAgeOfConsent);
  // A single request logs this message twice.
  EXPECT_EQ(log.Count("Google Mobile Ads gathering consent."), 2);
  EXPECT_FALSE(AdsStarted());  // ads wait for the answer
  consent->AnswerUpdate(std::nullopt, ConsentStatus::NotRequired);
  EXPECT_TRUE(log.Contains("Google Mobile Ads consent updated: NotRequired"));
  EXPECT_TRUE(AdsStarted());
  EXPECT_TRUE(Corvalt::AdManager::Instance().initialised());
}

TEST_F(ConsentTest, EarlierConsentStartsAdsOnce) {
  consent->status = ConsentStatus::Obtained;
  ConsentMgr::Instance().Init();
  EXPECT_EQ(ads->initializeCalls, 1);
  EXPECT_EQ(consent->updates, 1);  // the refresh still runs
  consent->AnswerUpdate(std::nullopt, ConsentStatus::Obtained);
  // The refresh answer also permits ads, but they are already running and must not be initialised
  // again.
  EXPECT_EQ(ads->initializeCalls, 1);
}

TEST_F(ConsentTest, FailedRefreshLogsAndStartsAds) {
  testsupport::ExpectError("Failed to gather consent with error: network down");
  ConsentMgr::Instance().Init();
  consent->AnswerUpdate(sdk_services::FormError{3, "network down"}, ConsentStatus::Unknown);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Failed to gather consent with error: network down"));
  // A failed refresh does not hold ads back.
  EXPECT_EQ(ads->initializeCalls, 1);
}

TEST_F(ConsentTest, RequiredConsentShowsTheFormAndAdsWait) {
  ConsentMgr::Instance().Init();
  consent->AnswerUpdate(std::nullopt, ConsentStatus::Required);
  EXPECT_EQ(consent->formsShown, 1);
  // The answer alone is not enough when consent is required; ads wait until the form is dismissed.
  EXPECT_FALSE(AdsStarted());
  consent->DismissForm(std::nullopt, ConsentStatus::Obtained);
  EXPECT_TRUE(log.Contains("Google Mobile Ads consent updated: Obtained"));
  EXPECT_TRUE(AdsStarted());
}

TEST_F(ConsentTest, LocalPlatformAsksWhereTheRuleRequiresIt) {
  auto local = std::make_shared<sdk_services::LocalConsentPlatform>(sdk_services::ConsentRule::Required);
  // Replaced before Init(), which takes the platform from Services().
  sdk_services::Services().consent = local;
  ConsentMgr::Instance().Init();
  // Gives the local platform time to answer and bring up its form.
  Frames(2);
  EXPECT_TRUE(local->form().visible);
  EXPECT_FALSE(AdsStarted());
  local->Decline();  // a choice either way lets non-personalised ads run
  Frames(1);
  EXPECT_EQ(local->GetConsentStatus(), ConsentStatus::Obtained);
  EXPECT_TRUE(AdsStarted());

  // The next launch starts ads from the stored answer at once.
  Relaunch();
  ads->initializeCalls = 0;
  ConsentMgr::Instance().Init();
  EXPECT_EQ(ads->initializeCalls, 1);
  Frames(2);
  EXPECT_FALSE(local->form().visible);
  // The refresh had two frames to answer, and the count is still the one start from Init().
  EXPECT_EQ(ads->initializeCalls, 1);
}

}  // namespace
}  // namespace sdktest
