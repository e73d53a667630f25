// How the solver grows with the board: the same bounded search (at most 312,000 states, taps
// only) on boards of about 20, 60, 150 and 400 tiles (bench/boards/) and on the busiest shipped
// map, with the states it explored, its time and the most heap it held; and one search of the
// same size on map 40 and the biggest board.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "alloc_count.h"
#include "board/LevelCheck.h"
#include "board/LevelSource.h"
#include "board/Solver.h"

using namespace board;

namespace {

namespace fs = std::filesystem;
constexpr size_t kStateLimit = 312'000;

// Copying through rdbuf() leaves the file stream's own state alone, so good() tells whether the
// file opened, and a failed open skips the parser. The parser's problem texts are dropped; callers
// get only the false.
bool Load(const fs::path& file, LevelSource& level) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<std::string> problems;
  return in.good() && ParseLevelSource(text.str(), file.string(), level, problems);
}

// `items`: with a new player's Rotate and Clear in hand and the map's own rules.
void Search(benchmark::State& state, const fs::path& file, bool items = false) {
  LevelSource level;
  if (!Load(file, level)) {
    state.SkipWithError("cannot read the board");
    return;
  }
  SimMap map = ToSimMap(level);
  SimState start = items ? ToSimState(level, map, kStartRotates, kStartClears) : ToSimState(level, map);
  SolveOptions o;
  o.stateLimit = kStateLimit;
  o.items = items;
  if (items) o.rules = RulesForMap(level.number);
  Solution s;
  size_t peak = 0;
  double seconds = 0;
  for (auto _ : state) {
    size_t base = alloc_count::ResetPeak();
    auto t = std::chrono::steady_clock::now();
    s = Solve(map, start, o);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    peak = std::max(peak, alloc_count::Peak() - base);
    benchmark::DoNotOptimize(s);
  }
  state.counters["tiles"] = double(level.tiles.size());
  state.counters["chars"] = double(level.chars.size());
  state.counters["states"] = double(s.states);
  state.counters["peak_mb"] = double(peak) / (1024.0 * 1024.0);
  state.counters["bytes_per_state"] = s.states ? double(peak) / double(s.states) : 0;
  state.counters["ns_per_state"] = s.states ? seconds * 1e9 / double(state.iterations()) / double(s.states) : 0;
}

// The assets path must not end in a slash, or parent_path() would strip just that slash.
const fs::path kBench = fs::path(HEXODUS_SOURCE_ASSETS).parent_path() / "bench" / "boards";
const fs::path kLevels = fs::path(HEXODUS_SOURCE_ASSETS).parent_path() / "levels";

void BM_SolverGrowth(benchmark::State& state) {
  // The benchmark argument indexes this list unchecked, so DenseRange(0, 3) below must change
  // along with it.
  static const char* files[] = {"growth_020.txt", "growth_060.txt", "growth_150.txt", "growth_400.txt"};
  Search(state, kBench / files[state.range(0)]);
}
BENCHMARK(BM_SolverGrowth)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

// Taps only, map 40 is solved long before the limit (about 9,000 states, a table that stays in
// the cache): reported beside the growth table.
void BM_SolverMap40(benchmark::State& state) { Search(state, kLevels / "40.txt"); }
BENCHMARK(BM_SolverMap40)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

// The same search on map 40 (0) and on the 397-tile board (1): a new player's items, at most
// 312,000 states, which both reach. What a state costs on a board 14 times the size, with the
// table of states the same size.
void BM_SolverSameSearch(benchmark::State& state) {
  Search(state, state.range(0) ? kBench / "growth_400.txt" : kLevels / "40.txt", true);
}
BENCHMARK(BM_SolverSameSearch)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
