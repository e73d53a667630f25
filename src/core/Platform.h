// Process settings the start-up makes: culture, screen sleep and vertical sync. Kept in one place
// so the rest of the game reads them from here and the front end can apply them.
#pragma once

#include <string>

class Platform {
 public:
  // The culture numbers and dates are formatted in. The game's own formatters are fixed to it;
  // this records the choice for code that asks.
  static void SetCulture(const std::string& name);
  static const std::string& Culture();
  // Never dim or sleep the screen (the engine's screen setting).
  static void KeepScreenAwake();
  static int SleepTimeout();
  static void SetVSyncCount(int swapsPerRefresh);
  static int VSyncCount();
};
