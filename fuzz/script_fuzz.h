// One fuzz input as an --input script, run by the play driver in a booted headless game the way
// `hexodus --input FILE` runs it. Booting takes far longer than a script, so one game serves
// many inputs. It runs on a coarse step (as `--fixed-dt 0.1` gives) so that a second of play
// costs ten frames, and an input gets a frame budget: one that runs past it (a long wait is a
// legal script, but not one worth fuzzing) or makes the game quit has the game booted again.
// The libFuzzer target skips inputs whose waits alone would run past the budget.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/GameHost.h"
#include "fuzz_support.h"
#include "driver/PlayDriver.h"

namespace fuzz {

class ScriptGame {
 public:
  static constexpr float kStep = 0.1f;
  // A move takes about four seconds to come to rest.
  static constexpr float kIdleTimeout = 5.0f;
  // Frames one input may run: nine seconds of play, two moves.
  static constexpr int kFrameBudget = 90;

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
    driver.idleTimeout = kIdleTimeout;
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
    cfg.fixedDt = kStep;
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

// About how many frames a script asks for: its waits, its idle waits at their longest and a
// frame per tap, up to the line where the driver would stop. The lines are split as the driver
// splits them.
inline double ScriptFrames(std::string_view text) {
  std::istringstream in{std::string(text)};
  double frames = 0;
  for (std::string raw; std::getline(in, raw);) {
    std::istringstream words(raw);
    std::string cmd;
    if (!(words >> cmd) || cmd[0] == '#') continue;
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    if (cmd == "wait" && args.size() == 1) {
      float s = 0;
      auto [p, ec] = std::from_chars(args[0].data(), args[0].data() + args[0].size(), s);
      if (ec != std::errc() || p != args[0].data() + args[0].size() || !(s >= 0)) break;
      frames += double(s) / ScriptGame::kStep + 1;
    } else if (cmd == "wait-idle") {
      frames += ScriptGame::kIdleTimeout / ScriptGame::kStep + 1;
    } else if (cmd.rfind("tap-", 0) == 0) {
      frames += 1;
    } else {
      break;
    }
  }
  return frames;
}

}  // namespace fuzz

inline int FuzzScript(const uint8_t* data, size_t size) { return fuzz::ScriptGame::Get().Run(fuzz::Text(data, size)); }
