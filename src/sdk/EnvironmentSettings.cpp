/*
 * Stores a server choice as an integer in the preferences, reads it back, and fills server names
 * into URL templates. Saving uses a separate key for each Api, while reading consults only the
 * Analytics one.
 */
#include "sdk/EnvironmentSettings.h"

#include "engine/log.h"
#include "engine/prefs.h"

namespace Corvalt::Bundles::Internal::EnvironmentSettings {

const char* ToString(Server s) {
  switch (s) {
    case Server::Tech: return "Tech";
    case Server::Staging: return "Staging";
    case Server::Dev: return "Dev";
  }
  // Reached only by a value outside the enumerators, which a cast can produce.
  return "Tech";
}

Server EnvironmentSettingsLocalStorage::GetServer(Api api) {
  if (api != Api::Analytics) return Server::Tech;
  int v = engine::Prefs::Get().GetInt(AnalyticsServerKey, int(Server::Tech));
  // A stored number such as 5 becomes Tech, so callers get a named Server value.
  return v >= 0 && v <= 2 ? Server(v) : Server::Tech;
}

bool EnvironmentSettingsLocalStorage::SaveRemoteConfigServer(Server server, Api api) {
  auto& store = engine::Prefs::Get();
  // The enumerator's number is what gets stored, so renumbering Server would change the meaning of
  // saved choices.
  store.SetInt(api == Api::Analytics ? AnalyticsServerKey : RemoteConfigServerKey, int(server));
  if (!store.healthy()) {
    engine::Log::Error("EnvironmentSettings: the preference store refused the server choice");
    return false;
  }
  return true;
}

std::string EnvironmentSettingsLocalStorage::GetURL(const std::string& path, Api) {
  const std::string marker = "{0}";
  const std::string server = ToString(Server::Tech);
  std::string out = path;
  size_t p = out.find(marker);
  while (p != std::string::npos) {
    out.replace(p, marker.size(), server);
    // The search resumes after the inserted name, so "a/{0}/{0}" becomes "a/Tech/Tech".
    p = out.find(marker, p + server.size());
  }
  return out;
}

}  // namespace Corvalt::Bundles::Internal::EnvironmentSettings
