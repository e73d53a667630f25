#include "core/GameStateMgr.h"

#include "core/BattleMgr.h"
#include "engine/log.h"
#include "ui/WindowMgr.h"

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
  if (state == curState) engine::Log::Error("The Same State, Please Check Code");
  preState = curState;
  curState = state;

  auto& windows = WindowMgr::Instance();
  // One window group per state.
  for (int g = 0; g < kGameStateCount; ++g) windows.CloseGroupWindow(g);

  switch (state) {
    case GameState::None:
      break;
    case GameState::Loading:
      windows.OpenWindow("LoadingWindow");
      break;
    case GameState::Main:
      windows.OpenWindow("MainWindow");
      break;
    case GameState::Battle:
      windows.OpenWindow("BattleWindow");
      BattleMgr::Instance().StartBattle();
      break;
    case GameState::GameOver:
      windows.OpenWindow("GameOverWindow");
      break;
    default:
      engine::Log::Error("Undefined:" + ToString(state));
      break;
  }
}
