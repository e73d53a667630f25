// Stored server choices of the SDK layer's remote services. Nothing in the game calls them.
#pragma once

#include <string>

namespace Corvalt::Bundles::Internal::EnvironmentSettings {

enum class Server { Tech = 0, Staging = 1, Dev = 2 };
enum class Api { RemoteConfig = 0, Analytics = 1 };
const char* ToString(Server s);

class EnvironmentSettingsLocalStorage {
 public:
  static constexpr const char* RemoteConfigServerKey = "RemoteConfigServer";
  static constexpr const char* AnalyticsServerKey = "AnalyticsServer";
  static constexpr const char* RemoteConfigVersionKey = "RemoteConfigVersion";

  // The stored analytics server (Tech when none) for Analytics; always Tech for RemoteConfig.
  static Server GetServer(Api api);
  // False, with an error line, when the store refused the write.
  static bool SaveRemoteConfigServer(Server server, Api api);
  // `path` with its "{0}" replaced by the Tech server's name.
  static std::string GetURL(const std::string& path, Api api);
};

}  // namespace Corvalt::Bundles::Internal::EnvironmentSettings
