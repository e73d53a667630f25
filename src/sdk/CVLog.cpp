/*
 * Filters messages by one static level and passes the rest, with a prefix, to the engine log. A
 * line therefore has two gates: the level here and the engine's own on/off switch. The level is
 * ERROR until Initialize raises it.
 */
#include "sdk/CVLog.h"

#include "engine/engine.h"
#include "engine/log.h"

namespace Corvalt::Bundles::Internal {

// CVLog names this struct as a friend; a bare lambda could not reach the private _logLevel.
struct CVLogReset {
  static void Run() { CVLog::_logLevel = CVLogLevel::ERROR; }
};
namespace {
const engine::AutoReset resetLevel{[] { CVLogReset::Run(); }};
}

void CVLog::Initialize(CVLogLevel level) {
  _logLevel = level;
  EnableLogs();
}

void CVLog::Log(std::string_view tag, std::string_view message) {
  if (_logLevel == CVLogLevel::DEBUG) engine::Log::Info(Format(tag, message));
}

void CVLog::LogW(std::string_view tag, std::string_view message) {
  if (_logLevel == CVLogLevel::WARNING || _logLevel == CVLogLevel::DEBUG)
    engine::Log::Warning(Format(tag, message));
}

void CVLog::LogE(std::string_view tag, std::string_view message) {
  // ERROR is the lowest number, 0, so this test passes at all three levels.
  if (int(_logLevel) >= int(CVLogLevel::ERROR)) engine::Log::Error(Format(tag, message));
}

// Tag "Ads" with message "ready" gives " SDKBundle/Ads: ready".
std::string CVLog::Format(std::string_view tag, std::string_view message) {
  std::string s = " ";
  s += TAG;
  s += '/';
  s += tag;
  s += ": ";
  s += message;
  return s;
}

void CVLog::EnableLogs() { engine::Log::SetEnabled(true); }
void CVLog::DisableLogs() { engine::Log::SetEnabled(false); }
bool CVLog::IsLogsEnabled() { return engine::Log::Enabled(); }

}  // namespace Corvalt::Bundles::Internal
