/*
 * Keeps the culture and vsync count in one function-local record, while the sleep timeout is read
 * from and written to the engine's Screen.
 */
#include "core/Platform.h"

#include "engine/engine.h"
#include "engine/screen.h"

namespace {
struct Settings {
  std::string culture;
  int vsync = 0;
};
Settings& settings() {
  static Settings s;
  return s;
}
// Replaces the whole record, so a field added to Settings is reset too.
const engine::AutoReset resetSettings([] { settings() = Settings{}; });
}  // namespace

void Platform::SetCulture(const std::string& name) { settings().culture = name; }
const std::string& Platform::Culture() { return settings().culture; }
void Platform::KeepScreenAwake() { engine::engine().Get<engine::Screen>().sleepTimeout = engine::Screen::kNeverSleep; }
int Platform::SleepTimeout() { return engine::engine().Get<engine::Screen>().sleepTimeout; }
void Platform::SetVSyncCount(int n) { settings().vsync = n; }
int Platform::VSyncCount() { return settings().vsync; }
