// The three analytics services of the SDK layer, as local stand-ins: each appends one JSON line
// per event (service, name, properties, time) to events-<service>.jsonl in the data folder, or
// keeps the events in memory when no folder is set (tests read them there).
//
// Nothing secret ever reaches these logs: the attribution service is told only whether it was
// given a key and a secret.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {
class GameObject;
}

namespace sdk_services {

struct LoggedEvent {
  std::string name;
  nlohmann::json properties;
};

class EventLog {
 public:
  explicit EventLog(std::string service) : service_(std::move(service)) {}
  const std::string& service() const { return service_; }
  // Appends to <dir>/events-<service>.jsonl from now on (empty dir: memory only). False, with
  // the reason, when the file cannot be opened; the log then stays in memory.
  bool SetFolder(const std::filesystem::path& dir, std::string* error = nullptr);
  // A line the file does not take (a full disk, the folder gone) is logged once and kept; the
  // kept lines go out, in order, with the next line the file takes.
  void Append(const std::string& name, nlohmann::json properties = nlohmann::json::object());
  size_t unwritten() const { return unwritten_.size(); }

  const std::vector<LoggedEvent>& events() const { return events_; }
  std::vector<std::string> Names() const;
  bool Has(const std::string& name) const;
  int Count(const std::string& name) const;
  void Clear() { events_.clear(); }

 private:
  std::string service_;
  std::filesystem::path file_;
  std::vector<LoggedEvent> events_;
  std::vector<std::string> unwritten_;
  bool failureLogged_ = false;
};

// Product analytics: custom ("design"), progression, business and ad events.
class ProductAnalyticsService {
 public:
  EventLog log{"product-analytics"};
  bool initialized = false;
  void Initialize();
  void NewDesignEvent(const std::string& eventId);
  void NewProgressionEvent(const std::string& status, const std::string& level, int score);
  void NewBusinessEvent(const std::string& currency, int amount, const std::string& itemType,
                        const std::string& itemId, const std::string& cartType);
  void NewAdEvent(const std::string& action, const std::string& adType, const std::string& network,
                  const std::string& placement);
  // Impression revenue of one ad unit will be reported by the service itself.
  void AttachImpressionListener(const std::string& unitId, const std::string& format);
};

// Social network: a start that can be made to fail (to exercise the layer's queue), the
// app-activated notice and app events.
class SocialNetworkService : public std::enable_shared_from_this<SocialNetworkService> {
 public:
  EventLog log{"social"};
  bool failStart = false;
  bool IsInitialized() const { return initialized_; }
  // The result arrives on the next frame, on the main thread.
  void Init(std::function<void()> onInit, std::function<void(bool isGameShown)> onHideUnity);
  void ActivateApp();
  void LogAppEvent(const std::string& name, const nlohmann::json& parameters);
  void SetAdvertiserTrackingEnabled(bool on);

 private:
  bool initialized_ = false;
  std::function<void(bool)> onHide_;
};

// Attribution: started with its keys, custom events, global properties and ad revenue.
class AttributionService {
 public:
  EventLog log{"attribution"};
  bool started = false;
  void Start(const std::string& apiKey, const std::string& secret, const std::string& facebookAppId);
  void Event(const std::string& name);
  void Event(const std::string& name, const nlohmann::json& attributes);
  void SetGlobalProperty(const std::string& key, const std::string& value, bool overrideExisting);
  void AdRevenue(const std::string& adPlatform, const std::string& currency, double revenue,
                 const std::string& mediationNetwork);
};

}  // namespace sdk_services
