// Offscreen drawing speed: one frame of the last shipped map drawn by the front end's software
// renderer at 540x960 and 1080x1920, at rest and over the frames in which its characters move
// (walks, bumps with their sparks and bubbles, falls), median and 90th percentile; the moving
// frames also as a window draws them. The game's own tick is not timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "boardscene/MapMgr.h"
#include "bench_game.h"
#include "moving_board.h"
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


constexpr int kLastMap = 40;

// Ticks `frames` frames, timing only the drawing of those for which `between` (run untimed
// before the tick) returns true.
template <class Between>
void TimeDraws(benchmark::State& state, DrawnGame& g, int frames, Between between) {
  if (!g.fe) {
    state.SkipWithError("no offscreen renderer");
    return;
  }
  std::vector<double> ms;
  ms.reserve(size_t(frames));
  for (auto _ : state) {
    ms.clear();
    for (int i = 0; i < frames; ++i) {
      bool count = between();
      g.host.engine().Tick(1.0f / 60.0f);
      auto t = Clock::now();
      g.fe->RenderFrame();
      double took = std::chrono::duration<double, std::milli>(Clock::now() - t).count();
      if (count) ms.push_back(took);
    }
  }
  if (ms.empty()) {
    state.SkipWithError("no frame to count");
    return;
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
  state.counters["max_ms"] = ms.back();
  state.counters["frames"] = double(ms.size());
  state.counters["map"] = GameMgr::Instance().level_Map;
  // Frames drawn with the still board's picture, and what that picture holds.
  state.counters["layer_frames"] = g.fe->stats().stillLayerFrames;
  state.counters["patched_frames"] = g.fe->stats().stillLayerPatched;
  state.counters["layer_kb"] = double(g.fe->stats().stillLayerBytes) / 1024.0;
}

void BM_DrawMap40AtRest(benchmark::State& state) {
  DrawnGame g(int(state.range(0)));
  auto& gm = GameMgr::Instance();
  gm.level_Map = kLastMap;
  gm.level_Total = kLastMap;
  gm.LoadLevel();
  g.driver->WaitForPlay();
  TimeDraws(state, g, 600, [] { return true; });
}
BENCHMARK(BM_DrawMap40AtRest)->Arg(540)->Arg(1080)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DrawMap40Moving(benchmark::State& state) {
  DrawnGame g(int(state.range(0)));
  MovingBoard board(*g.driver, kLastMap);
  TimeDraws(state, g, 2400, [&] { return board.Step(); });
}
BENCHMARK(BM_DrawMap40Moving)->Arg(540)->Arg(1080)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same frames as a window draws them: its buffer is not kept between presents, so the
// still layer's picture is copied whole each frame.
void BM_DrawMap40MovingAsWindow(benchmark::State& state) {
  DrawnGame g(int(state.range(0)), false);
  MovingBoard board(*g.driver, kLastMap);
  TimeDraws(state, g, 2400, [&] { return board.Step(); });
}
BENCHMARK(BM_DrawMap40MovingAsWindow)->Arg(540)->Arg(1080)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
