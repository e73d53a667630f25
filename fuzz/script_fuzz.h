// One fuzz input as an --input script, run by the play driver in a booted headless game the way
// `hexodus --input FILE` runs it. Booting takes far longer than a script, so one game serves
// many inputs; it is booted again when an input used up its frame budget (a long wait is a
// legal script, but not one worth fuzzing) or made the game quit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/GameHost.h"
#include "fuzz_support.h"
#include "gameflow/PlayDriver.h"

namespace fuzz {

class ScriptGame {
 public:
  // Frames one input may run: two seconds of play.
  static constexpr int kFrameBudget = 120;

  static ScriptGame& Get() {
    if (!instance()) instance() = new ScriptGame();
    return *instance();
  }
  // Ends the game (the replay test calls it; a fuzz run just exits).
  static void Release() {
    delete instance();
    instance() = nullptr;
  }

  int Run(std::string_view text) {
    if (!host_.booted() || host_.engine().quitRequested()) Boot();
    frames_ = 0;
    PlayDriver driver(host_);
    driver.idleTimeout = 1.0f;
    std::string error;
    bool quit = false;
    bool ok = driver.RunScript(std::string(text), error, &quit);
    FUZZ_CHECK(ok == error.empty());
    return 0;
  }

 private:
  ScriptGame() = default;
  static ScriptGame*& instance() {
    static ScriptGame* game = nullptr;
    return game;
  }

  void Boot() {
    GameConfig cfg;
    cfg.store = std::make_shared<engine::MemoryPreferenceStore>();
    cfg.clock = std::make_shared<engine::FixedWallClock>(1717200000, 0);  // 2024-06-01
    cfg.seed = 1;
    FUZZ_CHECK(host_.Boot(cfg) == ExitCode::Ok);
    auto& e = host_.engine();
    e.AddHook(engine::Phase::Input - 1, [this, &e] {
      if (++frames_ > kFrameBudget) e.RequestQuit();
    });
    frames_ = -100000;  // start-up is not an input's to pay for
    PlayDriver(host_).WaitForPlay();
  }

  GameHost host_;
  int frames_ = 0;
};

}  // namespace fuzz

inline int FuzzScript(const uint8_t* data, size_t size) { return fuzz::ScriptGame::Get().Run(fuzz::Text(data, size)); }
