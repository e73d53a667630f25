// The SDK layer's root component. When it is created it starts the layer in order: settings,
// log, analytics, consent (which starts advertising), then the install-source check that
// decides whether the product-analytics service is used. It also measures the frame rate for
// the optional overlay.
#pragma once

#include <memory>
#include <string>

#include "engine/math.h"
#include "engine/object.h"
#include "sdk/CVLog.h"
#include "sdk/FPSDisplay.h"

namespace Corvalt::Bundles::Internal {

struct SDKBundleSettings;

class CVSDKBundleBehaviour : public engine::ComponentT<CVSDKBundleBehaviour> {
 public:
  static constexpr const char* RoutinesClassPath = "com.cv.installsource.CVInstallSource";
  static constexpr const char* TAG = "CVSDKBundle";
  static constexpr const char* STORE_PACKAGE = "com.android.vending";

  // Level handed to the SDK log; set per scene object.
  Internal::CVLogLevel CVLogLevel = Internal::CVLogLevel::DEBUG;
  Fps::Counter counter;
  std::string fpsText;
  float curTime = 0, lastUpdate = 0;
  TextStyle gUIStyle;
  engine::Vector2 position{16, 16};

  void Awake() override;
  void Update() override;
  void OnApplicationPause(bool pause) override;

  void InitAnalytics();
  void InitAdsConsent();
  void CheckKey();

  // Whether product-analytics reporting is active: the store that installed the app is the
  // Play store. Decided once, by CheckKey.
  static bool IsCheckKey() { return s_isCheckKey; }
  // For CheckKey and for tests that start the layer without a bridge answer.
  static void SetCheckKey(bool on) { s_isCheckKey = on; }
  // The live root component, if any.
  static CVSDKBundleBehaviour* Instance() { return _instance.get(); }

  std::string GetFPSText() const { return counter.Text(); }
  // What the GUI pass draws: the label at (40, 0, 200, 100) while the overlay is switched on.
  OverlayLabel GUILabel() const;
  const std::shared_ptr<const SDKBundleSettings>& settings() const { return _Settings; }
  const char* TypeName() const override { return "CVSDKBundleBehaviour"; }

 private:
  bool OverlayOn() const;
  std::shared_ptr<const SDKBundleSettings> _Settings;
  static inline engine::Ref<CVSDKBundleBehaviour> _instance;
  static inline bool s_isCheckKey = false;
  friend struct CVSDKBundleBehaviourReset;
};

}  // namespace Corvalt::Bundles::Internal
