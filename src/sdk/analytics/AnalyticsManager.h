// Every analytics report of the game and of the SDK layer ends here: the product-analytics
// service (store installs only), the social network (through FBMgr) and attribution (through
// SingularMgr).
#pragma once

#include <string>

#include "core/Singleton.h"
#include "engine/object.h"
#include "sdk/EventValue.h"

namespace Corvalt::Bundles::Internal {
struct SDKBundleSettings;
}

namespace Corvalt::Bundles::Internal::Analytics {

// Marks the scene object of the product-analytics service.
class ProductAnalyticsBehaviour : public engine::ComponentT<ProductAnalyticsBehaviour> {
 public:
  const char* TypeName() const override { return "ProductAnalyticsBehaviour"; }
};

class AnalyticsManager {
 public:
  static constexpr const char* TAG = "CorvaltAnalytics";

  static void Initialize(const SDKBundleSettings* Settings, bool consent);
  static void OnApplicationResume();
  static void InstantiateGameAnalytics();
  static void InitFBAdvertiserTracking();

  static void TrackGameStarted(const std::string& level);
  static void TrackGameFinished(bool levelComplete, const std::string& level, int score = 0);
  // Dictionary form: one event per entry, "name:key:value"; no dictionary sends the name alone.
  static void TrackCustomEvent(const std::string& eventName, const OptionalProperties& eventValue);
  // List form: the name and the values joined by colons, as one event.
  static void TrackCustomEvent(const std::string& eventName, const EventValues& eventValue);
  static void TrackPurchaseEvent(const std::string& currency, int amount, const std::string& itemType,
                                 const std::string& itemId, const std::string& cartType);
  static void TrackFaceBookCustomEvent(const std::string& eventName, const OptionalProperties& eventProperties);
  static void TrackFireBaseCustomEvent(const std::string& eventName, const OptionalProperties& eventProperties);
  static void TrackSingularCustomEvent(const std::string& eventName, const OptionalProperties& eventProperties);

  // The product-analytics calls of the ad layer; like every call to that service they are
  // dropped while the install is not from the store.
  static void SendAdEvent(const std::string& action, const std::string& adType, const std::string& network,
                          const std::string& placement);
  static void AttachImpressionListener(const std::string& unitId, const std::string& format);

 private:
  static bool ProductAnalyticsOpen();
  static void SendDesignEvent(const std::string& name);
};

}  // namespace Corvalt::Bundles::Internal::Analytics

// The game's own entry point for its gameplay events.
class MyEventManager : public Singleton<MyEventManager> {
 public:
  void TrackCustomEvent(const std::string& eventName, const Corvalt::Bundles::Internal::EventValues& _obj);
  void TrackCustomEvent(const std::string& eventName,
                        const Corvalt::Bundles::Internal::OptionalProperties& eventProperties);
};
