// Scene changes with the loading state in between: synchronous, or over several frames with
// progress messages for the loading window.
#pragma once

#include <string>

#include "core/GameState.h"
#include "core/Singleton.h"
#include "engine/routine.h"

class LoadSceneMgr : public Singleton<LoadSceneMgr> {
 public:
  void Init() {}
  void Clear() {}

  // Loading first; then the scene at once (`syn`) or by the asynchronous routine on the runner;
  // then `nextState`.
  void LoadScene(const std::string& sceneName, GameState nextState, bool syn = false);
  void LoadSceneSyn(const std::string& sceneName, GameState nextState);
  // Sends LoadingProgress once per frame while the progress is below 1.0, then switches state
  // once. A load that ends at once (done, or failed) sends no progress.
  static engine::Routine LoadSceneAsyn(std::string sceneName, GameState nextState);
};
