/*
 * Turns the settings JSON into a record, answers the layer's questions from it, and forwards game
 * reports to the analytics manager. An accessor goes through Settings() to SDKSettings(), which
 * calls Load() and FromJson() when no record is held; without one the accessors read a
 * default-built record, so callers need no null check. The held record, the damaged mark and
 * maxEventCount are static state with no lock here, and SDKBundleReset puts all three back. The
 * gameplay helpers pack their arguments into the event name and send no values.
 */
#include "sdk/SDKBundleSettings.h"

#include <fmt/format.h>

#include <filesystem>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "sdk/CVLog.h"
#include "sdk/analytics/AnalyticsManager.h"

namespace Corvalt::Bundles::Internal {

// A struct rather than a free function because SDKBundle names it as a friend, which is what opens
// its private statics.
struct SDKBundleReset {
  static void Run() {
    // The record and the mark must be cleared together: with the mark left set, SDKSettings()
    // would skip loading and keep answering null.
    SDKBundle::_sdkSettings.reset();
    SDKBundle::_sdkSettingsDamaged = false;
    // Has to match the initial value in the class, or a reset would leave a different limit from a
    // fresh start.
    SDKBundle::maxEventCount = 4;
  }
};

namespace {

const engine::AutoReset resetBundle{[] { SDKBundleReset::Run(); }};

// Copies members of a JSON object into fields that already hold their defaults. A missing key or a
// wrong type leaves the field untouched, which is how the default survives.
class MemberReader {
 public:
  MemberReader(const nlohmann::json& j, const std::string& source) : j_(j), source_(source) {}

  void Read(const char* key, bool& v) {
    if (auto* m = Find(key)) {
      if (m->is_boolean()) v = m->get<bool>();
      else Wrong(key, "true or false");
    }
  }
  void Read(const char* key, float& v) {
    if (auto* m = Find(key)) {
      // Whole numbers pass too, so 180 is read as 180.0; the text "180" is refused and logged.
      if (m->is_number()) v = m->get<float>();
      else Wrong(key, "a number");
    }
  }
  void Read(const char* key, std::string& v) {
    if (auto* m = Find(key)) {
      // A null is passed over silently and keeps the default, since a plain string cannot hold it;
      // the optional overload below stores it as no value.
      if (m->is_string()) v = m->get<std::string>();
      else if (!m->is_null()) Wrong(key, "a text");
    }
  }
  void Read(const char* key, std::optional<std::string>& v) {
    if (auto* m = Find(key)) {
      if (m->is_string()) v = m->get<std::string>();
      else if (m->is_null()) v.reset();
      else Wrong(key, "a text or null");
    }
  }

