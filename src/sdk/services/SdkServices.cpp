/*
 * Builds the default ad and consent services for an engine and reaches them through the current
 * one; the casts give null when another implementation is installed.
 */
#include "sdk/services/SdkServices.h"

#include "engine/engine.h"
#include "sdk/services/LocalAdNetwork.h"

namespace sdk_services {

SdkServices::SdkServices(engine::Engine& e)
    : ads(std::make_shared<LocalAdNetwork>(e)), consent(std::make_shared<LocalConsentPlatform>()) {}

SdkServices& Services() { return engine::Engine::Current().Get<SdkServices>(); }

LocalAdNetwork* LocalAds() { return dynamic_cast<LocalAdNetwork*>(Services().ads.get()); }
LocalConsentPlatform* LocalConsent() { return dynamic_cast<LocalConsentPlatform*>(Services().consent.get()); }

}  // namespace sdk_services
