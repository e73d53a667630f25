// Placeholders the framework keeps for a battle mode the puzzle game does not use.
#pragma once

#include "core/GameState.h"
#include "core/Singleton.h"

class PlayerMgr : public Singleton<PlayerMgr> {
 public:
  void Init() {}
  void InitMsg() {}
  void Clear() {}
  void ClearMsg() {}
  void StartBattle() {}
  void OnUpdate() {}
};

class BattleMgr : public Singleton<BattleMgr> {
 public:
  BattleState state = BattleState::Wait;

  void Init() {}
  void InitMsg() {}
  void Clear() {}
  void ClearMsg() {}
  void StartBattle() {
    PlayerMgr::Instance().StartBattle();
    state = BattleState::Game;
  }
};
