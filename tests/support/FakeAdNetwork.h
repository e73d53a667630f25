// A hand-driven advertising network for tests: it records every request and answers only when
// the test says so, between frames, which is where the real network's callbacks land too.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "sdk/services/AdSdk.h"

namespace sdk_services {

class FakeAdNetwork : public AdNetwork {
 public:
  template <class Base>
  class FullScreen : public Base {
   public:
    bool ready = true;       // what CanShowAd answers while not shown or destroyed
    bool destroyed = false;
    int shows = 0;
    std::optional<ResponseInfo> response = ResponseInfo{"FakeAdapter"};
    std::function<void(const Reward&)> rewardCallback;

    bool CanShowAd() const override { return ready && !destroyed && shows == 0; }
    void Destroy() override { destroyed = true; }
    std::optional<ResponseInfo> GetResponseInfo() const override { return response; }

    // What the network would deliver.
    void Open() { if (this->OnAdFullScreenContentOpened) this->OnAdFullScreenContentOpened(); }
    void Close() { if (this->OnAdFullScreenContentClosed) this->OnAdFullScreenContentClosed(); }
    void FailShow(const std::string& msg) {
      if (this->OnAdFullScreenContentFailed) this->OnAdFullScreenContentFailed(AdError{msg});
    }
    void Paid(int64_t micros, const std::string& currency = "USD") {
      if (this->OnAdPaid) this->OnAdPaid(AdValue{micros, currency, 1});
    }
  };
  class Interstitial final : public FullScreen<InterstitialAd> {
   public:
    void Show() override { ++shows; }
  };
  class Rewarded final : public FullScreen<RewardedAd> {
   public:
    void Show(std::function<void(const Reward&)> onReward) override {
      ++shows;
      rewardCallback = std::move(onReward);
    }
    void EarnReward() {
      if (rewardCallback) rewardCallback(Reward{});
    }
  };
  class Banner final : public BannerView {
   public:
    int loads = 0, showsCalled = 0, hides = 0;
    bool destroyed = false;
    float height = 150;
    std::optional<ResponseInfo> response = ResponseInfo{"FakeAdapter"};
    void LoadAd() override { ++loads; }
    void Show() override { ++showsCalled; }
    void Hide() override { ++hides; }
    void Destroy() override { destroyed = true; }
    float GetHeightInPixels() const override { return height; }
    std::optional<ResponseInfo> GetResponseInfo() const override { return response; }
    void Loaded() { if (OnBannerAdLoaded) OnBannerAdLoaded(); }
    void LoadFailed(const std::string& msg) { if (OnBannerAdLoadFailed) OnBannerAdLoadFailed(AdError{msg}); }
    void Paid(int64_t micros) { if (OnAdPaid) OnAdPaid(AdValue{micros, "USD", 1}); }
    void Open() { if (OnAdFullScreenContentOpened) OnAdFullScreenContentOpened(); }
    void Close() { if (OnAdFullScreenContentClosed) OnAdFullScreenContentClosed(); }
  };

  // One request of an interstitial or rewarded ad.
  struct Request {
    AdFormat format;
    std::string unitId;
    int frame;     // engine frame count when it was made
    float time;    // engine game time when it was made
  };

  void SetRaiseAdEventsOnMainThread(bool on) override { mainThreadEvents = on; }
  void SetIOSAppPauseOnBackground(bool on) override { iosPause = on; }
  void Initialize(std::function<void()> onInitComplete) override;
  void LoadInterstitial(const std::string& unitId, LoadCallback<InterstitialAd> cb) override;
  void LoadRewarded(const std::string& unitId, LoadCallback<RewardedAd> cb) override;
  std::shared_ptr<BannerView> CreateBanner(const std::string& unitId, AdPosition position) override;

  // Test side.
  bool CompleteInit();
  // Answer the oldest unanswered request of a kind; false when there is none.
  bool Succeed(AdFormat f);
  bool Fail(AdFormat f, const std::string& message = "No fill");
  int Pending(AdFormat f) const;
  int RequestCount(AdFormat f) const;

  bool mainThreadEvents = false;
  bool iosPause = false;
  int initializeCalls = 0;
  std::vector<Request> requests;
  std::shared_ptr<Interstitial> lastInterstitial;
  std::shared_ptr<Rewarded> lastRewarded;
  std::vector<std::shared_ptr<Banner>> banners;

 private:
  std::function<void()> initCallback_;
  std::deque<LoadCallback<InterstitialAd>> pendingInter_;
  std::deque<LoadCallback<RewardedAd>> pendingReward_;
};

}  // namespace sdk_services