 private:
  const nlohmann::json* Find(const char* key) const {
    auto it = j_.find(key);
    return it == j_.end() ? nullptr : &*it;
  }
  void Wrong(const char* key, const char* expected) {
    engine::Log::Error(fmt::format("{}: the member \"{}\" should be {}; its default is used.", source_, key, expected));
  }
  // References, not copies: the reader may not outlive the JSON and the source text it was built
  // from.
  const nlohmann::json& j_;
  const std::string& source_;
};

// Built on the first call and kept until the program ends, so Settings() can hand out a reference
// to it.
const SDKBundleSettings& FreshRecord() {
  static const SDKBundleSettings fresh;
  return fresh;
}

}  // namespace

SDKBundleSettings SDKBundleSettings::FromJson(const nlohmann::json& j, const std::string& source) {
  SDKBundleSettings s;
  // Without this check a list or a bare number would pass as a record with its keys absent, and
  // nothing would be logged.
  if (!j.is_object()) {
    engine::Log::Error(source + ": the settings record is not an object; defaults are used.");
    return s;
  }
  MemberReader r(j, source);
  // Keys are matched exactly, capitals included: OpenInterstitialIntervalTime starts with a
  // capital O.
  r.Read("enableFPS", s.enableFPS);
  r.Read("gameAnalyticsAndroidGameKey", s.gameAnalyticsAndroidGameKey);
  r.Read("gameAnalyticsAndroidSecretKey", s.gameAnalyticsAndroidSecretKey);
  r.Read("gameAnalyticsIosGameKey", s.gameAnalyticsIosGameKey);
  r.Read("gameAnalyticsIosSecretKey", s.gameAnalyticsIosSecretKey);
  r.Read("facebookAppId", s.facebookAppId);
  r.Read("clientToken", s.clientToken);
  r.Read("enableOpenIntervalTime", s.enableOpenIntervalTime);
  r.Read("firstOpenInterstitialIntervalTime", s.firstOpenInterstitialIntervalTime);
  r.Read("OpenInterstitialIntervalTime", s.OpenInterstitialIntervalTime);
  r.Read("interstitialIntervalTime", s.interstitialIntervalTime);
  r.Read("disableVideo", s.disableVideo);
  r.Read("enableBanner", s.enableBanner);
  r.Read("enableIOSBanner", s.enableIOSBanner);
  r.Read("androidAdmobAppID", s.androidAdmobAppID);
  r.Read("androidRewardAdUnitID", s.androidRewardAdUnitID);
  r.Read("androidInterstitialAdUnitID", s.androidInterstitialAdUnitID);
  r.Read("androidBannerAdUnitID", s.androidBannerAdUnitID);
  r.Read("iOSAdmobAppID", s.iOSAdmobAppID);
  r.Read("iOSRewardAdUnitID", s.iOSRewardAdUnitID);
  r.Read("iOSInterstitialAdUnitID", s.iOSInterstitialAdUnitID);
  r.Read("iOSBannerAdUnitID", s.iOSBannerAdUnitID);
  r.Read("SingularAPIkey", s.SingularAPIkey);
  r.Read("SingularSecretkey", s.SingularSecretkey);
  r.Read("EditorIdfa", s.EditorIdfa);
  return s;
}

std::shared_ptr<const SDKBundleSettings> SDKBundleSettings::Load() {
  auto record = engine::Engine::Current().Get<engine::Resources>().LoadSettings(SETTING_RESOURCES_PATH);
  if (!record) return nullptr;
  // JSON that parses but has the wrong shape still yields a record here, full of defaults; null
  // comes only from LoadSettings() giving nothing.
  return std::make_shared<const SDKBundleSettings>(FromJson(record->data, SETTING_RESOURCES_PATH));
}

bool SDKBundleSettings::FileExists() {
  std::filesystem::path base = engine::Engine::Current().Get<engine::Resources>().Resolve(SETTING_RESOURCES_PATH);
  std::error_code ec;
  // The suffix is appended to the whole path, so a base ending in SDKBundle/Settings is looked up
  // as SDKBundle/Settings.json. With ec, a file-system error counts as absent rather than
  // throwing.
  return !base.empty() && std::filesystem::exists(base.string() + ".json", ec);
}

// ---- SDKBundle ----

std::shared_ptr<const SDKBundleSettings> SDKBundle::SDKSettings() {
  // A missing file is looked for again at the next use; a damaged one has said what is wrong.
  if (!_sdkSettings && !_sdkSettingsDamaged) {
    _sdkSettings = SDKBundleSettings::Load();
    // The file is looked for only when Load() gave null. Null with a file present sets the mark
    // and stops further loads; null with no file leaves it clear.
    _sdkSettingsDamaged = !_sdkSettings && SDKBundleSettings::FileExists();
  }
  return _sdkSettings;
}

const SDKBundleSettings& SDKBundle::Settings() {
  auto s = SDKSettings();
  // The local pointer ends with this call, but _sdkSettings still owns the record, so the
  // reference stays valid until SDKBundleReset drops it.
  return s ? *s : FreshRecord();
}

bool SDKBundle::IsEnableAndroidBannerAd() { return Settings().enableBanner; }
bool SDKBundle::IsEnableIOSBannerAd() { return Settings().enableIOSBanner; }
bool SDKBundle::IsEnableOpenIntervalTime() { return Settings().enableOpenIntervalTime; }
float SDKBundle::GetFirstOpenInterIntervalTime() { return Settings().firstOpenInterstitialIntervalTime; }
float SDKBundle::GetOpenInterIntervalTime() { return Settings().OpenInterstitialIntervalTime; }
float SDKBundle::GetInterIntervalTime() { return Settings().interstitialIntervalTime; }
// The three unit id accessors read the android members on whatever platform the code runs. They
// return copies, which may outlive the record.
std::string SDKBundle::GetRewardUnitID() { return Settings().androidRewardAdUnitID; }
std::string SDKBundle::GetInterUnitID() { return Settings().androidInterstitialAdUnitID; }
std::string SDKBundle::GetBannerUnitID() { return Settings().androidBannerAdUnitID; }
std::string SDKBundle::GetFacebookID() { return Settings().facebookAppId; }
std::string SDKBundle::GetSingularAPIKey() { return Settings().SingularAPIkey; }
std::string SDKBundle::GetSingularSecretkey() { return Settings().SingularSecretkey; }

void SDKBundle::GameLevelEvent(int worldID, int level) {
  // World 2, level 5 becomes the event name "level:2:5".
  Analytics::AnalyticsManager::TrackCustomEvent(fmt::format("level:{}:{}", worldID, level), EventValues{});
}
void SDKBundle::GameProductionEvent(int worldID, int index) {
  Analytics::AnalyticsManager::TrackCustomEvent(fmt::format("production:{}:{}", worldID, index), EventValues{});
}
void SDKBundle::OnGameStarted(const std::string& level) {
  Analytics::AnalyticsManager::TrackCustomEvent("OnGameStarted:" + level, EventValues{});
}
void SDKBundle::GameSuccess(const std::string& level, int score) {
  // The score is part of the name even when the caller leaves it out: GameSuccess("7") sends
  // "GameSuccess:7:0".
  Analytics::AnalyticsManager::TrackCustomEvent(fmt::format("GameSuccess:{}:{}", level, score), EventValues{});
}
void SDKBundle::GameFailed(const std::string& level, int score) {
  Analytics::AnalyticsManager::TrackCustomEvent(fmt::format("GameFailed:{}:{}", level, score), EventValues{});
}

void SDKBundle::TrackCustomEvent(const std::string& eventName, const OptionalProperties& eventProperties) {
  Analytics::AnalyticsManager::TrackCustomEvent(eventName, eventProperties);
}

void SDKBundle::TrackCustomEvent(const std::string& eventName, const EventValues& values) {
  // With the limit at 4, four values pass quietly and a fifth brings the log line. The cast keeps
  // the comparison between signed numbers.
  if (int(values.size()) > maxEventCount)
    CVLog::LogE("Event Error",
                fmt::format("More than  {} events count, please use other methods!", maxEventCount));
  Analytics::AnalyticsManager::TrackCustomEvent(eventName, values);
}

void SDKBundle::TrackFaceBookCustomEvent(const std::string& eventName, const OptionalProperties& eventProperties) {
  Analytics::AnalyticsManager::TrackFaceBookCustomEvent(eventName, eventProperties);
}
void SDKBundle::TrackFirebaseCustomEvent(const std::string& eventName, const OptionalProperties& eventProperties) {
  Analytics::AnalyticsManager::TrackFireBaseCustomEvent(eventName, eventProperties);
}
void SDKBundle::TrackSingularCustomEvent(const std::string& eventName, const OptionalProperties& eventProperties) {
  Analytics::AnalyticsManager::TrackSingularCustomEvent(eventName, eventProperties);
}

}  // namespace Corvalt::Bundles::Internal
