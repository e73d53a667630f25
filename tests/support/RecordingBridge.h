// The bridge tests install: records every call and answers from a script.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/bridge.h"

namespace engine {

// Records every call and answers from a script; for tests.
class RecordingBridge : public NativeBridge {
 public:
  struct CallRecord {
    std::string className;
    std::string method;
    std::vector<std::string> args;
  };

  BridgeAnswer Call(const std::string& className, const std::string& method,
                    const std::vector<std::string>& args = {}) override;
  void SetCrashHandler(CrashHandler handler) override { crashHandler_ = std::move(handler); }

  // What a class/method answers from now on. Unscripted calls answer Nothing().
  void Script(const std::string& className, const std::string& method, BridgeAnswer answer);
  void ScriptValue(const std::string& className, const std::string& method, std::string value) {
    Script(className, method, BridgeAnswer::Value(std::move(value)));
  }
  // Every call to this class fails as a missing plugin would.
  void SetMissing(const std::string& className) { missing_.push_back(className); }

  const std::vector<CallRecord>& calls() const { return calls_; }
  int Count(const std::string& className, const std::string& method) const;
  void ClearCalls() { calls_.clear(); }

  bool hasCrashHandler() const { return bool(crashHandler_); }
  // Runs the registered crash handler as the plugin would.
  void FireCrash(const std::string& callback = "CarshHandle");

 private:
  std::vector<CallRecord> calls_;
  std::map<std::pair<std::string, std::string>, BridgeAnswer> script_;
  std::vector<std::string> missing_;
  CrashHandler crashHandler_;
};

}  // namespace engine
