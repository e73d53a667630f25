/*
 * Follows events from the analytics managers to recording fakes of three services. Product
 * analytics receives flat names with the values joined by colons, attribution receives a name with
 * properties, and social events queue until their service has started. The fixture begins as a
 * store install because product events are dropped otherwise. Paid ad events raised on the ads
 * handler are followed the same way into attribution revenue entries.
 */
#include "sdk_fixture.h"

#include "sdk/CVLog.h"
#include "sdk/SDKBundleSettings.h"
#include "sdk/ads/AdsHandler.h"
#include "sdk/analytics/AnalyticsManager.h"
#include "sdk/analytics/FBMgr.h"
#include "sdk/analytics/SingularMgr.h"
#include "support/fault_watch.h"

using namespace Corvalt::Bundles::Internal;
using Analytics::AnalyticsManager;

namespace sdktest {
namespace {

class AnalyticsTest : public SdkTest {
 protected:
  AnalyticsTest() {
    // Several tests look for Sent() lines in the log, so the level is set to DEBUG first.
    CVLog::Initialize(CVLogLevel::DEBUG);
    StoreInstall(true);
  }
  // This line is also logged for events that are then dropped, so it does not prove delivery;
  // Product() does.
  static std::string Sent(const std::string& name) {
    return " SDKBundle/CorvaltAnalytics: Sending event " + name + " to GameAnalytics";
  }
};

TEST_F(AnalyticsTest, ListFormJoinsTheValuesWithColons) {
  MyEventManager::Instance().TrackCustomEvent("Level_Win", EventValues{12});
  AnalyticsManager::TrackCustomEvent("ad_aa_Total_Event", EventValues{"ad_Total_Reward_LoadFailed", "m"});
  AnalyticsManager::TrackCustomEvent("plain", EventValues{});
  // An empty value list leaves the bare name, with no colon after it.
  EXPECT_EQ(Product(), (std::vector<std::string>{"Level_Win:12", "ad_aa_Total_Event:ad_Total_Reward_LoadFailed:m",
                                                 "plain"}));
  EXPECT_TRUE(log.Contains(Sent("Level_Win:12")));
}

TEST_F(AnalyticsTest, DictionaryFormSendsOneEventPerEntry) {
  AnalyticsManager::TrackCustomEvent("none", OptionalProperties{});
  AnalyticsManager::TrackCustomEvent("empty", OptionalProperties{EventProperties{}});
  MyEventManager::Instance().TrackCustomEvent("two", OptionalProperties{EventProperties{{"k1", 1}, {"k2", "v2"}}});
  // No dictionary at all sends the bare name, while an empty dictionary sends nothing, although
  // "empty" is still logged.
  EXPECT_EQ(Product(), (std::vector<std::string>{"none", "two:k1:1", "two:k2:v2"}));
  EXPECT_TRUE(log.Contains(Sent("empty")));
  EXPECT_TRUE(log.Contains(Sent("two:k2:v2")));
  // Both entries are sent, but the log names just the last one.
  EXPECT_FALSE(log.Contains(Sent("two:k1:1")));
}

TEST_F(AnalyticsTest, SideLoadedInstallDropsProductEventsOnly) {
  StoreInstall(false);
  MyEventManager::Instance().TrackCustomEvent("Level_Win", EventValues{3});
  AnalyticsManager::TrackSingularCustomEvent("ad_Reward_Count_1", std::nullopt);
  AnalyticsManager::SendAdEvent("show", "Banner", "Admob", "ad_Total_Banner_Showed");
  EXPECT_TRUE(Product().empty());
  EXPECT_TRUE(log.Contains(Sent("Level_Win:3")));
  EXPECT_TRUE(AttributionLog().Has("ad_Reward_Count_1"));
}

// Three events are tracked before the service has started. Those without parameters wait in
// storedEvent, those with parameters in storedComplexEvent, and a later successful start sends
// both queues.
TEST_F(AnalyticsTest, SocialEventsWaitForTheStartParameterlessFirst) {
  testsupport::ExpectError("Failed to initialize the Facebook SDK");
  auto& social = *sdk_services::Services().social;
  social.failStart = true;
  AnalyticsManager::Initialize(nullptr, true);
  AnalyticsManager::TrackFaceBookCustomEvent("with", OptionalProperties{EventProperties{{"p", 1}}});
  AnalyticsManager::TrackFaceBookCustomEvent("plain1", std::nullopt);
  FBMgr::Log_FB_Event("plain2", "", nullptr);
  Frames(1);  // the failed start arrives
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Failed to initialize the Facebook SDK"));
  // isInit is true even after a failed start, so it does not mean that events can go out; the
  // queues are kept.
  EXPECT_TRUE(FBMgr::Instance().isInit);
  EXPECT_EQ(FBMgr::Instance().storedEvent.size(), 2u);
  EXPECT_EQ(social.log.Count("plain1"), 0);

  social.failStart = false;
  // Resuming the application tries the start again, and the answer arrives on the next frame.
  AnalyticsManager::OnApplicationResume();
  Frames(1);
  auto names = social.log.Names();
  std::vector<std::string> sent;
  // Other entries in the social log are skipped, so that only the order of these three is
  // compared.
  for (auto& n : names)
    if (n == "plain1" || n == "plain2" || n == "with") sent.push_back(n);
  // "with" was tracked first but arrives last, because the parameterless queue is emptied first.
  EXPECT_EQ(sent, (std::vector<std::string>{"plain1", "plain2", "with"}));
  EXPECT_TRUE(FBMgr::Instance().storedComplexEvent.empty());
  AnalyticsManager::TrackFaceBookCustomEvent("direct", std::nullopt);
  // Once started, an event goes out inside the call, without a frame.
  EXPECT_EQ(social.log.Count("direct"), 1);
}

TEST_F(AnalyticsTest, AdRevenueIsMadeInSinglePrecision) {
  // 1500 millionths is 0.0015, which a float cannot hold exactly; widened to double it shows the
  // digits expected here. 2.5 is exact in both, so it comes through unchanged.
  EXPECT_EQ(SingularMgr::RevenueOf(1500), 0.001500000013038516);
  EXPECT_EQ(SingularMgr::RevenueOf(2500000), 2.5);

  // Needed before the paid events below, which the manager turns into revenue entries.
  SingularMgr::Instance().Init();
  EXPECT_TRUE(AttributionLog().Has("start"));
  auto rewarded = std::make_shared<sdk_services::FakeAdNetwork::Rewarded>();
  AdsHandler::Instance().OnRVPaidEvent.Invoke(sdk_services::AdValue{2500000, "USD", 1}, rewarded);
  // Without a response there is no adapter name to read, so the second entry falls back to
  // UNKNOWN_NETWORK.
  rewarded->response.reset();
  AdsHandler::Instance().OnRVPaidEvent.Invoke(sdk_services::AdValue{1500, "EUR", 1}, rewarded);
  std::vector<nlohmann::json> revenue;
  for (auto& e : AttributionLog().events())
    if (e.name == "ad_revenue") revenue.push_back(e.properties);
  ASSERT_EQ(revenue.size(), 2u);
  EXPECT_EQ(revenue[0]["revenue"], 2.5);
  EXPECT_EQ(revenue[0]["mediation_network"], "FakeAdapter");
  EXPECT_EQ(revenue[0]["ad_platform"], "Admob");
  EXPECT_EQ(revenue[1]["currency"], "EUR");
  EXPECT_EQ(revenue[1]["mediation_network"], SingularMgr::UNKNOWN_NETWORK);
}

}  // namespace
}  // namespace sdktest
