/*
 * Builds an OverlaySource out of callbacks that join the overlay to the local ad and consent
 * services, the SDK label and the language tables. The state callback copies what there is to show
 * into a fresh OverlayState on each call; the others pass a choice on or answer a question about
 * language. Each callback looks its service up when called, so no pointer to one is kept here.
 */
#include "platform/sdl/glue/SdkOverlaySource.h"

#include "core/Send.h"
#include "engine/log.h"
#include "refdata/LanguageMgr.h"
#include "refdata/RefLanguage.h"
#include "sdk/CVSDKBundleBehaviour.h"
#include "sdk/services/ConsentPlatform.h"
#include "sdk/services/LocalAdNetwork.h"
#include "sdk/services/SdkServices.h"

namespace platform {

OverlaySource SdkOverlaySource() {
  OverlaySource src;
  src.state = [] {
    OverlayState s;
    // A service that is not there leaves its fields at OverlayState's defaults.
    if (auto* ads = sdk_services::LocalAds()) {
      const auto& o = ads->overlay();
      s.adVisible = o.visible;
      s.adRewarded = o.format == sdk_services::AdFormat::Rewarded;
      s.adSecondsLeft = o.secondsLeft;
      s.adRewardEarned = o.rewardEarned;
      // The height is copied even while the banner is hidden, so bannerVisible has to be looked at
      // too.
      s.bannerVisible = ads->banner().exists && ads->banner().visible;
      s.bannerHeightPixels = ads->banner().heightPixels;
    }
    if (auto* consent = sdk_services::LocalConsent()) s.consentVisible = consent->form().visible;
    if (auto* root = Corvalt::Bundles::Internal::CVSDKBundleBehaviour::Instance()) {
      auto label = root->GUILabel();
      s.labelVisible = label.visible;
      s.labelText = label.text;
      s.labelRect = label.rect;
      s.labelFontSize = label.style.fontSize;
      s.labelBold = label.style.bold;
      s.labelColour = label.style.textColor;
    }
    return s;
  };
  src.closeAd = [] {
    if (auto* ads = sdk_services::LocalAds()) ads->CloseOverlay();
  };
  src.acceptConsent = [] {
    if (auto* c = sdk_services::LocalConsent()) c->Accept();
  };
  src.declineConsent = [] {
    if (auto* c = sdk_services::LocalConsent()) c->Decline();
  };
  // Any language id without a case of its own gets "SC".
  src.hanRegion = [] {
    switch (LanguageMgr::Instance().CurLang()) {
      case 22: return std::string("JP");
      case 23: return std::string("KR");
      case 41: return std::string("TC");
      default: return std::string("SC");
    }
  };
  src.languageSample = [] { return RefLanguage::GetValue("Settings") + RefLanguage::GetValue("Language"); };
  src.languageUndrawable = [] {
    int lang = LanguageMgr::Instance().CurLang();
    // A second report for the same language stops here; otherwise each one would log and send
    // LangChange again.
    if (RefLanguage::englishInsteadOf == lang) return;
    engine::Log::Error("No font draws the texts of " + LanguageMgr::ToCode(lang) + "; they show in English");
    // Set before the message goes out, so whoever reacts to LangChange already finds it.
    RefLanguage::englishInsteadOf = lang;
    Send::SendMsg(SendType::LangChange);  // every label again, in English
  };
  src.text = [](const std::string& key, const std::vector<std::string>& args) {
    return RefLanguage::GetValueParam(key, args);
  };
  return src;
}

}  // namespace platform
