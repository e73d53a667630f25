// Shared pieces of the window tests: a booted game on the headless harness, taps through the
// real pointer path, and frame counting.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/input.h"
#include "engine/ui.h"
#include "support/harness.h"
#include "ui/UIRootTwoD.h"

namespace uitest {

// The game booted to its main state, with the loading screen faded out (it takes taps while
// it fades).
class BootedGame : public ::testing::Test {
 protected:
  void SetUp() override {
    game_ = std::make_unique<harness::TestGame>();
    game_->RunFrames(1 + 18);
  }
  void TearDown() override { game_.reset(); }

  harness::TestGame& game() { return *game_; }
  engine::ScopedLogCapture& log() { return game_->log(); }
  void Frames(int n) { game_->RunFrames(n); }

  // Frames run until `pred` holds (checked after each), or -1 when it never did in `max`.
  int FramesUntil(const std::function<bool()>& pred, int max = 600) {
    for (int i = 1; i <= max; ++i) {
      game_->RunFrames(1);
      if (pred()) return i;
    }
    return -1;
  }

  // Screen point at the middle of a UI object.
  static engine::Vector2 CenterOf(engine::GameObject& go) {
    engine::Vector2 c[4];
    static_cast<engine::RectTransform&>(go.transform()).GetScreenCorners(c);
    return (c[0] + c[2]) * 0.5f;
  }
  // A tap through the pointer path; it lands in the next frame, which this runs.
  void TapAt(engine::Vector2 p) {
    game_->engine().Get<engine::Input>().Tap(p);
    game_->RunFrames(1);
  }
  void TapOn(engine::GameObject& go) { TapAt(CenterOf(go)); }

  static engine::Canvas& Layer(WindowType t) { return *UIRootTwoD::Instance()->CanvasOf(t); }

  int Errors() const {
    int n = 0;
    for (auto& l : game_->log().lines())
      if (l.level == engine::LogLevel::Error) ++n;
    return n;
  }

 private:
  std::unique_ptr<harness::TestGame> game_;
};

}  // namespace uitest
