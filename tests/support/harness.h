// Headless harness for scenario tests: boots the whole game in this process the way the
// executable does (fresh engine, class-wide state reset, main scene), but with an in-memory
// preference store, a fixed clock and date, a fixed seed and the log captured.
//
//   TestGame game;                 // booted; no frame has run yet
//   game.RunFrames(1);             // Launch starts: Loading, managers, Main
//   EXPECT_EQ(GameStateMgr::Instance().curState, GameState::Main);
//   EXPECT_TRUE(game.log().Contains("..."));
//   game.ExpectError("...");      // an error line the test provokes; any other fails the test
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/GameHost.h"
#include "driver/PlayState.h"
#include "driver/ScreensState.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "support/fault_watch.h"

namespace harness {

struct Options {
  // Shared between two boots to play a restart; a fresh empty store by default.
  std::shared_ptr<engine::MemoryPreferenceStore> store;
  // 2024-06-01 00:00:00 UTC, local time = UTC.
  int64_t nowUtc = 1717200000;
  uint32_t seed = 1;
  float fixedDt = 1.0f / 60.0f;
  std::string scene = "Main";
};

class TestGame {
 public:
  explicit TestGame(Options o = {}) : options_(std::move(o)) {
    if (!options_.store) options_.store = std::make_shared<engine::MemoryPreferenceStore>();
    clock_ = std::make_shared<engine::FixedWallClock>(options_.nowUtc, 0);
    GameConfig cfg;
    cfg.store = options_.store;
    cfg.clock = clock_;
    cfg.seed = options_.seed;
    cfg.fixedDt = options_.fixedDt;
    cfg.scene = options_.scene;
    // The play and the screens report in the snapshot as they do in the executable.
    PlayState::Register();
    ScreensState::Register();
    // The desktop stand-in answers the install-source check as a side-loaded install does, and
    // the SDK layer logs that as a failed check by design.
    testsupport::ExpectError("CheckKey failed: no installer package name");
    int rc = host_.Boot(cfg);
    EXPECT_EQ(rc, ExitCode::Ok) << host_.error();
  }
  ~TestGame() = default;
  TestGame(const TestGame&) = delete;
  TestGame& operator=(const TestGame&) = delete;

  void RunFrames(int n) { host_.RunFrames(n); }
  // Whole frames of the fixed step until `s` seconds have passed.
  void RunSeconds(float s) { host_.RunSeconds(s); }
  // Runs frames until `pred` holds or `maxFrames` ran; true when it held.
  template <class P>
  bool RunUntil(P pred, int maxFrames = 600) {
    for (int i = 0; i < maxFrames; ++i) {
      if (pred()) return true;
      host_.RunFrames(1);
    }
    return pred();
  }

  GameHost& host() { return host_; }
  engine::Engine& engine() { return host_.engine(); }
  engine::MemoryPreferenceStore& store() { return *options_.store; }
  const std::shared_ptr<engine::MemoryPreferenceStore>& storePtr() const { return options_.store; }
  engine::FixedWallClock& clock() { return *clock_; }
  engine::ScopedLogCapture& log() { return log_; }
  // Declares an error line this test provokes on purpose (see support/fault_watch.h).
  void ExpectError(std::string_view text) { testsupport::ExpectError(text); }

 private:
  Options options_;
  std::shared_ptr<engine::FixedWallClock> clock_;
  engine::ScopedLogCapture log_;  // before the host: it outlives the engine's last lines
  GameHost host_;
};

}  // namespace harness
