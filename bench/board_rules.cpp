// Board speed: the walk on a 60-tile board, the solver's states per second, the level tool's
// full check of the shipped maps, and the generator.
#include <benchmark/benchmark.h>

#include <sstream>

#include "board/Generator.h"
#include "boardscene/KelTools.h"
#include "board/LevelCheck.h"
#include "board/LevelSource.h"
#include "boardscene/MoveRules.h"
#include "board/Solver.h"
#include "engine/log.h"

using namespace board;
using engine::Vector2Int;

namespace {

const std::filesystem::path kSource = std::filesystem::path(HEXODUS_SOURCE_ASSETS).parent_path();

struct NoRides : RideQuery {
  bool CarriesPassenger(const CharInfo&) const override { return false; }
};

// A hexagon of radius 4 (61 tiles) without one corner: 60 tiles. Characters stand at the ends
// of the long lines, so the timed walks cross the whole board.
std::unique_ptr<LevelInfo> SixtyTiles() {
  CoordMap<std::string> tiles, chars;
  for (int x = -4; x <= 4; ++x)
    for (int y = -4; y <= 4; ++y)
      if (std::abs(x + y) <= 4 && !(x == 4 && y == -4)) tiles[{x, y}] = TileName({x, y});
  chars[{0, -4}] = "white_1";  // walks up through the centre and falls off
  chars[{-4, 0}] = "red_1";    // walks right, mounts the yellow, bumps the blue
  chars[{-1, 0}] = "yellow_1";
  chars[{3, 0}] = "blue_1";
  auto level = std::make_unique<LevelInfo>(1, tiles, chars);
  for (auto& [v, t] : level->mapData) t->tileType = TileType::NormalWhite;
  auto set = [&](Vector2Int v, CharType t, CharDir d) {
    auto& c = *level->charData.Find(v);
    c->charType = t;
    c->charDir = d;
  };
  set({0, -4}, CharType::White, CharDir::Upper);
  set({-4, 0}, CharType::Red, CharDir::UpperRight);
  set({-1, 0}, CharType::Yellow, CharDir::Down);
  set({3, 0}, CharType::Blue, CharDir::Down);
  return level;
}

void BM_CheckPath60(benchmark::State& state) {
  auto level = SixtyTiles();
  MoveObjs objs;
  for (auto _ : state) {
    MoveResult r = MoveRules::CheckPath(*level, {0, -4}, CharDir::Upper, objs);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(objs);
  }
  state.counters["tiles"] = double(level->mapData.size());
}
BENCHMARK(BM_CheckPath60)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_CheckPathRed60(benchmark::State& state) {
  auto level = SixtyTiles();
  NoRides rides;
  MoveObjs objs;
  for (auto _ : state) {
    std::shared_ptr<CharInfo> ride;
    MoveResult r = MoveRules::CheckPathRed(*level, {-4, 0}, CharDir::UpperRight, objs, ride, rides);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(ride);
  }
}
BENCHMARK(BM_CheckPathRed60)->Repetitions(9)->ReportAggregatesOnly(true);

// Shipped maps (a middle one and the two hardest), solved with a new player's items.
void BM_SolverStates(benchmark::State& state) {
  std::vector<LevelSource> levels;
  std::vector<std::string> problems;
  LoadLevelSources(kSource / "levels", levels, problems);
  const LevelSource* level = nullptr;
  for (auto& l : levels)
    if (l.number == state.range(0)) level = &l;
  if (!level) {
    state.SkipWithError("map not found");
    return;
  }
  SimMap map = ToSimMap(*level);
  SimState start = ToSimState(*level, map, kStartRotates, kStartClears);
  SolveOptions o;
  o.items = true;
  o.deepen = true;  // as the check runs it
  o.rules = RulesForMap(level->number);
  size_t states = 0;
  for (auto _ : state) {
    Solution s = Solve(map, start, o);
    states += s.states;
    benchmark::DoNotOptimize(s);
  }
  state.counters["states/s"] = benchmark::Counter(double(states), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SolverStates)->Arg(20)->Arg(39)->Arg(40)->Unit(benchmark::kMillisecond);

// The same work as `hexodus-levels check`: sources, build, freshness, level-data file, solves.
void BM_CheckAllMaps(benchmark::State& state) {
  engine::Log::SetEnabled(false);
  for (auto _ : state) {
    std::ostringstream out;
    int failures = CheckLevels(kSource / "levels", kSource / "assets", {}, out);
    if (failures) state.SkipWithError("check failed");
    benchmark::DoNotOptimize(failures);
  }
  engine::Log::SetEnabled(true);
}
BENCHMARK(BM_CheckAllMaps)->Unit(benchmark::kMillisecond);

// The generator: one proven map of the middle of the game (19 tiles, 8 moves, every colour, a
// stop tile) per iteration, a fresh seed each time.
void BM_GenerateMap(benchmark::State& state) {
  GenerateOptions o;
  o.tiles = 19;
  o.moves = 8;
  o.colours = {CharType::White, CharType::Yellow, CharType::Blue, CharType::Red};
  o.stops = 1;
  o.slack = 1;
  int made = 0, candidates = 0;
  for (auto _ : state) {
    o.seed = uint64_t(++made);
    GeneratedMap m = GenerateMap(o, 0);
    candidates += m.attempts;
    benchmark::DoNotOptimize(m);
  }
  state.counters["candidates/map"] = double(candidates) / std::max(made, 1);
}
BENCHMARK(BM_GenerateMap)->Unit(benchmark::kMillisecond);

}  // namespace
