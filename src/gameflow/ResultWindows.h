// Opening the result windows. The windows themselves belong to the user interface; the game
// flow asks for them by name through the window manager and tells a listener of every request
// (tests record them).
#pragma once

#include <functional>
#include <string>

#include "gameflow/GameTypes.h"

namespace ResultWindows {

inline constexpr const char* kVictory = "VictoryWindow";
inline constexpr const char* kDefeat = "DefeatWindow";

void OpenVictory();
void OpenDefeat();
// What the open defeat window offers; the window installs `defeatStateHandler` to show it.
void SetDefeatState(DefeatState state);
DefeatState LastDefeatState();
inline std::function<void(DefeatState)> defeatStateHandler;

// Called with the window's name on every request, just before the window manager opens it.
// Kept across game resets: it belongs to whoever watches the process, not to one game.
inline std::function<void(const std::string& window)> requestListener;

}  // namespace ResultWindows
