/*
 * Turns each analytics call into a named event with JSON properties and hands it to the EventLog
 * of its service. The log either collects events in memory or writes them as lines to a file,
 * depending on whether SetFolder has set one. Most calls are recorded at once; the social
 * network's start is posted to the main-thread queue and reports back through a callback.
 */
#include "sdk/services/AnalyticsServices.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>

#include "engine/engine.h"
#include "engine/log.h"
#include "sdk/services/MainThreadQueue.h"

namespace sdk_services {

namespace {

// Formats UTC seconds with integer arithmetic alone, so the machine's time zone plays no part:
// 86399 gives 1970-01-01T23:59:59Z.
std::string IsoTime(int64_t utc) {
  // Rounds down where plain division would round toward zero. For -1 this gives day -1, leaving
  // 86399 seconds, which is the last second of 1969-12-31.
  int64_t days = utc >= 0 ? utc / 86400 : (utc - 86399) / 86400;
  int64_t secs = utc - days * 86400;
  // Civil from days (Howard Hinnant).
  days += 719468;
  // Days now count from 1 March of year 0, in eras of 400 years or 146097 days. Starting the year
  // in March puts the leap day at its end. For time 0 the count is 719468, which is era 4 and day
  // 135080 within it.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned doe = unsigned(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = int64_t(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0. Time 0 has year 1969 and day 306 of that year, so mp is 10, d is
  // 1 and m is 1.
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // January and February still belong to the previous March-based year, hence the added one: 1969
  // becomes 1970.
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", y + (m <= 2), m, d, secs / 3600, secs / 60 % 60,
                     secs % 60);
}

}  // namespace

bool EventLog::SetFolder(const std::filesystem::path& dir, std::string* error) {
  if (dir.empty()) {
    file_.clear();
    return true;
  }
  auto path = dir / ("events-" + service_ + ".jsonl");
  // Opening for append tests the file without losing its content, and creates it when it is
  // missing. The folder itself is not created here.
  std::ofstream probe(path, std::ios::app);
  if (!probe) {
    if (error) *error = "cannot open " + path.string() + " for appending";
    // A failure also ends the use of any file set earlier.
    file_.clear();
    return false;
  }
  file_ = path;
  return true;
}

