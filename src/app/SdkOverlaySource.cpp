/*
 * Builds the callbacks through which the front end's overlay sees and drives the SDK layer.
 * `state` fills a new snapshot per call, and the other three pass the player's clicks back. Each
 * callback looks its service up when it runs rather than holding a pointer, so a missing service
 * leaves the snapshot's defaults or turns the click into a no-op.
 */
#include "app/SdkOverlaySource.h"

#include "sdk/CVSDKBundleBehaviour.h"
#include "sdk/services/ConsentPlatform.h"
#include "sdk/services/LocalAdNetwork.h"
#include "sdk/services/SdkServices.h"

namespace platform {

OverlaySource SdkOverlaySource() {
  OverlaySource src;
  src.state = [] {
    OverlayState s;
    if (auto* ads = sdk_services::LocalAds()) {
      const auto& o = ads->overlay();
      s.adVisible = o.visible;
      s.adRewarded = o.format == sdk_services::AdFormat::Rewarded;
      s.adSecondsLeft = o.secondsLeft;
      s.adRewardEarned = o.rewardEarned;
      // `exists` is tested too, so a visible flag alone does not show a banner.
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
  return src;
}

}  // namespace platform
