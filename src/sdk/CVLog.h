// The SDK layer's log: one process-wide level, and every line marked " SDKBundle/<tag>: ".
#pragma once

#include <string>
#include <string_view>

namespace Corvalt::Bundles::Internal {

enum class CVLogLevel { ERROR = 0, WARNING = 1, DEBUG = 2 };

class CVLog {
 public:
  static constexpr const char* TAG = "SDKBundle";

  // Sets the level and switches the whole engine log on.
  static void Initialize(CVLogLevel level);
  static CVLogLevel Level() { return _logLevel; }

  static void Log(std::string_view tag, std::string_view message);   // DEBUG only
  static void LogW(std::string_view tag, std::string_view message);  // WARNING and DEBUG
  static void LogE(std::string_view tag, std::string_view message);  // every level
  static std::string Format(std::string_view tag, std::string_view message);

  // These switch the engine's log as a whole, the game's own lines included.
  static void EnableLogs();
  static void DisableLogs();
  static bool IsLogsEnabled();

 private:
  static inline CVLogLevel _logLevel = CVLogLevel::ERROR;
  friend struct CVLogReset;
};

}  // namespace Corvalt::Bundles::Internal
