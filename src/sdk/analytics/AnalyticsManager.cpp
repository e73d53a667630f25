/*
 * Routes game and SDK reports to three services and keeps no state of its own. Product-analytics
 * events pass the ProductAnalyticsOpen check first and are lost when it says no. Social events go
 * through FBMgr, which can queue them, and attribution events go through SingularMgr; neither path
 * uses that check. Initialize starts the social and attribution sides, while
 * InstantiateGameAnalytics starts product analytics separately.
 */
#include "sdk/analytics/AnalyticsManager.h"

#include "engine/engine.h"
#include "engine/registry.h"
#include "sdk/CVLog.h"
#include "sdk/CVSDKBundleBehaviour.h"
#include "sdk/Tracking.h"
#include "sdk/analytics/FBMgr.h"
#include "sdk/analytics/SingularMgr.h"
#include "sdk/SDKBundleSettings.h"
#include "sdk/services/SdkServices.h"

namespace Corvalt::Bundles::Internal::Analytics {

HEXODUS_COMPONENT(ProductAnalyticsBehaviour);

namespace {
sdk_services::ProductAnalyticsService& Product() { return *sdk_services::Services().productAnalytics; }
}  // namespace

// Asked again for each event and not cached here, so a changed answer applies from the next event
// on.
bool AnalyticsManager::ProductAnalyticsOpen() { return CVSDKBundleBehaviour::IsCheckKey(); }

void AnalyticsManager::SendDesignEvent(const std::string& name) {
  if (ProductAnalyticsOpen()) Product().NewDesignEvent(name);
}

// Meant to run once: SingularMgr::Init creates a new scene object and adds its ad listeners on
// each call.
void AnalyticsManager::Initialize(const SDKBundleSettings*, bool) {
  FBMgr::Instance().Init();
  CVLog::Log(CVSDKBundleBehaviour::TAG, "Initializing AnalyticsManager");
  SingularMgr::Instance().Init();
  CVLog::Log(CVSDKBundleBehaviour::TAG, "Initializing Singular");
}

void AnalyticsManager::OnApplicationResume() {
  // isInit turns true once the first start has answered, even with a failure. A resume therefore
  // reports the activation of a running SDK or retries a failed start, but does not start a second
  // one while the first is still pending.
  if (FBMgr::Instance().isInit) FBMgr::Instance().Init();
}

void AnalyticsManager::InstantiateGameAnalytics() {
  // An object that already carries the marker component is renamed and reused, so repeated calls
  // do not pile up objects.
  auto existing = engine::GameObject::FindObjectOfType<ProductAnalyticsBehaviour>(true);
  if (!existing) {
    auto go = engine::GameObject::Create("GameAnalytics");
    go->AddComponent<ProductAnalyticsBehaviour>();
    go->SetActive(true);
  } else {
    existing->gameObject()->SetName("GameAnalytics");
  }
  // Runs for a new and for a reused object, and without the ProductAnalyticsOpen check.
  Product().Initialize();
  CVLog::Log(CVSDKBundleBehaviour::TAG, "Initializing GameAnalytics");
}

void AnalyticsManager::InitFBAdvertiserTracking() {
  auto& social = *sdk_services::Services().social;
  // Needs a started social SDK as well as the tracking permission. It only switches the flag on;
  // otherwise the service is left as it was, and nothing here tries again later.
  if (social.IsInitialized() && Tracking::TryIsAdvertisingTracking()) social.SetAdvertiserTrackingEnabled(true);
}

void AnalyticsManager::TrackGameStarted(const std::string& level) {
  if (ProductAnalyticsOpen()) Product().NewProgressionEvent("Start", level, 0);
}

void AnalyticsManager::TrackGameFinished(bool levelComplete, const std::string& level, int score) {
  if (ProductAnalyticsOpen()) Product().NewProgressionEvent(levelComplete ? "Complete" : "Fail", level, score);
}

void AnalyticsManager::TrackCustomEvent(const std::string& eventName, const OptionalProperties& eventValue) {
  std::string name = eventName;
  if (!eventValue) {
    SendDesignEvent(name);
  } else {
    for (const auto& [key, value] : *eventValue) {
      // Built from eventName each time, not from the previous name: "buy" with the keys "item" and
      // "place" gives "buy:item:..." and "buy:place:...", two separate events. A dictionary that
      // is present but empty sends none.
      name = eventName + ":" + key + ":" + ToText(value);
      SendDesignEvent(name);
    }
  }
  CVLog::Log(TAG, "Sending event " + name + " to GameAnalytics");
}

void AnalyticsManager::TrackCustomEvent(const std::string& eventName, const EventValues& eventValue) {
  std::string name = eventName;
  // Here the name does grow: "buy" with two values becomes "buy:first:second". An empty list sends
  // the bare name.
  for (const auto& v : eventValue) name += ":" + ToText(v);
  SendDesignEvent(name);
  CVLog::Log(TAG, "Sending event " + name + " to GameAnalytics");
}

void AnalyticsManager::TrackPurchaseEvent(const std::string& currency, int amount, const std::string& itemType,
                                          const std::string& itemId, const std::string&) {
  // Returning early also skips the log line below.
  if (!ProductAnalyticsOpen()) return;
  Product().NewBusinessEvent(currency, amount, itemType, itemId, "shopwindow");
  CVLog::Log(TAG, "Sending purchase event " + itemType + " to GameAnalytics");
}

void AnalyticsManager::TrackFaceBookCustomEvent(const std::string& eventName, const OptionalProperties& eventProperties) {
  FBMgr::Log_FB_Event(eventName, eventProperties);
}

void AnalyticsManager::TrackFireBaseCustomEvent(const std::string&, const OptionalProperties&) {}

// The optional is unpacked here because LogEvent has one overload with properties and one without.
// An empty dictionary still counts as present and takes the first.
void AnalyticsManager::TrackSingularCustomEvent(const std::string& eventName, const OptionalProperties& eventProperties) {
  if (eventProperties)
    SingularMgr::Instance().LogEvent(eventName, *eventProperties);
  else
    SingularMgr::Instance().LogEvent(eventName);
}

void AnalyticsManager::SendAdEvent(const std::string& action, const std::string& adType, const std::string& network,
                                   const std::string& placement) {
  if (ProductAnalyticsOpen()) Product().NewAdEvent(action, adType, network, placement);
}

void AnalyticsManager::AttachImpressionListener(const std::string& unitId, const std::string& format) {
  if (ProductAnalyticsOpen()) Product().AttachImpressionListener(unitId, format);
}

}  // namespace Corvalt::Bundles::Internal::Analytics

// Both overloads hand over to SDKBundle, and the argument type decides between the list form and
// the dictionary form.
void MyEventManager::TrackCustomEvent(const std::string& eventName,
                                      const Corvalt::Bundles::Internal::EventValues& _obj) {
  Corvalt::Bundles::Internal::SDKBundle::TrackCustomEvent(eventName, _obj);
}

void MyEventManager::TrackCustomEvent(const std::string& eventName,
                                      const Corvalt::Bundles::Internal::OptionalProperties& eventProperties) {
  Corvalt::Bundles::Internal::SDKBundle::TrackCustomEvent(eventName, eventProperties);
}
