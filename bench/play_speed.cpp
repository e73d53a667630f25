// Headless play speed: the whole game booted in process, every shipped map played by autoplay
// through the pointer path (game seconds simulated per wall second), and the cost of one frame
// of game logic on the busiest shipped map, idle and while its solution plays.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "boardscene/MapMgr.h"
#include "busiest_map.h"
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

struct Game {
  GameHost host;
  std::unique_ptr<PlayDriver> driver;
  Game() {
    GameConfig cfg;
    cfg.store = std::make_shared<engine::MemoryPreferenceStore>();
    cfg.clock = std::make_shared<engine::FixedWallClock>(1717200000, 0);
    cfg.seed = 1;
    host.Boot(cfg);
    engine::Log::SetEnabled(false);  // quiet, and no cost of writing lines
    driver = std::make_unique<PlayDriver>(host);
    driver->WaitForPlay();
  }
  ~Game() { engine::Log::SetEnabled(true); }
};

void BM_AutoplayAllMaps(benchmark::State& state) {
  double game = 0, wall = 0;
  int won = 0, maps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto g = std::make_unique<Game>();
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

// Median and 90th percentile of `frames` single ticks, in microseconds. `between` runs between
// ticks, untimed (taps of the solution, restarts).
template <class Between>
void TimeFrames(benchmark::State& state, Game& g, int frames, Between between) {
  std::vector<double> us;
  us.reserve(size_t(frames));
  for (auto _ : state) {
    us.clear();
    for (int i = 0; i < frames; ++i) {
      between();
      auto t = Clock::now();
      g.host.engine().Tick(1.0f / 60.0f);
      us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t).count());
    }
  }
  std::sort(us.begin(), us.end());
  state.counters["median_us"] = us[us.size() / 2];
  state.counters["p90_us"] = us[us.size() * 9 / 10];
  state.counters["map"] = GameMgr::Instance().level_Map;
}

void ShowBusiest(Game& g) {
  auto& gm = GameMgr::Instance();
  gm.level_Map = BusiestMap();
  gm.level_Total = gm.level_Map;
  gm.LoadLevel();
  g.driver->WaitForPlay();
}

void BM_FrameBusiestMapIdle(benchmark::State& state) {
  Game g;
  ShowBusiest(g);
  TimeFrames(state, g, 3000, [] {});
}
BENCHMARK(BM_FrameBusiestMapIdle)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FrameBusiestMapPlaying(benchmark::State& state) {
  Game g;
  ShowBusiest(g);
  auto& gm = GameMgr::Instance();
  int map = gm.level_Map;
  // The solution's taps, replayed in a loop: tap when the board rests, restart after the end.
  auto board = PlayDriver::CurrentBoard();
  board::SolveOptions opt;
  opt.rules = board->rules;
  opt.items = false;
  auto sol = board::Solve(board->map, board->state, opt);
  size_t next = 0;
  TimeFrames(state, g, 3000, [&] {
    if (!PlayDriver::BoardIdle()) return;
    if (next >= sol.actions.size() || gm.isResultGames) {
      gm.level_Map = map;
      gm.level_Total = map;
      gm.LoadLevel();
      next = 0;
      return;
    }
    auto& a = sol.actions[next++];
    if (auto p = PlayDriver::CharScreenPoint(board->map.Coord(a.tile))) {
      auto& input = engine::Input::Current();
      input.PointerDown(*p);
      input.PointerUp(*p);
    }
  });
}
BENCHMARK(BM_FrameBusiestMapPlaying)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
