// Headless play speed: the whole game booted in process, every shipped map played by autoplay
// through the pointer path (game seconds simulated per wall second), and the cost of one frame
// of game logic on the busiest shipped map, idle and while its solution plays.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "boardscene/MapMgr.h"
#include "bench_game.h"
#include "moving_board.h"
#include "core/GameHost.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "gameflow/GameMgr.h"
#include "engine/input.h"
#include "driver/PlayDriver.h"
#include "board/Solver.h"

namespace {

using Clock = std::chrono::steady_clock;


void BM_AutoplayAllMaps(benchmark::State& state) {
  double game = 0, wall = 0;
  int won = 0, maps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto g = std::make_unique<BenchGame>();
    maps = GameMgr::Instance().MaxLevelCount;
    float t0 = g->host.engine().time().time;
    state.ResumeTiming();
    auto start = Clock::now();
    auto report = g->driver->Autoplay(maps);
    wall += std::chrono::duration<double>(Clock::now() - start).count();
    game += double(g->host.engine().time().time - t0);
    state.PauseTiming();
    g.reset();
    state.ResumeTiming();
    won = report.won;
  }
  state.counters["maps"] = maps;
  state.counters["won"] = won;
  state.counters["game_s_per_wall_s"] = wall > 0 ? game / wall : 0;
  state.counters["game_s"] = game / double(state.iterations());
}
BENCHMARK(BM_AutoplayAllMaps)->Unit(benchmark::kMillisecond)->Iterations(3);

// Median and 90th percentile of the single ticks among `frames` for which `between` (run
// untimed before each) returns true, in microseconds.
template <class Between>
void TimeFrames(benchmark::State& state, BenchGame& g, int frames, Between between) {
  std::vector<double> us;
  us.reserve(size_t(frames));
  for (auto _ : state) {
    us.clear();
    for (int i = 0; i < frames; ++i) {
      bool count = between();
      auto t = Clock::now();
      g.host.engine().Tick(1.0f / 60.0f);
      double took = std::chrono::duration<double, std::micro>(Clock::now() - t).count();
      if (count) us.push_back(took);
    }
  }
  if (us.empty()) {
    state.SkipWithError("no frame to count");
    return;
  }
  std::sort(us.begin(), us.end());
  state.counters["median_us"] = us[us.size() / 2];
  state.counters["p90_us"] = us[us.size() * 9 / 10];
  state.counters["frames"] = double(us.size());
  state.counters["map"] = GameMgr::Instance().level_Map;
}

constexpr int kLastMap = 40;

void Show(BenchGame& g, int map) {
  auto& gm = GameMgr::Instance();
  gm.level_Map = map;
  gm.level_Total = map;
  gm.LoadLevel();
  g.driver->WaitForPlay();
}

void BM_FrameMap40AtRest(benchmark::State& state) {
  BenchGame g;
  Show(g, kLastMap);
  TimeFrames(state, g, 3000, [] { return true; });
}
BENCHMARK(BM_FrameMap40AtRest)->Unit(benchmark::kMillisecond)->Iterations(1);

// Only frames in which characters walk, bump or fall, with the board kept about as full as
// it starts (see MovingBoard).
void BM_FrameMap40Moving(benchmark::State& state) {
  BenchGame g;
  MovingBoard board(*g.driver, kLastMap);
  TimeFrames(state, g, 6000, [&] { return board.Step(); });
}
BENCHMARK(BM_FrameMap40Moving)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
