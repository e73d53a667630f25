// The outside services the SDK layer talks to, per engine. By default: the local test ad
// network (reliable), the local consent platform (consent not required), and the three
// analytics services keeping their events in memory. The app configures the desktop forms from
// its command line (sdk/SdkCommandLine.h); tests put fakes in.
#pragma once

#include <memory>
#include <string>

#include "sdk/services/AdSdk.h"
#include "sdk/services/AnalyticsServices.h"
#include "sdk/services/ConsentPlatform.h"

namespace engine {
class Engine;
}

namespace sdk_services {

class SdkServices {
 public:
  explicit SdkServices(engine::Engine& e);

  std::shared_ptr<AdNetwork> ads;
  std::shared_ptr<ConsentPlatform> consent;
  std::shared_ptr<ProductAnalyticsService> productAnalytics = std::make_shared<ProductAnalyticsService>();
  std::shared_ptr<SocialNetworkService> social = std::make_shared<SocialNetworkService>();
  std::shared_ptr<AttributionService> attribution = std::make_shared<AttributionService>();
  // Reported to the attribution service as "app version".
  std::string appVersion = "0.1.0";
};

// The services of the current engine.
SdkServices& Services();

class LocalAdNetwork;
// The desktop forms when they are the ones installed (the front end draws the ad overlay and
// the consent form from them), else null.
LocalAdNetwork* LocalAds();
LocalConsentPlatform* LocalConsent();

}  // namespace sdk_services
