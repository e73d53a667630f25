// The game's start-up component, placed on one object of the first scene. Its creation step
// configures the process; its start initialises the managers in a fixed order and switches the
// top-level state from Loading to Main. Afterwards it is where the engine's per-frame calls
// enter the game, and it flushes the preference store when focus is lost and on quit.
#pragma once

#include <string>

#include "core/Singleton.h"

class Launch : public SingletonMonoBehavior<Launch> {
 public:
  static constexpr const char* kFrameworkVersion = "0.3.2";
  // The culture every number and date of the game is formatted in.
  static constexpr const char* kCulture = "en-US";

  // Own creation step: no duplicate check.
  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnApplicationFocus(bool focus) override;
  void OnApplicationQuit() override;

  void InitClient();
  void InitLogic();
};
