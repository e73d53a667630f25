// The attribution service's wrapper: custom events and ad revenue.
#pragma once

#include <memory>
#include <string>

#include "core/CVSingleton.h"
#include "engine/object.h"
#include "sdk/EventValue.h"
#include "sdk/services/AdSdk.h"

namespace Corvalt::Bundles::Internal {

// The attribution SDK's component: when it is created it takes its keys from the settings and
// starts the SDK.
class SingularSDK : public engine::ComponentT<SingularSDK> {
 public:
  void Awake() override;
  const char* TypeName() const override { return "SingularSDK"; }
};

class SingularMgr : public Singleton<SingularMgr> {
 public:
  static constexpr const char* AD_PLATFORM = "Admob";
  // Reported as the mediation network when a paid ad carries no response information.
  static constexpr const char* UNKNOWN_NETWORK = "unknown";

  void Init();
  void Clear() {}
  void InitMsg() {}
  void ClearMsg() {}
  void LogEvent(const std::string& eventStr);
  void LogEvent(const std::string& eventStr, const EventProperties& args);
  void OnInterPaidEvent(const sdk_services::AdValue& adValue, const std::shared_ptr<sdk_services::InterstitialAd>& interAd);
  void OnRewardPaidEvent(const sdk_services::AdValue& adValue, const std::shared_ptr<sdk_services::RewardedAd>& rewardedAd);
  void OnBannerPaidEvent(const sdk_services::AdValue& adValue, const std::shared_ptr<sdk_services::BannerView>& bannerView);
  void HandleAdPaidEvent(const std::string& networkName, const sdk_services::AdValue& adValue);
  // Micro-units to currency units the way the report is made: in single precision.
  static double RevenueOf(int64_t micros);
};

}  // namespace Corvalt::Bundles::Internal
