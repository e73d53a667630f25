/*
 * Logs each bridge call, then answers it from the list of missing classes or, failing that, from
 * the script, so a test can steer native answers and inspect the traffic afterwards.
 */
#include "support/RecordingBridge.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/log.h"

namespace engine {

BridgeAnswer RecordingBridge::Call(const std::string& className, const std::string& method,
                                   const std::vector<std::string>& args) {
  // Recorded before any lookup, so Count also includes calls that end up missing or unscripted.
  calls_.push_back({className, method, args});
  // Checked ahead of the script, so a missing class ignores answers scripted for it.
  if (std::find(missing_.begin(), missing_.end(), className) != missing_.end())
    return BridgeAnswer::Missing("no native class " + className);
  auto it = script_.find({className, method});
  if (it != script_.end()) return it->second;
  return BridgeAnswer::Nothing();
}

void RecordingBridge::Script(const std::string& className, const std::string& method, BridgeAnswer answer) {
  script_[{className, method}] = std::move(answer);
}

int RecordingBridge::Count(const std::string& className, const std::string& method) const {
  int n = 0;
  for (const auto& c : calls_)
    if (c.className == className && c.method == method) ++n;
  return n;
}

void RecordingBridge::FireCrash(const std::string& callback) {
  if (crashHandler_) Guard("crash handler", [&] { crashHandler_(callback); });
}

}  // namespace engine
