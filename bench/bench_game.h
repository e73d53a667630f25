// A booted game for the in-process benchmarks: an in-memory store, a fixed clock and seed, the
// log off (quiet, and no cost of writing lines), past its loading screen. `DrawnGame` adds the
// offscreen front end (only the render benchmarks link it).
#pragma once

#include <memory>
#include <string>

#include "core/GameHost.h"
#include "driver/PlayDriver.h"
#include "engine/log.h"
#include "engine/prefs.h"

struct BenchGame {
  GameHost host;
  std::unique_ptr<PlayDriver> driver;
  BenchGame() {
    GameConfig cfg;
    cfg.store = std::make_shared<engine::MemoryPreferenceStore>();
    cfg.clock = std::make_shared<engine::FixedWallClock>(1717200000, 0);
    cfg.seed = 1;
    host.Boot(cfg);
    engine::Log::SetEnabled(false);
    driver = std::make_unique<PlayDriver>(host);
    driver->WaitForPlay();
  }
  ~BenchGame() { engine::Log::SetEnabled(true); }
};

#ifdef HEXODUS_BENCH_DRAWS
#include "platform/sdl/FrontEnd.h"

struct DrawnGame : BenchGame {
  std::unique_ptr<platform::FrontEnd> fe;  // null when no offscreen renderer could be made
  // `keepFrame` off draws as a window does: the image is not kept from one frame to the next.
  explicit DrawnGame(int width = 540, bool keepFrame = true) {
    platform::FrontEndOptions o;
    o.headless = true;
    o.keepFrame = keepFrame;
    o.width = width;
    o.height = width * 16 / 9;
    std::string why;
    fe = platform::FrontEnd::Open(o, why);
    if (fe) fe->Attach(host.engine());
  }
  ~DrawnGame() { fe.reset(); }  // before the game it draws
};
#endif
