// The mobile advertising SDK as the SDK layer sees it: initialisation, interstitial, rewarded
// and banner ads with their load, show and paid events. Two implementations: the local test
// network of the desktop build (LocalAdNetwork.h) and a hand-driven fake for tests
// (FakeAdNetwork.h). Every callback reaches the game on the main thread between frames.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sdk_services {

struct AdError {
  std::string message;
  const std::string& GetMessage() const { return message; }
};

// A paid impression, in micro-units of the currency.
struct AdValue {
  int64_t Value = 0;
  std::string CurrencyCode = "USD";
  int Precision = 0;
};

struct ResponseInfo {
  std::string mediationAdapterClassName;
};

struct Reward {
  std::string Type = "coins";
  double Amount = 1;
};

enum class AdFormat { Interstitial = 0, Rewarded = 1, Banner = 2 };
const char* ToString(AdFormat f);

enum class AdPosition { Top, Bottom };

// Interstitial and rewarded ads share their events.
class FullScreenAd {
 public:
  virtual ~FullScreenAd() = default;
  virtual AdFormat format() const = 0;
  virtual bool CanShowAd() const = 0;
  virtual void Destroy() = 0;
  // Empty when the network sent none.
  virtual std::optional<ResponseInfo> GetResponseInfo() const = 0;

  std::function<void(const AdValue&)> OnAdPaid;
  std::function<void()> OnAdFullScreenContentOpened;
  std::function<void()> OnAdFullScreenContentClosed;
  std::function<void(const AdError&)> OnAdFullScreenContentFailed;
};

class InterstitialAd : public FullScreenAd {
 public:
  AdFormat format() const override { return AdFormat::Interstitial; }
  virtual void Show() = 0;
};

class RewardedAd : public FullScreenAd {
 public:
  AdFormat format() const override { return AdFormat::Rewarded; }
  virtual void Show(std::function<void(const Reward&)> onUserEarnedReward) = 0;
};

class BannerView {
 public:
  virtual ~BannerView() = default;
  virtual void LoadAd() = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void Destroy() = 0;
  virtual float GetHeightInPixels() const = 0;
  virtual std::optional<ResponseInfo> GetResponseInfo() const = 0;

  std::function<void(const AdValue&)> OnAdPaid;
  std::function<void()> OnBannerAdLoaded;
  std::function<void(const AdError&)> OnBannerAdLoadFailed;
  std::function<void()> OnAdFullScreenContentOpened;
  std::function<void()> OnAdFullScreenContentClosed;
};

template <class Ad>
using LoadCallback = std::function<void(std::shared_ptr<Ad> ad, std::optional<AdError> error)>;

class AdNetwork {
 public:
  virtual ~AdNetwork() = default;
  virtual void SetRaiseAdEventsOnMainThread(bool on) = 0;
  virtual void SetIOSAppPauseOnBackground(bool on) = 0;
  // The completion arrives later, on the main thread.
  virtual void Initialize(std::function<void()> onInitComplete) = 0;
  virtual void LoadInterstitial(const std::string& unitId, LoadCallback<InterstitialAd> cb) = 0;
  virtual void LoadRewarded(const std::string& unitId, LoadCallback<RewardedAd> cb) = 0;
  // An anchored adaptive banner across the full screen width.
  virtual std::shared_ptr<BannerView> CreateBanner(const std::string& unitId, AdPosition position) = 0;
};

}  // namespace sdk_services
