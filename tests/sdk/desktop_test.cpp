#include "sdk_fixture.h"

#include "sdk/SdkCommandLine.h"
#include "sdk/ads/AdManager.h"
#include "sdk/ads/CorvaltAdManager.h"
#include "sdk/services/LocalAdNetwork.h"

using namespace Corvalt::Bundles::Internal;
using sdk_services::LocalAdConfig;

namespace sdktest {
namespace {

TEST(AdsSpec, ParsesKnownKeysAndRefusesTheRest) {
  LocalAdConfig c;
  std::string error;
  ASSERT_TRUE(LocalAdConfig::Parse("fill=0.8, latency=0.25,show-fail=0.1,seed=7,duration=3,autoclose=1", c, error));
  EXPECT_EQ(c.fill, 0.8);
  EXPECT_EQ(c.latency, 0.25);
  EXPECT_EQ(c.showFail, 0.1);
  EXPECT_EQ(c.seed, 7u);
  EXPECT_EQ(c.duration, 3);
  EXPECT_TRUE(c.autoClose);
  ASSERT_TRUE(LocalAdConfig::Parse("", c, error));
  EXPECT_EQ(c.fill, 1.0);  // a reliable network by default

  for (const char* bad : {"colour=red", "fill", "fill=lots", "fill=1.5", "latency=-1", "seed=1.5", "autoclose=2",
                          "fill=nan"}) {
    error.clear();
    EXPECT_FALSE(LocalAdConfig::Parse(bad, c, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
  LocalAdConfig::Parse("colour=red", c, error);
  EXPECT_NE(error.find("colour"), std::string::npos);
}

SdkCommandLine Options(std::string ads, std::string consent = "") {
  SdkCommandLine o;
  o.ads = std::move(ads);
  o.consent = std::move(consent);
  return o;
}

class DesktopTest : public SdkTest {
 protected:
  std::filesystem::path dataDir = std::filesystem::temp_directory_path() /
                                  ("hexodus_sdk_data_" + std::to_string(::getpid()));
  ~DesktopTest() override {
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
  }
  std::string ReadLog(const std::string& service) {
    std::ifstream in(dataDir / ("events-" + service + ".jsonl"));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(DesktopTest, BadOptionsChangeNothing) {
  std::string error;
  EXPECT_FALSE(ConfigureSdkServices(Options("fill=2"), error));
  EXPECT_FALSE(ConfigureSdkServices(Options("", "maybe"), error));
  EXPECT_NE(error.find("maybe"), std::string::npos);
  EXPECT_EQ(sdk_services::Services().ads, ads);
}

TEST_F(DesktopTest, LocalNetworkRunsARewardedAdToItsReward) {
  std::filesystem::create_directories(dataDir);
  UseSettings(
      "\"androidInterstitialAdUnitID\": \"i\", \"androidRewardAdUnitID\": \"r\", "
      "\"SingularSecretkey\": \"0123456789abcdef0123456789abcdef\", \"SingularAPIkey\": \"api-key-value\"");
  auto desktop = std::make_shared<engine::DesktopBridge>();
  eng().Get<engine::BridgeService>().Set(desktop);
  std::string error;
  SdkCommandLine o = Options("latency=0.5,duration=2", "not-required");
  o.installSource = "com.android.vending";
  o.dataDir = dataDir;
  ASSERT_TRUE(ConfigureSdkServices(o, error)) << error;
  auto* net = sdk_services::LocalAds();
  ASSERT_TRUE(net);

  auto root = engine::GameObject::Create("CVSDKBundle");
  root->AddComponent<CVSDKBundleBehaviour>();
  EXPECT_TRUE(CVSDKBundleBehaviour::IsCheckKey());
  // Consent (not required) answers on the next frame, the network's start on the one after,
  // then the two loads, a second apart, each half a second long.
  Frames(3 + 60 + 30 + 2);
  EXPECT_TRUE(::AdManager::IsRewardADReady());
  EXPECT_TRUE(AdsHandler::Instance().IsInterstitialADReady());

  int done = 0;
  ::AdManager::ShowRewardAD("Defeat_TryAgain", [&] { ++done; }, nullptr);
  Frames(1);
  EXPECT_TRUE(net->overlay().visible);
  EXPECT_EQ(net->overlay().format, sdk_services::AdFormat::Rewarded);
  Frames(118);
  EXPECT_FALSE(net->overlay().rewardEarned);
  Frames(1);  // two seconds on screen: the reward
  EXPECT_TRUE(net->overlay().rewardEarned);
  Frames(6);
  EXPECT_EQ(done, 1);
  net->CloseOverlay();
  Frames(1);
  EXPECT_FALSE(net->overlay().visible);
  EXPECT_FALSE(Corvalt::AdManager::Instance().IsPlayingAD);

  auto state = SdkStateOut();
  EXPECT_EQ(state["is_check_key"], true);
  EXPECT_EQ(state["ads"]["initialised"], true);
  EXPECT_EQ(state["ads"]["reward_ad_count"], 1);
  EXPECT_EQ(state["consent_status"], "NotRequired");
  EXPECT_EQ(state["play_minutes"], 0);
  EXPECT_TRUE(state["ads"]["wait_times"].contains("Banner"));

  const std::string product = ReadLog("product-analytics");
  EXPECT_NE(product.find("\"name\":\"ad_aa_Total_Event:ad_Defeat_TryAgain_Reward_Done\""), std::string::npos);
  EXPECT_NE(product.find("\"service\":\"product-analytics\""), std::string::npos);
  EXPECT_NE(product.find("\"time\":\"2024-06-01T00:00:00Z\""), std::string::npos);
  const std::string attribution = ReadLog("attribution");
  EXPECT_NE(attribution.find("\"name\":\"ad_revenue\""), std::string::npos);
  for (const std::string& all : {product, attribution, ReadLog("social")}) {
    EXPECT_EQ(all.find("0123456789abcdef0123456789abcdef"), std::string::npos);
    EXPECT_EQ(all.find("api-key-value"), std::string::npos);
  }
  for (auto& line : log.lines()) EXPECT_EQ(line.text.find("api-key-value"), std::string::npos) << line.text;
}

TEST_F(DesktopTest, NoFillIsReportedAndRetried) {
  UseSettings("\"androidInterstitialAdUnitID\": \"i\", \"androidRewardAdUnitID\": \"r\"");
  std::string error;
  ASSERT_TRUE(ConfigureSdkServices(Options("fill=0,latency=0"), error));
  StoreInstall(true);
  Corvalt::AdManager::Instance().Init();
  // The frames of every load request and failure of both kinds over 75 s of play.
  auto count = [&](const char* what) { return ProductCount(std::string("ad_aa_Total_Event:ad_Total_") + what); };
  std::vector<int> interAsked, interFailed, rewardAsked, rewardFailed;
  for (int frame = 1; frame <= 75 * 60; ++frame) {
    Frames(1);
    auto note = [&](std::vector<int>& v, const char* what) {
      while (int(v.size()) < count(what)) v.push_back(frame);
    };
    note(interAsked, "Interstitial_Request");
    note(interFailed, "Interstitial_LoadFailed:No fill");
    note(rewardAsked, "Reward_Request");
    note(rewardFailed, "Reward_LoadFailed:No fill");
  }
  // The back-off of one kind alone: retries after failures 1 and 2 at once, after 3 a 3 s wait,
  // after 4 at once, after 5 12 s, after 6 at once, after 7 48 s. Each request of the other kind
  // adds a second to the wait: the interstitial's three first requests hold the rewarded one
  // back 3 s, and the rewarded requests inside an interstitial wait lengthen it (3 + 5, 12 + 2,
  // 48 + 2 seconds).
  EXPECT_EQ(interAsked, (std::vector<int>{1, 2, 3, 482, 483, 1322, 1323, 4322, 4323}));
  EXPECT_EQ(rewardAsked, (std::vector<int>{180, 181, 182, 361, 362, 1201, 1202, 4201, 4202}));
  // Without latency each answer comes one frame after its request.
  auto next = [](std::vector<int> v) {
    for (int& f : v) ++f;
    return v;
  };
  EXPECT_EQ(interFailed, next(interAsked));
  EXPECT_EQ(rewardFailed, next(rewardAsked));
  EXPECT_FALSE(AdsHandler::Instance().IsInterstitialADReady());
}

}  // namespace
}  // namespace sdktest