void EventLog::Append(const std::string& name, nlohmann::json properties) {
  // An event goes to memory or to the file, not to both, so Names, Has and Count do not see events
  // logged while a file is set. Events collected before SetFolder are not copied to the file.
  if (file_.empty()) {
    events_.push_back({name, std::move(properties)});
    return;
  }
  nlohmann::json line = {{"service", service_},
                         {"name", name},
                         {"properties", std::move(properties)},
                         {"time", IsoTime(engine::Engine::Current().clock().NowUtcSeconds())}};
  // The negative indent keeps the event on one line, as the format needs. Without the replace
  // handler, invalid UTF-8 in a name or value would make dump throw.
  unwritten_.push_back(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n');
  std::string text;
  for (auto& l : unwritten_) text += l;
  std::error_code ec;
  // Remembered so that a partial write can be undone; an error here means there is no earlier
  // length to return to.
  const auto before = std::filesystem::file_size(file_, ec);
  const bool existed = !ec;
  {
    // The inner block closes the stream before the file is resized below.
    std::ofstream out(file_, std::ios::app | std::ios::binary);
    // The flush belongs to the test because a full disk may show only when the buffer is written
    // out.
    if (out && out.write(text.data(), std::streamsize(text.size())) && out.flush()) {
      unwritten_.clear();
      failureLogged_ = false;
      return;
    }
  }
  // A line cut off by a full disk would be followed by its whole copy later: cut it back.
  if (existed) std::filesystem::resize_file(file_, before, ec);
  if (!failureLogged_)
    engine::Log::Error(fmt::format("Event log {}: the file takes no more lines; they are kept until it does",
                                   file_.string()));
  // Stays set until a write succeeds, so a run of failures is logged once and a later run is
  // logged again.
  failureLogged_ = true;
}

std::vector<std::string> EventLog::Names() const {
  std::vector<std::string> out;
  for (auto& e : events_) out.push_back(e.name);
  return out;
}

bool EventLog::Has(const std::string& name) const { return Count(name) > 0; }

int EventLog::Count(const std::string& name) const {
  return int(std::count_if(events_.begin(), events_.end(), [&](const LoggedEvent& e) { return e.name == name; }));
}

// ---- product analytics ----

void ProductAnalyticsService::Initialize() {
  initialized = true;
  log.Append("initialize");
}
void ProductAnalyticsService::NewDesignEvent(const std::string& eventId) {
  // The event id itself becomes the name, while the other kinds use a fixed name and put their
  // details in the properties.
  log.Append(eventId, {{"kind", "design"}});
}
void ProductAnalyticsService::NewProgressionEvent(const std::string& status, const std::string& level, int score) {
  log.Append("progression", {{"status", status}, {"level", level}, {"score", score}});
}
void ProductAnalyticsService::NewBusinessEvent(const std::string& currency, int amount, const std::string& itemType,
                                               const std::string& itemId, const std::string& cartType) {
  log.Append("business", {{"currency", currency},
                          {"amount", amount},
                          {"item_type", itemType},
                          {"item_id", itemId},
                          {"cart_type", cartType}});
}
void ProductAnalyticsService::NewAdEvent(const std::string& action, const std::string& adType,
                                         const std::string& network, const std::string& placement) {
  log.Append("ad", {{"action", action}, {"ad_type", adType}, {"network", network}, {"placement", placement}});
}
void ProductAnalyticsService::AttachImpressionListener(const std::string& unitId, const std::string& format) {
  log.Append("impression_listener", {{"unit_id", unitId}, {"format", format}});
}

// ---- social network ----

void SocialNetworkService::Init(std::function<void()> onInit, std::function<void(bool)> onHideUnity) {
  onHide_ = std::move(onHideUnity);
  // The weak pointer lets the service be destroyed before the queue runs; the callback is then not
  // called. The service must be owned by a shared_ptr, or the lock fails.
  MainThread().Post([weak = weak_from_this(), cb = std::move(onInit)] {
    auto self = weak.lock();
    if (!self) return;
    // Set before the callback runs, because FBMgr::InitCallback asks IsInitialized at once.
    // failStart is read here, so it can still be changed after Init was called.
    self->initialized_ = !self->failStart;
    self->log.Append(self->initialized_ ? "init" : "init_failed");
    if (cb) cb();
  });
}
void SocialNetworkService::ActivateApp() { log.Append("activate_app"); }
void SocialNetworkService::LogAppEvent(const std::string& name, const nlohmann::json& parameters) {
  // Null becomes an empty object, so the logged properties do not turn into null.
  log.Append(name, parameters.is_null() ? nlohmann::json::object() : parameters);
}
void SocialNetworkService::SetAdvertiserTrackingEnabled(bool on) {
  log.Append("advertiser_tracking", {{"enabled", on}});
}

// ---- attribution ----

void AttributionService::Start(const std::string& apiKey, const std::string& secret, const std::string& facebookAppId) {
  started = true;
  // An empty key does not stop the start; it shows as false in the matching field.
  log.Append("start", {{"has_api_key", !apiKey.empty()},
                       {"has_secret", !secret.empty()},
                       {"has_facebook_app_id", !facebookAppId.empty()}});
}
void AttributionService::Event(const std::string& name) { log.Append(name); }
void AttributionService::Event(const std::string& name, const nlohmann::json& attributes) {
  log.Append(name, attributes.is_null() ? nlohmann::json::object() : attributes);
}
void AttributionService::SetGlobalProperty(const std::string& key, const std::string& value, bool overrideExisting) {
  log.Append("global_property", {{"key", key}, {"value", value}, {"override", overrideExisting}});
}
void AttributionService::AdRevenue(const std::string& adPlatform, const std::string& currency, double revenue,
                                   const std::string& mediationNetwork) {
  log.Append("ad_revenue", {{"ad_platform", adPlatform},
                            {"currency", currency},
                            {"revenue", revenue},
                            {"mediation_network", mediationNetwork}});
}

}  // namespace sdk_services
