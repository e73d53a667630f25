// Offscreen drawing speed: one frame of the busiest shipped map drawn at 540x960 by the front
// end's software renderer, at rest and while every character on it is tapped in turn (walks,
// bumps with their sparks and bubbles, falls, a ride), median and 90th percentile over many
// frames. The game's own tick is not timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "boardscene/MapMgr.h"
#include "busiest_map.h"
#include "characters/CharBase.h"
#include "core/GameHost.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "gameflow/GameMgr.h"
#include "gameflow/MapViewMgr.h"
#include "driver/PlayDriver.h"
#include "platform/sdl/FrontEnd.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Game {
  GameHost host;
  std::unique_ptr<PlayDriver> driver;
  std::unique_ptr<platform::FrontEnd> fe;
  Game() {
    GameConfig cfg;
    cfg.store = std::make_shared<engine::MemoryPreferenceStore>();
    cfg.clock = std::make_shared<engine::FixedWallClock>(1717200000, 0);
    cfg.seed = 1;
    host.Boot(cfg);
    engine::Log::SetEnabled(false);
    driver = std::make_unique<PlayDriver>(host);
    driver->WaitForPlay();
    platform::FrontEndOptions o;
    o.headless = true;
    o.width = 540;
    o.height = 960;
    std::string why;
    fe = platform::FrontEnd::Open(o, why);
    if (fe) fe->Attach(host.engine());
  }
  ~Game() {
    fe.reset();
    engine::Log::SetEnabled(true);
  }
};

// The busiest map, shown.
void ShowBusiest(Game& g) {
  int best = BusiestMap();
  auto& gm = GameMgr::Instance();
  gm.level_Map = best;
  gm.level_Total = best;
  gm.LoadLevel();
  g.driver->WaitForPlay();
}

// Ticks `frames` frames, timing only the drawing of each; `between` runs untimed before a tick.
template <class Between>
void TimeDraws(benchmark::State& state, Game& g, int frames, Between between) {
  if (!g.fe) {
    state.SkipWithError("no offscreen renderer");
    return;
  }
  std::vector<double> ms;
  ms.reserve(size_t(frames));
  for (auto _ : state) {
    ms.clear();
    for (int i = 0; i < frames; ++i) {
      between(i);
      g.host.engine().Tick(1.0f / 60.0f);
      auto t = Clock::now();
      g.fe->RenderFrame();
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
    }
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
  state.counters["max_ms"] = ms.back();
  state.counters["map"] = GameMgr::Instance().level_Map;
}

void BM_DrawBusiestMapAtRest(benchmark::State& state) {
  Game g;
  ShowBusiest(g);
  TimeDraws(state, g, 600, [](int) {});
}
BENCHMARK(BM_DrawBusiestMapAtRest)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DrawBusiestMapBumpsAndFalls(benchmark::State& state) {
  Game g;
  ShowBusiest(g);
  auto& gm = GameMgr::Instance();
  int map = gm.level_Map;
  // Every 4.5 s: the level afresh, then each character tapped in turn, 0.15 s apart.
  TimeDraws(state, g, 2700, [&](int frame) {
    int t = frame % 270;
    if (t == 0 && frame > 0) {
      gm.level_Map = map;
      gm.level_Total = map;
      gm.LoadLevel();
    }
    auto& view = MapViewMgr::Instance().curLevelView;
    if (!view || t % 9 != 1) return;
    size_t k = size_t(t / 9);
    if (k >= view->charViews.size()) return;
    if (auto p = PlayDriver::CharScreenPoint(view->charViews[k]->v2)) {
      auto& input = engine::Input::Current();
      input.PointerDown(*p);
      input.PointerUp(*p);
    }
  });
}
BENCHMARK(BM_DrawBusiestMapBumpsAndFalls)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
