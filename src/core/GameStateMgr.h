// The top-level state machine: each state owns one window, opened through the window manager.
#pragma once

#include <functional>

#include "core/GameState.h"
#include "core/Singleton.h"

class GameStateMgr : public Singleton<GameStateMgr> {
 public:
  GameState curState = GameState::None;
  GameState preState = GameState::None;

  void Init() {}
  void Clear() {}
  // Closes every window of every group, then opens the new state's window. Switching to the
  // current state is reported but carried out.
  void SwitchState(GameState state);

  // The window manager's part of a switch (close every group, open the state's window). The
  // window manager installs it at start-up: the windows sit above this state machine. Kept
  // across game resets.
  inline static std::function<void(GameState)> showStateWindows;
};
