/*
 * Turns state values into text and carries out top-level state switches. A switch records the old
 * and new state, has the installed hook change the windows, then does the new state's own work,
 * which only Battle has.
 */
#include "core/GameStateMgr.h"

#include "core/BattleMgr.h"
#include "engine/log.h"

std::string ToString(GameState s) {
  switch (s) {
    case GameState::None: return "None";
    case GameState::Loading: return "Loading";
    case GameState::Main: return "Main";
    case GameState::Battle: return "Battle";
    case GameState::GameOver: return "GameOver";
  }
  return std::to_string(static_cast<int>(s));
}

std::string ToString(BattleState s) {
  switch (s) {
    case BattleState::Wait: return "Wait";
    case BattleState::Game: return "Game";
    case BattleState::Pause: return "Pause";
    case BattleState::WaitRevive: return "WaitRevive";
    case BattleState::GameOver: return "GameOver";
  }
  return std::to_string(static_cast<int>(s));
}

void GameStateMgr::SwitchState(GameState state) {
  // The switch still goes on, so preState ends up equal to curState.
  if (state == curState) engine::Log::Error("The Same State, Please Check Code");
  preState = curState;
  curState = state;

  // Both fields are already updated when the hook runs. An empty std::function would throw if
  // called.
  if (showStateWindows) showStateWindows(state);

  switch (state) {
    case GameState::None:
    case GameState::Loading:
    case GameState::Main:
    case GameState::GameOver:
      break;
    case GameState::Battle:
      BattleMgr::Instance().StartBattle();
      break;
    default:
      engine::Log::Error("Undefined:" + ToString(state));
      break;
  }
}
