// The SDK layer's settings record (SDKBundle/Settings), the static accessors the layer reads it
// through, and the reporting helpers offered to the game.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "sdk/EventValue.h"

namespace Corvalt::Bundles::Internal {

// Filled in by the publisher per game; read-only at run time. The defaults are those of a newly
// created record. The keys and secrets are never logged.
struct SDKBundleSettings {
  static constexpr const char* SETTING_RESOURCES_PATH = "SDKBundle/Settings";
  // True when the settings file is there (whether or not it could be read).
  static bool FileExists();

  bool enableFPS = false;
  std::string gameAnalyticsAndroidGameKey;
  std::string gameAnalyticsAndroidSecretKey;
  std::string gameAnalyticsIosGameKey;
  std::string gameAnalyticsIosSecretKey;
  std::string facebookAppId;
  std::string clientToken;
  bool enableOpenIntervalTime = true;
  float firstOpenInterstitialIntervalTime = 180;
  float OpenInterstitialIntervalTime = 60;
  float interstitialIntervalTime = 10;
  bool disableVideo = false;
  bool enableBanner = false;
  bool enableIOSBanner = false;
  std::string androidAdmobAppID;
  std::string androidRewardAdUnitID;
  std::string androidInterstitialAdUnitID;
  std::string androidBannerAdUnitID;
  std::string iOSAdmobAppID;
  std::string iOSRewardAdUnitID;
  std::string iOSInterstitialAdUnitID;
  std::string iOSBannerAdUnitID;
  std::string SingularAPIkey;
  std::string SingularSecretkey;
  std::optional<std::string> EditorIdfa;

  // The record from the resources, or null when there is none (or it cannot be read).
  static std::shared_ptr<const SDKBundleSettings> Load();
  // Reads the record's members; a member of the wrong type is logged by name (never by value)
  // and keeps its default.
  static SDKBundleSettings FromJson(const nlohmann::json& j, const std::string& source);
};

// A second record of the settings family; nothing reads it at run time.
struct VideoSetting {
  static constexpr const char* SETTING_RESOURCES_PATH =
      "Assets/3rdPlugin/Corvalt/SDKBundle/Internal/Video/VideoSetting.asset";
  bool ShowVideo = true;
};

class SDKBundle {
 public:
  static constexpr const char* Version = "1.4.1";
  static inline int maxEventCount = 4;

  // Loaded on first use and kept; tried again at the next use while there is none.
  static std::shared_ptr<const SDKBundleSettings> SDKSettings();

  // Accessors. Without a record they answer as a fresh record would.
  static bool IsEnableAndroidBannerAd();
  static bool IsEnableIOSBannerAd();
  static bool IsEnableOpenIntervalTime();
  static float GetFirstOpenInterIntervalTime();
  static float GetOpenInterIntervalTime();
  static float GetInterIntervalTime();
  static std::string GetRewardUnitID();
  static std::string GetInterUnitID();
  static std::string GetBannerUnitID();
  static std::string GetFacebookID();
  static std::string GetSingularAPIKey();
  static std::string GetSingularSecretkey();

  // Gameplay reports.
  static void GameLevelEvent(int worldID, int level);
  static void GameProductionEvent(int worldID, int index);
  static void OnGameStarted(const std::string& level);
  static void GameSuccess(const std::string& level, int score = 0);
  static void GameFailed(const std::string& level, int score = 0);

  static void TrackCustomEvent(const std::string& eventName, const OptionalProperties& eventProperties);
  // More than maxEventCount values is reported as a misuse but still sent.
  static void TrackCustomEvent(const std::string& eventName, const EventValues& values);
  static void TrackFaceBookCustomEvent(const std::string& eventName, const OptionalProperties& eventProperties);
  static void TrackFirebaseCustomEvent(const std::string& eventName, const OptionalProperties& eventProperties);
  static void TrackSingularCustomEvent(const std::string& eventName, const OptionalProperties& eventProperties);

 private:
  static const SDKBundleSettings& Settings();
  static inline std::shared_ptr<const SDKBundleSettings> _sdkSettings;
  static inline bool _sdkSettingsDamaged = false;  // there but unreadable: read (and reported) once
  friend struct SDKBundleReset;
};

}  // namespace Corvalt::Bundles::Internal
