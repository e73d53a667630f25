// Gathers privacy consent through the consent platform, then starts advertising, once per
// process. Consent is only asked for on or after the release date of the consent rule.
#pragma once

#include <optional>
#include <string>

#include "core/CVSingleton.h"
#include "sdk/services/ConsentPlatform.h"

namespace Corvalt::Bundles::Internal::GDPR {

class ConsentMgr : public Singleton<ConsentMgr> {
 public:
  // 14 January 2024 (UTC).
  static constexpr int kShowYear = 2024, kShowMonth = 1, kShowDay = 14;

  bool CanRequestAds() const;
  void Init();
  void InitializeGoogleMobileAdsConsent();
  bool IsShowTime() const;
  void GatherConsent();
  void OnConsentInfoUpdated(const std::optional<sdk_services::FormError>& updateError);
  void OnConsentComplete(const std::optional<std::string>& error);
  void InitializeGoogleMobileAds();
  // Opens the consent form again from the game's settings, so the player can change the answer.
  void ShowPrivacyOptions();

  bool adsStarted() const { return _isInitialized.has_value(); }

 private:
  std::optional<bool> _isInitialized;
};

}  // namespace Corvalt::Bundles::Internal::GDPR
