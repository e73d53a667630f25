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


void BM_GrowthFrame(benchmark::State& state) {
  const Assets& assets = BuiltAssets();
  if (assets.dir.empty()) {
    state.SkipWithError(assets.error.c_str());
    return;
  }
  DrawnGame g;
  if (!g.fe) {
    state.SkipWithError("no offscreen renderer");
    return;
  }
  const int map = assets.firstBoard + int(state.range(0));
  MovingBoard board(*g.driver, map);
  std::vector<double> logic, draw;
  for (auto _ : state) {
    for (int i = 0; i < 1200; ++i) {
      bool count = board.Step();
      auto t0 = Clock::now();
      g.host.engine().Tick(1.0f / 60.0f);
      auto t1 = Clock::now();
      g.fe->RenderFrame();
      auto t2 = Clock::now();
      if (!count) continue;
      logic.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
      draw.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
  }
  if (logic.empty()) {
    state.SkipWithError("no character moved");
    return;
  }
  std::sort(logic.begin(), logic.end());
  std::sort(draw.begin(), draw.end());
  auto shown = PlayDriver::CurrentBoard();
  state.counters["tiles"] = shown ? shown->map.TileCount() : 0;
  state.counters["logic_us"] = logic[logic.size() / 2];
  state.counters["render_ms"] = draw[draw.size() / 2];
  state.counters["frames"] = double(logic.size());
}
BENCHMARK(BM_GrowthFrame)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

// The front end attached but nothing drawn between ticks: what attaching alone adds to a tick
// (against BM_GrowthLogic), apart from what the drawing does to it (against BM_GrowthFrame).
void BM_GrowthAttached(benchmark::State& state) {
  const Assets& assets = BuiltAssets();
  if (assets.dir.empty()) {
    state.SkipWithError(assets.error.c_str());
    return;
  }
  DrawnGame g;
  if (!g.fe) {
    state.SkipWithError("no offscreen renderer");
    return;
  }
  MovingBoard board(*g.driver, assets.firstBoard + int(state.range(0)));
  std::vector<double> logic;
  for (auto _ : state) {
    for (int i = 0; i < 1200; ++i) {
      bool count = board.Step();
      auto t0 = Clock::now();
      g.host.engine().Tick(1.0f / 60.0f);
      if (count) logic.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
  }
  if (logic.empty()) {
    state.SkipWithError("no character moved");
    return;
  }
  std::sort(logic.begin(), logic.end());
  state.counters["logic_us"] = logic[logic.size() / 2];
  state.counters["frames"] = double(logic.size());
}
BENCHMARK(BM_GrowthAttached)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);

// No front end, but 64 MB (twice this machine's last-level cache) read between ticks, as a
// drawn frame would sweep it: the same tick with nothing of its own left in the caches. Close
// to BM_GrowthFrame, it says the drawn tick pays for its reach through memory, not for work
// the drawing left it.
void BM_GrowthColdLogic(benchmark::State& state) {
  const Assets& assets = BuiltAssets();
  if (assets.dir.empty()) {
    state.SkipWithError(assets.error.c_str());
    return;
  }
  BenchGame g;
  MovingBoard board(*g.driver, assets.firstBoard + int(state.range(0)));
  std::vector<uint8_t> sweep(size_t(64) << 20, 1);
  uint64_t sink = 0;
  std::vector<double> logic;
  for (auto _ : state) {
    for (int i = 0; i < 1200; ++i) {
      bool count = board.Step();
      auto t0 = Clock::now();
      g.host.engine().Tick(1.0f / 60.0f);
      if (count) logic.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
      for (size_t k = 0; k < sweep.size(); k += 64) sink += sweep[k]++;
    }
  }
  benchmark::DoNotOptimize(sink);
  if (logic.empty()) {
    state.SkipWithError("no character moved");
    return;
  }
  std::sort(logic.begin(), logic.end());
  state.counters["logic_us"] = logic[logic.size() / 2];
  state.counters["frames"] = double(logic.size());
}
BENCHMARK(BM_GrowthColdLogic)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);

// The game logic alone on the same boards, with no front end attached: what headless play
// pays per frame, and a run short enough to profile.
void BM_GrowthLogic(benchmark::State& state) {
  const Assets& assets = BuiltAssets();
  if (assets.dir.empty()) {
    state.SkipWithError(assets.error.c_str());
    return;
  }
  BenchGame g;
  MovingBoard board(*g.driver, assets.firstBoard + int(state.range(0)));
  std::vector<double> logic;
  for (auto _ : state) {
    for (int i = 0; i < 1200; ++i) {
      bool count = board.Step();
      auto t0 = Clock::now();
      g.host.engine().Tick(1.0f / 60.0f);
      if (count) logic.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
  }
  if (logic.empty()) {
    state.SkipWithError("no character moved");
    return;
  }
  std::sort(logic.begin(), logic.end());
  state.counters["logic_us"] = logic[logic.size() / 2];
  state.counters["p90_us"] = logic[logic.size() * 9 / 10];
  state.counters["frames"] = double(logic.size());
}
BENCHMARK(BM_GrowthLogic)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
