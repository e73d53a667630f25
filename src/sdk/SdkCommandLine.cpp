/*
 * Applies the parsed options to the shared service set and collects the layer's values as JSON.
 * ConfigureSdkServices() replaces the ad network and the consent platform and adjusts the other
 * services in place, so those must exist beforehand. SdkStateOut() reads the live objects where
 * they exist and falls back to saved or zero values where they do not.
 */
#include "sdk/SdkCommandLine.h"

#include "core/LocalSave.h"
#include "engine/bridge.h"
#include "engine/engine.h"
#include "sdk/CVSDKBundleBehaviour.h"
#include "sdk/CVSDKTime.h"
#include "sdk/ads/AdsHandler.h"
#include "sdk/ads/CorvaltAdManager.h"
#include "sdk/services/LocalAdNetwork.h"
#include "sdk/services/SdkServices.h"

namespace Corvalt::Bundles::Internal {

bool ValidateAdsOption(const std::string& text, std::string& error) {
  // Parses into a throwaway config, so only the verdict and the message remain.
  sdk_services::LocalAdConfig c;
  return sdk_services::LocalAdConfig::Parse(text, c, error);
}

bool ValidateConsentRule(const std::string& rule, std::string& error) {
  if (rule.empty() || rule == "required" || rule == "not-required") return true;
  error = "--consent takes \"required\" or \"not-required\", not \"" + rule + "\"";
  return false;
}

bool ConfigureSdkServices(const SdkCommandLine& o, std::string& error) {
  sdk_services::LocalAdConfig ads;
  // Both texts are checked before Services() is touched, so a refused option leaves the old
  // network and consent platform in place.
  if (!sdk_services::LocalAdConfig::Parse(o.ads, ads, error)) return false;
  if (!ValidateConsentRule(o.consent, error)) return false;

  auto& e = engine::Engine::Current();
  auto& s = sdk_services::Services();
  s.ads = std::make_shared<sdk_services::LocalAdNetwork>(e, ads);
  // An empty rule has passed the check and lands on NotRequired here, the same as "not-required".
  s.consent = std::make_shared<sdk_services::LocalConsentPlatform>(
      o.consent == "required" ? sdk_services::ConsentRule::Required : sdk_services::ConsentRule::NotRequired);
  s.social->failStart = o.socialStartFails;
  if (!o.appVersion.empty()) s.appVersion = o.appVersion;
  if (!o.dataDir.empty()) {
    std::string why;
    // The first log that refuses the folder ends the loop, and why carries its reason into error.
    for (auto* log : {&s.productAnalytics->log, &s.social->log, &s.attribution->log})
      if (!log->SetFolder(o.dataDir, &why)) {
        error = "event log: " + why;
        return false;
      }
  }
  if (o.installSource)
    if (auto* desktop = e.Get<engine::BridgeService>().desktop()) desktop->SetInstallSource(*o.installSource);
  return true;
}

nlohmann::json SdkStateOut() {
  nlohmann::json ads = nlohmann::json::object();
  // Asked first so that a snapshot taken before the handler exists does not call Instance(); h
  // then stays null and the three flags are false.
  const bool handler = AdsHandler::HasInstance();
  AdsHandler* h = handler ? &AdsHandler::Instance() : nullptr;
  ads["initialised"] = h && h->IsInitSuccess();
  ads["interstitial_ready"] = h && h->IsInterstitialADReady();
  ads["rewarded_ready"] = h && h->IsRewardADReady();
  // Live counters are used only once the manager is initialised; before that the counts come from
  // the save, with 0 for a key never written.
  if (Corvalt::AdManager::HasInstance() && Corvalt::AdManager::Instance().initialised()) {
    ads["reward_ad_count"] = Corvalt::AdManager::Instance().RewardAdCount();
    ads["interstitial_ad_count"] = Corvalt::AdManager::Instance().InterstitialAdCount();
  } else {
    ads["reward_ad_count"] = LocalSave::GetInt("PLAYER_AD_COUNT", 0);
    ads["interstitial_ad_count"] = LocalSave::GetInt("PLAYER_INTERSTITIAL_AD_COUNT", 0);
  }
  nlohmann::json waits = nlohmann::json::object();
  for (RequestType t : {RequestType::Inter, RequestType::Reward, RequestType::Banner}) {
    // No handler, or no slot of this kind yet, is written as a wait of 0.
    const WaitRequest* w = h ? h->Timer(t) : nullptr;
    waits[ToString(t)] = w ? w->waitTime : 0.0;
  }
  ads["wait_times"] = waits;

  nlohmann::json out;
  out["is_check_key"] = CVSDKBundleBehaviour::IsCheckKey();
  out["ads"] = ads;
  out["consent_status"] = sdk_services::ToString(sdk_services::Services().consent->GetConsentStatus());
  out["play_minutes"] = CVSDKTime::HasInstance() ? CVSDKTime::Instance().CountMinutes()
                                                 : std::max(0, LocalSave::GetInt(CVSDKTime::COUNT_MINUTE_KEY, 0));
  return out;
}

}  // namespace Corvalt::Bundles::Internal
