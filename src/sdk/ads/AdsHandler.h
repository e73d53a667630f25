// The only code that talks to the advertising network: it starts it, keeps one rewarded ad, one
// interstitial and one banner loaded, retries failed loads with a per-kind back-off, shows ads
// on request, turns every network callback into an event for the rest of the layer, and reports
// each step to analytics.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/CVSingleton.h"
#include "engine/routine.h"
#include "sdk/CVEvent.h"
#include "sdk/EventValue.h"
#include "sdk/services/AdSdk.h"

namespace Corvalt::Bundles::Internal {

enum class RequestType { Inter = 0, Reward = 1, Banner = 2 };
const char* ToString(RequestType t);

// One kind's request slot: a request may go out while waitTime is 0 or below. Each request of
// another kind adds a second; each failure of this kind adds a doubling back-off.
class WaitRequest {
 public:
  static constexpr float DELAY_TIME = 1.0f;

  explicit WaitRequest(RequestType t) : m_requestType(t) {}
  RequestType CurType() const { return m_requestType; }
  int RequestCount() const { return m_requestCount; }

  void Update();  // counts the frame's scaled time down
  void AddDelayTime() { waitTime += DELAY_TIME; }
  void AddFailTime();
  void RemoveFailTime() {
    waitTime = 0;
    m_requestCount = 0;
  }
  bool IsReadyRequest() const { return waitTime <= 0; }

  // Seconds. Counted in double so that n frames of 1/60 s make n/60 s on the frame they should.
  double waitTime = 0;

 private:
  int m_requestCount = 0;
  RequestType m_requestType;
};

class AdsHandler : public SingletonMonoBehavior<AdsHandler> {
 public:
  static constexpr const char* SDK_NAME = "Admob";
  static constexpr const char* AD_TOTAL_EVENT = "ad_aa_Total_Event";

  std::string rewardTestId = "ca-app-pub-3940256099942544/5224354917";
  std::string interTestId = "ca-app-pub-3940256099942544/1033173712";
  std::string bannerTestId = "ca-app-pub-3940256099942544/6300978111";
  std::string rewardId;
  std::string interId;
  std::string bannerId;

  using InterPtr = std::shared_ptr<sdk_services::InterstitialAd>;
  using RewardPtr = std::shared_ptr<sdk_services::RewardedAd>;
  using BannerPtr = std::shared_ptr<sdk_services::BannerView>;

  CVEvent<> OnADInitEvent;
  CVEvent<> OnInterLoadFailEvent;
  CVEvent<> OnInterLoadSucceedEvent;
  CVEvent<> OnInterShownEvent;
  CVEvent<> OnInterSucceedShownEvent;
  CVEvent<> OnInterFailedToShowEvent;
  CVEvent<> OnInterCloseEvent;
  CVEvent<const sdk_services::AdValue&, const InterPtr&> OnInterPaidEvent;
  CVEvent<> OnRVLoadSucceedEvent;
  CVEvent<> OnRVLoadFailedEvent;
  CVEvent<> OnRVShownEvent;
  CVEvent<> OnRVCloseEvent;
  CVEvent<> OnRVRewardUserEvent;
  CVEvent<> OnRVFailedToShowEvent;
  CVEvent<const sdk_services::AdValue&, const RewardPtr&> OnRVPaidEvent;
  CVEvent<> OnBannerLoadEvent;
  CVEvent<> OnBannerLoadFailEvent;
  CVEvent<> OnBannerClickEvent;
  CVEvent<> OnBannerShownEvent;
  CVEvent<> OnBannerCloseEvent;
  CVEvent<> OnBannerAdHideEvent;
  CVEvent<const sdk_services::AdValue&, const BannerPtr&> OnBannerPaidEvent;

  bool IsBannerLoad() const { return m_isBannerLoad; }
  bool IsInitSuccess() const { return m_isInitSuccess; }
  bool isBannerShow = false;
  std::vector<WaitRequest> waitRequestList;

  void Init();
  void Update() override;

  void LoadInterAD();
  void LoadRewardAD();
  void LoadBenner();
  bool IsInterstitialADReady() const;
  void ShowInterstitialAD();
  bool IsRewardADReady() const;
  void ShowRewardAD();
  void CreateBannerView();
  void ShowBanner();
  void HideBanner();
  void DestroyBanner();
  float GetBannerHeigh() const;

  bool IsReadyRequest(RequestType t) const;
  void AddRequestDelayTime(RequestType t);
  void AddRequestFailTime(RequestType t);
  void RemoveRequestFailTime(RequestType t);
  const WaitRequest* Timer(RequestType t) const;

  void RegisterEventHandlers(const InterPtr& ad);
  void RegisterEventHandlers(const RewardPtr& ad);
  void RegisterEventHandlers(const BannerPtr& ad);

  // Network callbacks.
  void HandleInterAdPaid(const sdk_services::AdValue& value);
  void HandleOnAdLoaded();
  void HandleOnAdFailedToLoad(const sdk_services::AdError& error);
  void HandleOnAdOpened();
  void HandleOnAdFailedToShow(const sdk_services::AdError& error);
  void HandleOnAdClosed();
  void HandleRewardedAdPaid(const sdk_services::AdValue& value);
  void HandleRewardedAdLoaded();
  void HandleRewardedAdFailedToLoad(const sdk_services::AdError& error);
  void HandleRewardedAdOpening();
  void HandleRewardedAdFailedToShow(const sdk_services::AdError& error);
  void HandleRewardedAdClosed();
  void HandleUserEarnedReward(const sdk_services::Reward& reward);
  void HandleBannerPaid(const sdk_services::AdValue& value);
  void HandleBannerAdLoaded();
  void HandleBannerAdFailedToLoad(const sdk_services::AdError& error);
  void HandleBannerAdOpened();
  void HandleBannerAdClosed();

  // Whether a load of that kind is pending (from its start until its answer; for the banner,
  // until its request went out), and the routine of that load.
  bool CoLoadInter() const { return m_coLoadInter; }
  bool CoLoadReward() const { return m_coLoadReward; }
  bool CoLoadBanner() const { return m_coLoadBanner; }
  const engine::RoutineHandle& CoLoadRoutine(RequestType t) const { return m_routines[int(t)]; }
  const InterPtr& interAd() const { return m_interAd; }
  const RewardPtr& rewardedAd() const { return m_rewardedAd; }
  const BannerPtr& bannerAD() const { return m_bannerAD; }

 private:
  void Report(const EventValues& values);
  WaitRequest* TimerMut(RequestType t);
  void OnInterLoaded(InterPtr ad, std::optional<sdk_services::AdError> error);
  void OnRewardLoaded(RewardPtr ad, std::optional<sdk_services::AdError> error);
  // The load routines, run on the SDK layer's routine host: wait for the kind's request slot,
  // then request.
  static engine::Routine CoLoad(engine::Ref<AdsHandler> self, RequestType type);
  void RequestInter();
  void RequestReward();
  void RequestBanner();

  bool m_isBannerLoad = false;
  bool m_isInitSuccess = false;
  bool m_coLoadInter = false;
  bool m_coLoadReward = false;
  bool m_coLoadBanner = false;
  engine::RoutineHandle m_routines[3];
  InterPtr m_interAd;
  RewardPtr m_rewardedAd;
  BannerPtr m_bannerAD;
};

}  // namespace Corvalt::Bundles::Internal
