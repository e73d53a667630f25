// The desktop build's advertising network: a local test network with a fill rate, a load
// latency and show failures, configured by a text such as "fill=0.8,latency=0.5,show-fail=0,seed=1".
//
// Keys: fill (0..1, share of loads that succeed, default 1), latency (seconds of real time
// before a load answers, default 0.5), show-fail (0..1, share of shows that fail, default 0),
// seed (draws of the network, default 1), duration (seconds a full-screen ad runs before its
// reward, default 5), autoclose (0 or 1: close a full-screen ad by itself when it has run,
// default 0, for runs with nobody to press close).
//
// A full-screen ad is an overlay the front end draws from `overlay()`: visible, seconds left and
// a close button (`CloseOverlay`). The rewarded ad earns its reward when the countdown ends;
// closing it earlier earns nothing. The banner's state is `banner()`.
#pragma once

#include <memory>
#include <random>
#include <string>

#include "sdk/services/AdSdk.h"

namespace engine {
class Engine;
}

namespace sdk_services {

struct LocalAdConfig {
  double fill = 1.0;
  double latency = 0.5;
  double showFail = 0.0;
  uint32_t seed = 1;
  double duration = 5.0;
  bool autoClose = false;

  // Parses the text form; false with a message naming the bad key or value. Unknown keys are
  // errors so that a mistyped option never passes silently.
  static bool Parse(const std::string& text, LocalAdConfig& out, std::string& error);
};

struct AdOverlay {
  bool visible = false;
  AdFormat format = AdFormat::Interstitial;
  double secondsLeft = 0;
  bool rewardEarned = false;
};

struct BannerState {
  bool exists = false;
  bool visible = false;
  float heightPixels = 0;
};

class LocalAdNetwork : public AdNetwork, public std::enable_shared_from_this<LocalAdNetwork> {
 public:
  // Paid values of one impression, micro-units of US dollars.
  static constexpr int64_t kInterstitialMicros = 1500;
  static constexpr int64_t kRewardedMicros = 2500;
  static constexpr int64_t kBannerMicros = 100;
  static constexpr const char* kAdapterName = "LocalTestNetworkAdapter";
  static constexpr float kBannerHeightPixels = 150;

  LocalAdNetwork(engine::Engine& e, LocalAdConfig config = {});
  ~LocalAdNetwork() override;

  void SetRaiseAdEventsOnMainThread(bool on) override { mainThreadEvents_ = on; }
  void SetIOSAppPauseOnBackground(bool) override {}
  void Initialize(std::function<void()> onInitComplete) override;
  void LoadInterstitial(const std::string& unitId, LoadCallback<InterstitialAd> cb) override;
  void LoadRewarded(const std::string& unitId, LoadCallback<RewardedAd> cb) override;
  std::shared_ptr<BannerView> CreateBanner(const std::string& unitId, AdPosition position) override;

  const LocalAdConfig& config() const { return config_; }
  const AdOverlay& overlay() const { return overlay_; }
  const BannerState& banner() const { return banner_; }
  // The overlay's close button.
  void CloseOverlay();

  // Used by the ad objects.
  class FullScreen;
  class Banner;
  bool Roll(double chance);
  void Post(std::function<void()> fn, double delay = 0);
  bool StartOverlay(FullScreen& ad);
  BannerState& bannerState() { return banner_; }

 private:
  void Tick();
  engine::Engine& engine_;
  LocalAdConfig config_;
  std::mt19937 rng_;
  bool mainThreadEvents_ = false;
  AdOverlay overlay_;
  std::weak_ptr<FullScreen> showing_;
  BannerState banner_;
  int hook_ = 0;
};

}  // namespace sdk_services
