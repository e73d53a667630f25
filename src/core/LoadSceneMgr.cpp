/*
 * Changes scenes by way of the Loading state, either in one call or as a routine that reports
 * progress each frame. Both ways end by switching to the state the caller asked for.
 */
#include "core/LoadSceneMgr.h"

#include "core/CoDelegator.h"
#include "core/GameStateMgr.h"
#include "core/Send.h"
#include "engine/engine.h"
#include "engine/scene_loader.h"

void LoadSceneMgr::LoadScene(const std::string& sceneName, GameState nextState, bool syn) {
  GameStateMgr::Instance().SwitchState(GameState::Loading);
  if (syn)
    LoadSceneSyn(sceneName, nextState);
  else
    CoDelegator::Coroutine(LoadSceneAsyn(sceneName, nextState), "LoadSceneAsyn");
}

void LoadSceneMgr::LoadSceneSyn(const std::string& sceneName, GameState nextState) {
  engine::engine().Get<engine::SceneLoader>().LoadScene(sceneName);
  GameStateMgr::Instance().SwitchState(nextState);
}

// The name is taken by value because the routine's frame can outlive the caller's string.
engine::Routine LoadSceneMgr::LoadSceneAsyn(std::string sceneName, GameState nextState) {
  auto op = engine::engine().Get<engine::SceneLoader>().LoadSceneAsync(sceneName);
  // A failed load is done without reaching 1.0: it must not keep the loading screen forever.
  while (op->progress() < 1.0f && !op->isDone()) {
    Send::SendMsg(SendType::LoadingProgress, {op->progress()});
    co_await engine::NextFrame{};
  }
  // A failed load gets here too, so nextState is entered either way.
  GameStateMgr::Instance().SwitchState(nextState);
}
