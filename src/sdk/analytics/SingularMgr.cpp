/*
 * Starts the attribution SDK through a scene component and reports custom events and ad revenue to
 * it. Init subscribes to the paid events of AdsHandler; each of the three formats finds its
 * adapter name with AdapterOf and ends in HandleAdPaidEvent. Custom events go straight to the
 * service without a queue.
 */
#include "sdk/analytics/SingularMgr.h"

#include "engine/engine.h"
#include "engine/registry.h"
#include "sdk/SDKBundleSettings.h"
#include "sdk/ads/AdsHandler.h"
#include "sdk/services/SdkServices.h"

namespace Corvalt::Bundles::Internal {

HEXODUS_COMPONENT(SingularSDK);

namespace {
sdk_services::AttributionService& Attribution() { return *sdk_services::Services().attribution; }

// A template because BannerView shares no base class with the full-screen ads. A null ad, missing
// response information and an empty class name all give UNKNOWN_NETWORK, so the reported name is
// not empty.
template <class Ad>
std::string AdapterOf(const std::shared_ptr<Ad>& ad) {
  if (!ad) return SingularMgr::UNKNOWN_NETWORK;
  auto info = ad->GetResponseInfo();
  if (!info || info->mediationAdapterClassName.empty()) return SingularMgr::UNKNOWN_NETWORK;
  return info->mediationAdapterClassName;
}
}  // namespace

void SingularSDK::Awake() {
  // The keys are read at this moment, so the settings must be in place before the component
  // awakes.
  Attribution().Start(SDKBundle::GetSingularAPIKey(), SDKBundle::GetSingularSecretkey(), SDKBundle::GetFacebookID());
}

void SingularMgr::Init() {
  auto go = engine::GameObject::Create("SingularSDKObject");
  go->AddComponent<SingularSDK>();
  auto& h = AdsHandler::Instance();
  // The listeners capture nothing and look the manager up when an event arrives.
  h.OnRVPaidEvent.Add([](const sdk_services::AdValue& v, const AdsHandler::RewardPtr& ad) {
    SingularMgr::Instance().OnRewardPaidEvent(v, ad);
  });
  h.OnInterPaidEvent.Add([](const sdk_services::AdValue& v, const AdsHandler::InterPtr& ad) {
    SingularMgr::Instance().OnInterPaidEvent(v, ad);
  });
  h.OnBannerPaidEvent.Add([](const sdk_services::AdValue& v, const AdsHandler::BannerPtr& ad) {
    SingularMgr::Instance().OnBannerPaidEvent(v, ad);
  });
  Attribution().SetGlobalProperty("app version", sdk_services::Services().appVersion, true);
}

void SingularMgr::LogEvent(const std::string& eventStr) { Attribution().Event(eventStr); }

void SingularMgr::LogEvent(const std::string& eventStr, const EventProperties& args) {
  Attribution().Event(eventStr, ToJson(OptionalProperties(args)));
}

void SingularMgr::OnInterPaidEvent(const sdk_services::AdValue& adValue,
                                   const std::shared_ptr<sdk_services::InterstitialAd>& interAd) {
  HandleAdPaidEvent(AdapterOf(interAd), adValue);
}

void SingularMgr::OnRewardPaidEvent(const sdk_services::AdValue& adValue,
                                    const std::shared_ptr<sdk_services::RewardedAd>& rewardedAd) {
  HandleAdPaidEvent(AdapterOf(rewardedAd), adValue);
}

void SingularMgr::OnBannerPaidEvent(const sdk_services::AdValue& adValue,
                                    const std::shared_ptr<sdk_services::BannerView>& bannerView) {
  HandleAdPaidEvent(AdapterOf(bannerView), adValue);
}

// 1500000 micro-units give 1.5. A float holds whole numbers exactly only up to 16777216, so
// 16777217 is already rounded before the division, and widening the result to double does not
// bring the lost digits back.
double SingularMgr::RevenueOf(int64_t micros) { return double(float(micros) / 1000000.0f); }

void SingularMgr::HandleAdPaidEvent(const std::string& networkName, const sdk_services::AdValue& adValue) {
  // The currency code passes through unconverted, and the ad format is not part of the report.
  Attribution().AdRevenue(AD_PLATFORM, adValue.CurrencyCode, RevenueOf(adValue.Value), networkName);
}

}  // namespace Corvalt::Bundles::Internal
