/*
 * Starts the SDK layer from Awake and keeps one root object alive across scene loads. Awake gives
 * up early when the object is nested, has no settings or is a second root, so the start calls run
 * only for the object that becomes the instance. CheckKey runs last and sets the static flag read
 * through IsCheckKey. After that, Update and GUILabel serve the frame-rate overlay, and both
 * depend on enableFPS in the settings.
 */
#include "sdk/CVSDKBundleBehaviour.h"


#include "core/CoDelegator.h"
#include "engine/bridge.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "sdk/CVSDKTime.h"
#include "sdk/SDKBundleSettings.h"
#include "sdk/Tracking.h"
#include "sdk/ads/ConsentMgr.h"
#include "sdk/analytics/AnalyticsManager.h"

namespace Corvalt::Bundles::Internal {

// Declared a friend by the component so that it can clear the private statics, which would
// otherwise carry over into the next boot in the same process.
struct CVSDKBundleBehaviourReset {
  static void Run() {
    CVSDKBundleBehaviour::_instance.reset();
    CVSDKBundleBehaviour::s_isCheckKey = false;
  }
};

namespace {
const engine::AutoReset resetRoot{[] { CVSDKBundleBehaviourReset::Run(); }};

// The log level of a scene object: a number (0 error, 1 warning, 2 debug) or its name.
CVLogLevel ReadLevel(engine::FieldReader& f, CVLogLevel def) {
  if (!f.Has("CVLogLevel")) return def;
  const auto& j = f.json()["CVLogLevel"];
  if (j.is_number_integer()) {
    int v = j.get<int>();
    // A number outside 0 to 2, such as 3, falls through to the error line and leaves def in force,
    // as do unknown names and other JSON types. A missing field keeps def without a message.
    if (v >= 0 && v <= 2) return CVLogLevel(v);
  } else if (j.is_string()) {
    const auto s = j.get<std::string>();
    if (s == "ERROR") return CVLogLevel::ERROR;
    if (s == "WARNING") return CVLogLevel::WARNING;
    if (s == "DEBUG") return CVLogLevel::DEBUG;
  }
  engine::Log::Error("CVSDKBundleBehaviour: unknown CVLogLevel " + j.dump() + ", DEBUG is used");
  return def;
}
}  // namespace

HEXODUS_COMPONENT(CVSDKBundleBehaviour, [](CVSDKBundleBehaviour& b, engine::FieldReader& f) {
  b.CVLogLevel = ReadLevel(f, b.CVLogLevel);
});

void CVSDKBundleBehaviour::Awake() {
  // Leaving here keeps _Settings null, so OverlayOn stays false and no overlay is shown.
  if (transform().parent() != nullptr) {
    engine::Log::Error("CVSDKBundle prefab HAS to be at the ROOT level!");
    return;
  }
  _Settings = SDKBundle::SDKSettings();
  if (!_Settings) {
    // A file that is there but could not be read has had its own message, naming the fault.
    if (!SDKBundleSettings::FileExists()) engine::Log::Error("Can't find CVSDKBundle Settings file.");
    return;
  }
  // A second root destroys its own object and leaves _instance with the first. Without the return
  // it would go on to start analytics and consent again.
  if (_instance && _instance.get() != this) {
    engine::GameObject::Destroy(gameObject());
    return;
  }
  _instance = engine::Ref<CVSDKBundleBehaviour>(this);
  // A runner or tracker made earlier elsewhere is kept: adding a second one would make it
  // destroy itself together with this object.
  if (!CVCoDelegator::HasInstance()) gameObject()->AddComponent<CVCoDelegator>();
  if (!CVSDKTime::HasInstance()) gameObject()->AddComponent<CVSDKTime>();
  engine::GameObject::DontDestroyOnLoad(gameObject());

  gUIStyle.fontSize = 30;
  gUIStyle.bold = true;
  gUIStyle.textColor = engine::Color(0, 1, 0, 1);

  if (Tracking::TryIsAdvertisingTracking()) Tracking::TryRequestTracking();
  // The level has to be set before the calls below, because their Log lines need DEBUG and the
  // level is ERROR until now.
  CVLog::Initialize(CVLogLevel);
  InitAnalytics();
  InitAdsConsent();
  CheckKey();
}

void CVSDKBundleBehaviour::InitAnalytics() {
  CVLog::Log(TAG, "Initializing Analytics");
  Analytics::AnalyticsManager::Initialize(_Settings.get(), true);
}

void CVSDKBundleBehaviour::InitAdsConsent() {
  CVLog::Log(TAG, "Initializing GDPR");
  GDPR::ConsentMgr::Instance().Init();
}

void CVSDKBundleBehaviour::CheckKey() {
  // There are three outcomes: the call failed, it worked but gave no name, or it gave a name. The
  // first two log an error and leave s_isCheckKey as it was.
  auto answer = engine::NativeBridge::Current().Call(RoutinesClassPath, "GetPackageInstallerName");
  if (!answer.ok) {
    engine::Log::Error("CheckKey failed: the install-source plugin is not available (" + answer.error + ")");
    return;
  }
  CVLog::Log(TAG, "Install Source_" + answer.value.value_or(""));
  if (!answer.value) {
    engine::Log::Error("CheckKey failed: no installer package name");
    return;
  }
  // A name that lacks STORE_PACKAGE sets the flag to false, even if SetCheckKey had turned it on
  // before.
  s_isCheckKey = answer.value->find(STORE_PACKAGE) != std::string::npos;
  if (s_isCheckKey) Analytics::AnalyticsManager::InstantiateGameAnalytics();
}

void CVSDKBundleBehaviour::OnApplicationPause(bool pause) {
  if (!pause) Analytics::AnalyticsManager::OnApplicationResume();
}

bool CVSDKBundleBehaviour::OverlayOn() const { return _Settings && _Settings->enableFPS; }

void CVSDKBundleBehaviour::Update() {
  if (!OverlayOn()) return;
  // The text is rebuilt only when an interval ends, so the label holds steady between intervals
  // and is empty until the first one closes. Unscaled time keeps the rate right when game time is
  // slowed or stopped.
  if (counter.Tick(engine::time().unscaledDeltaTime)) fpsText = GetFPSText();
}

OverlayLabel CVSDKBundleBehaviour::GUILabel() const {
  OverlayLabel label;
  // A default label has visible set to false, so nothing is drawn.
  if (!OverlayOn()) return label;
  label.visible = true;
  label.text = fpsText;
  label.rect = {40, 0, 200, 100};
  label.style = gUIStyle;
  return label;
}

}  // namespace Corvalt::Bundles::Internal
