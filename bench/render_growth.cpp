// How a frame's cost grows with the board: game logic and offscreen drawing (540x960) per frame
// over the frames in which characters move, on boards of about 20, 60, 150 and 400 tiles
// (bench/boards/). The boards are built, next to the shipped maps, into a copy of the assets
// that the game is pointed at (HEXODUS_ASSETS), and played through the pointer. The logic
// timed between drawn frames meets caches the drawing has filled with pixels; the logic-only
// run (no front end) shows what headless play pays.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "board/LevelSource.h"
#include "board/LevelBuild.h"
#include "core/GameHost.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "gameflow/GameMgr.h"
#include "driver/PlayDriver.h"
#include "bench_game.h"
#include "moving_board.h"
#include "platform/sdl/FrontEnd.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
const fs::path kSource = fs::path(HEXODUS_SOURCE_ASSETS).parent_path();
const char* kBoards[] = {"growth_020.txt", "growth_060.txt", "growth_150.txt", "growth_400.txt"};

// The shipped maps and the growth boards after them (maps 41 to 44), built into a temporary
// copy of the assets; removed at exit. Empty when that failed.
struct Assets {
  fs::path dir;
  int firstBoard = 0;
  std::string error;
  Assets() {
    fs::path root = fs::temp_directory_path() / ("hexodus_growth_" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directories(root, ec);
    fs::copy(kSource / "assets", root / "assets", fs::copy_options::recursive, ec);
    if (ec) {
      error = "cannot copy the assets: " + ec.message();
      return;
    }
    std::vector<board::LevelSource> levels;
    std::vector<std::string> problems;
    if (!board::LoadLevelSources(kSource / "levels", levels, problems)) {
      error = "cannot read the shipped maps";
      return;
    }
    firstBoard = int(levels.size()) + 1;
    for (const char* name : kBoards) {
      std::ifstream in(kSource / "bench" / "boards" / name);
      std::stringstream text;
      text << in.rdbuf();
      board::LevelSource l;
      if (!board::ParseLevelSource(text.str(), name, l, problems)) {
        error = std::string("cannot read ") + name;
        return;
      }
      l.number = int(levels.size()) + 1;
      levels.push_back(std::move(l));
    }
    board::BuiltLevels built;
    if (!board::BuildLevels(levels, built, problems, root / "assets") ||
        !board::WriteBuiltLevels(built, root / "assets", problems)) {
      error = problems.empty() ? "cannot build the boards" : problems.front();
      return;
    }
    dir = root;
    ::setenv("HEXODUS_ASSETS", (root / "assets").c_str(), 1);
  }
  ~Assets() {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
};

const Assets& BuiltAssets() {
  static const Assets assets;
  return assets;
}


// What a run of the moving board measured: each counted tick's logic (us) and what ran after
// it before the next (ms).
struct TickTimes {
  std::vector<double> logic, after;
};

// 1200 ticks of the moving board a run; `after` runs between ticks (a drawn frame, a cache
// sweep, or nothing). Only the ticks in which characters move are counted.
template <class Host, class After>
TickTimes TimeTicks(benchmark::State& state, Host& host, MovingBoard& board, After after) {
  TickTimes t;
  for (auto _ : state) {
    for (int i = 0; i < 1200; ++i) {
      bool count = board.Step();
      auto t0 = Clock::now();
      host.engine().Tick(1.0f / 60.0f);
      auto t1 = Clock::now();
      after();
      if (!count) continue;
      t.logic.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
      t.after.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t1).count());
    }
  }
  std::sort(t.logic.begin(), t.logic.end());
  std::sort(t.after.begin(), t.after.end());
  return t;
}

// The median logic per tick; false (the run skipped) when no character moved.
bool ReportLogic(benchmark::State& state, const TickTimes& t) {
  if (t.logic.empty()) {
    state.SkipWithError("no character moved");
    return false;
  }
  state.counters["logic_us"] = t.logic[t.logic.size() / 2];
  state.counters["frames"] = double(t.logic.size());
  return true;
}

bool AssetsReady(benchmark::State& state) {
  if (BuiltAssets().dir.empty()) {
    state.SkipWithError(BuiltAssets().error.c_str());
    return false;
  }
  return true;
}

bool RendererReady(benchmark::State& state, const DrawnGame& g) {
  if (!g.fe) state.SkipWithError("no offscreen renderer");
  return g.fe != nullptr;
}

void BM_GrowthFrame(benchmark::State& state) {
  if (!AssetsReady(state)) return;
  DrawnGame g;
  if (!RendererReady(state, g)) return;
  MovingBoard board(*g.driver, BuiltAssets().firstBoard + int(state.range(0)));
  TickTimes t = TimeTicks(state, g.host, board, [&] { g.fe->RenderFrame(); });
  if (!ReportLogic(state, t)) return;
  auto shown = PlayDriver::CurrentBoard();
  state.counters["tiles"] = shown ? shown->map.TileCount() : 0;
  state.counters["render_ms"] = t.after[t.after.size() / 2];
}
BENCHMARK(BM_GrowthFrame)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

// The front end attached but nothing drawn between ticks: what attaching alone adds to a tick
// (against BM_GrowthLogic), apart from what the drawing does to it (against BM_GrowthFrame).
void BM_GrowthAttached(benchmark::State& state) {
  if (!AssetsReady(state)) return;
  DrawnGame g;
  if (!RendererReady(state, g)) return;
  MovingBoard board(*g.driver, BuiltAssets().firstBoard + int(state.range(0)));
  ReportLogic(state, TimeTicks(state, g.host, board, [] {}));
}
BENCHMARK(BM_GrowthAttached)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);

// No front end, but 64 MB (twice this machine's last-level cache) read between ticks, as a
// drawn frame would sweep it: the same tick with nothing of its own left in the caches. Close
// to BM_GrowthFrame, it says the drawn tick pays for its reach through memory, not for work
// the drawing left it.
void BM_GrowthColdLogic(benchmark::State& state) {
  if (!AssetsReady(state)) return;
  BenchGame g;
  MovingBoard board(*g.driver, BuiltAssets().firstBoard + int(state.range(0)));
  std::vector<uint8_t> sweep(size_t(64) << 20, 1);
  uint64_t sink = 0;
  TickTimes t = TimeTicks(state, g.host, board, [&] {
    for (size_t k = 0; k < sweep.size(); k += 64) sink += sweep[k]++;
  });
  benchmark::DoNotOptimize(sink);
  ReportLogic(state, t);
}
BENCHMARK(BM_GrowthColdLogic)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);

// The game logic alone on the same boards, with no front end attached: what headless play
// pays per frame, and a run short enough to profile.
void BM_GrowthLogic(benchmark::State& state) {
  if (!AssetsReady(state)) return;
  BenchGame g;
  MovingBoard board(*g.driver, BuiltAssets().firstBoard + int(state.range(0)));
  TickTimes t = TimeTicks(state, g.host, board, [] {});
  if (ReportLogic(state, t)) state.counters["p90_us"] = t.logic[t.logic.size() * 9 / 10];
}
BENCHMARK(BM_GrowthLogic)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
