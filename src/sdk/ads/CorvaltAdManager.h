// The SDK layer's ad pacing component: the interstitial clock with its opening interval, the
// rewarded-ad callbacks, the all-time ad counters, and the throttles that keep the "not loaded"
// reports from flooding. It reaches the network only through AdsHandler.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "engine/routine.h"
#include "sdk/ads/AdsHandler.h"

namespace Corvalt {

using Bundles::Internal::RequestType;

// At most one report per DELAY_TIME seconds.
class WaitLogEvent {
 public:
  static constexpr float DELAY_TIME = 5.0f;
  explicit WaitLogEvent(RequestType t) : m_requestType(t) {}
  RequestType CurType() const { return m_requestType; }
  void Update();
  void AddDelayTime() { waitTime += DELAY_TIME; }
  void RemoveTime() { waitTime = 0; }
  bool IsReadyLogEvent() const { return waitTime <= 0; }
  double waitTime = 0;

 private:
  RequestType m_requestType;
};

class AdManager : public SingletonMonoBehavior<AdManager> {
 public:
  static constexpr const char* AD_IS_FIRST_OPEN = "AD_IS_FIRST_OPEN";
  static constexpr const char* REMOVE_AD_KEY = "REMOVE_NO_KEY";
  const std::string REWARD_AD_COUNT = "PLAYER_AD_COUNT";
  const std::string INTERSTITIAL_AD_COUNT = "PLAYER_INTERSTITIAL_AD_COUNT";
  static constexpr float delayRewardTime = 0.1f;

  // Seconds; double so the clock reaches its interval on the frame it should.
  double curInterTime = 0;
  std::string AdName;
  bool isReadyInterTime = false;
  std::function<void()> rewardDoneCallBack;
  std::function<void()> rewardFailedCallBack;
  WaitLogEvent interLogEvent{RequestType::Inter};
  WaitLogEvent rewardLogEvent{RequestType::Reward};
  std::vector<int> adCountList{1, 5, 10, 15, 20};
  bool isOpen = false;
  double interIntervalTime = 0;
  double cutdownOpenTime = 0;

  int RewardAdCount() const { return m_rewardAdCount; }
  void SetRewardAdCount(int v);
  int InterstitialAdCount() const { return m_intertitialAdCount; }
  void SetInterstitialAdCount(int v);
  bool IsFirstOpen() const { return m_isFirstOpen; }
  void SetIsFirstOpen(bool v);
  bool IsRemoveAD() const { return m_isRemoveAD; }
  void SetIsRemoveAD(bool v);
  bool IsPlayingAD = false;

  void Init();
  void Update() override;
  void RemoveAds();
  void ResetInterTime();
  void LogAdCount(const std::string& name, int count);

  bool IsInterstitialADReady() const;
  bool IsInterstitialCanShow() const;
  void ShowInterstitialAD();
  void OnInterClose();

  bool IsRewardADReady() const;
  void ShowRewardAD(const std::string& _adName, std::function<void()> doneCallBack, std::function<void()> failedCallBack);
  void OnRVRewardUser();
  void OnRewardDoneCallBack();
  // Starts the 0.1 s wait after which the done callback runs.
  void CoDeleyRewardDone();
  void OnRVFailedToShow();
  void OnRVClose();

  bool IsBannerADReady() const;
  void ShowBannerAD();
  void HideBannerAD();
  void DestoryannerAD();
  float GetBannerHeigh() const;

  bool initialised() const { return m_initialised; }

 private:
  void Report(const std::string& value);
  static engine::Routine CoDeleyRewardDoneBody(engine::Ref<AdManager> self);
  void RewardDone();
  int m_rewardAdCount = 0;
  int m_intertitialAdCount = 0;
  bool m_isFirstOpen = false;
  bool m_isRemoveAD = false;
  bool m_initialised = false;
};

}  // namespace Corvalt
