/*
 * Asks the consent platform for privacy consent and then starts advertising. Init starts ads at
 * once when an earlier run left a usable status, then begins gathering anyway. Gathering runs
 * through callbacks: a status update, then the form if the status still calls for one, then
 * OnConsentComplete. Before the show date that chain is skipped. These paths meet in
 * InitializeGoogleMobileAds, which does its work only once per process.
 */
#include "sdk/ads/ConsentMgr.h"

#include "core/Platform.h"
#include "engine/log.h"
#include "sdk/CVLog.h"
#include "sdk/SdkDate.h"
#include "sdk/ads/CorvaltAdManager.h"
#include "sdk/services/SdkServices.h"

namespace Corvalt::Bundles::Internal::GDPR {

using sdk_services::ConsentStatus;

namespace {
sdk_services::ConsentPlatform& Platform_() { return *sdk_services::Services().consent; }
bool AllowsAds(ConsentStatus s) { return s == ConsentStatus::Obtained || s == ConsentStatus::NotRequired; }
}  // namespace

bool ConsentMgr::CanRequestAds() const { return AllowsAds(Platform_().GetConsentStatus()); }

void ConsentMgr::Init() {
  auto& ads = *sdk_services::Services().ads;
  ads.SetIOSAppPauseOnBackground(true);
  ads.SetRaiseAdEventsOnMainThread(true);
  // Consent given in an earlier run lets ads start at once.
  if (AllowsAds(Platform_().GetConsentStatus())) InitializeGoogleMobileAds();
  InitializeGoogleMobileAdsConsent();
}

void ConsentMgr::InitializeGoogleMobileAdsConsent() {
  if (IsShowTime()) {
    engine::Log::Info("Google Mobile Ads gathering consent.");
    GatherConsent();
  } else {
    engine::Log::Info("Not Time Show Ads gathering consent.");
    InitializeGoogleMobileAds();
  }
}

// Compares in seconds: the civil date becomes a day count times 86400. The test is >=, so 14
// January 2024 itself already counts as show time.
bool ConsentMgr::IsShowTime() const {
  ::Platform::SetCulture("en-US");
  return Dates::TodayUtc() >= Dates::DaysFromCivil(kShowYear, kShowMonth, kShowDay) * 86400;
}

void ConsentMgr::GatherConsent() {
  engine::Log::Info("Google Mobile Ads gathering consent.");
  sdk_services::ConsentRequestParameters request;
  request.TagForUnderAgeOfConsent = false;
  Platform_().Update(request, [](std::optional<sdk_services::FormError> error) {
    ConsentMgr::Instance().OnConsentInfoUpdated(error);
  });
}

// An update error or a status that already allows ads ends the gathering here, without a form.
void ConsentMgr::OnConsentInfoUpdated(const std::optional<sdk_services::FormError>& updateError) {
  if (updateError) {
    OnConsentComplete(updateError->Message);
    return;
  }
  if (AllowsAds(Platform_().GetConsentStatus())) {
    OnConsentComplete(std::nullopt);
    return;
  }
  // The form's error is cut down to its message, and no error becomes nullopt, so
  // OnConsentComplete takes the same argument from either step.
  Platform_().LoadAndShowConsentFormIfRequired([](std::optional<sdk_services::FormError> error) {
    ConsentMgr::Instance().OnConsentComplete(error ? std::optional<std::string>(error->Message) : std::nullopt);
  });
}

void ConsentMgr::OnConsentComplete(const std::optional<std::string>& error) {
  if (error)
    engine::Log::Error("Failed to gather consent with error: " + *error);
  else
    engine::Log::Info(std::string("Google Mobile Ads consent updated: ") +
                      sdk_services::ToString(Platform_().GetConsentStatus()));
  InitializeGoogleMobileAds();
}

void ConsentMgr::ShowPrivacyOptions() {
  engine::Log::Info("Privacy options form shown");
  Platform_().ShowPrivacyOptionsForm([](std::optional<sdk_services::FormError> error) {
    if (error)
      engine::Log::Error("Privacy options form failed: " + error->Message);
    else
      engine::Log::Info(std::string("Privacy options updated: ") + sdk_services::ToString(Platform_().GetConsentStatus()));
  });
}

// The guard tests whether the optional holds a value, not which one, so storing false is enough to
// mark ads as started. It is set before AdManager's Init, so a nested call returns at once.
void ConsentMgr::InitializeGoogleMobileAds() {
  if (_isInitialized.has_value()) return;
  _isInitialized = false;
  Corvalt::AdManager::Instance().Init();
  CVLog::Log("CVSDKBundle", "Initializing Ads");
}

}  // namespace Corvalt::Bundles::Internal::GDPR
