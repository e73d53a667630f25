// Opening the result windows. The windows themselves belong to the user interface; the game
// flow asks for them by name through the window manager and records every request, which is
// also what tools and tests look at.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gameflow/GameTypes.h"

namespace ResultWindows {

inline constexpr const char* kVictory = "VictoryWindow";
inline constexpr const char* kDefeat = "DefeatWindow";

struct Request {
  std::string window;
  int frame = 0;      // the frame the request was made in
  float time = 0;     // game time then
};

void OpenVictory();
void OpenDefeat();
// What the open defeat window offers; the window installs `defeatStateHandler` to show it.
void SetDefeatState(DefeatState state);
DefeatState LastDefeatState();
inline std::function<void(DefeatState)> defeatStateHandler;

const std::vector<Request>& Requests();
// Frame of the last request for `window`, -1 when none.
int LastRequestFrame(const std::string& window);
int RequestCount(const std::string& window);
void ClearRequests();

}  // namespace ResultWindows
