// The solver as its users run it: the two searches `hexodus-levels check` makes for every map
// (taps only, then with the items the check allows, deepening), the search autoplay makes at the
// start of every map (taps only, then with a new player's items when that fails), both searches
// of the check on the map that explores the most states, and the whole check over all maps.
#include <benchmark/benchmark.h>

#include <chrono>
#include <sstream>

#include "board/LevelCheck.h"
#include "board/LevelSource.h"
#include "board/Lessons.h"
#include "board/Solver.h"

using namespace board;

namespace {

namespace fs = std::filesystem;
const fs::path kLevels = fs::path(HEXODUS_SOURCE_ASSETS).parent_path() / "levels";

const std::vector<LevelSource>& Levels() {
  static const std::vector<LevelSource> levels = [] {
    std::vector<LevelSource> l;
    std::vector<std::string> problems;
    LoadLevelSources(kLevels, l, problems);
    return l;
  }();
  return levels;
}

// The check's two searches of one map (as CheckMap makes them); the states of both.
size_t CheckSearches(const LevelSource& l) {
  const SimMap map = ToSimMap(l);
  const ItemStock stock = CheckItems(l.number);
  SolveOptions plain;
  plain.rules = RulesForMap(l.number);
  plain.stateLimit = CheckOptions{}.stateLimit;
  SolveOptions items = plain;
  items.items = true;
  items.deepen = true;
  Solution bare = Solve(map, ToSimState(l, map), plain);
  Solution with = Solve(map, ToSimState(l, map, stock.rotates, stock.clears), items);
  return bare.states + with.states;
}

// Autoplay's search at the start of a map, with a new player's items.
size_t AutoplaySearch(const LevelSource& l) {
  const SimMap map = ToSimMap(l);
  const SimState start = ToSimState(l, map, kStartRotates, kStartClears);
  SolveOptions o;
  o.rules = RulesForMap(l.number);
  Solution s = Solve(map, start, o);
  size_t states = s.states;
  if (!s.solved) {
    o.items = true;
    states += Solve(map, start, o).states;
  }
  return states;
}

template <class Search>
void AllMaps(benchmark::State& state, Search search) {
  if (Levels().empty()) {
    state.SkipWithError("no maps");
    return;
  }
  size_t states = 0;
  for (auto _ : state) {
    states = 0;
    for (auto& l : Levels()) states += search(l);
  }
  state.counters["maps"] = double(Levels().size());
  state.counters["states"] = double(states);
  state.counters["states/s"] = benchmark::Counter(double(states) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SolverCheckAllMaps(benchmark::State& state) { AllMaps(state, CheckSearches); }
BENCHMARK(BM_SolverCheckAllMaps)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SolverAutoplayAllMaps(benchmark::State& state) { AllMaps(state, AutoplaySearch); }
BENCHMARK(BM_SolverAutoplayAllMaps)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SolverHardestMap(benchmark::State& state) {
  const LevelSource* hardest = nullptr;
  size_t most = 0;
  for (auto& l : Levels())
    if (size_t s = CheckSearches(l); !hardest || s > most) {
      hardest = &l;
      most = s;
    }
  if (!hardest) {
    state.SkipWithError("no maps");
    return;
  }
  size_t states = 0;
  for (auto _ : state) states = CheckSearches(*hardest);
  state.counters["map"] = hardest->number;
  state.counters["states"] = double(states);
  state.counters["states/s"] = benchmark::Counter(double(states) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SolverHardestMap)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Everything `hexodus-levels check` does, in process: sources, generated files, every map.
void BM_CheckAllMaps(benchmark::State& state) {
  int failures = 0;
  for (auto _ : state) {
    std::ostringstream out;
    failures = CheckLevels(kLevels, HEXODUS_SOURCE_ASSETS, CheckOptions{}, out);
  }
  state.counters["failures"] = failures;
  if (failures) state.SkipWithError("the check found problems");
}
BENCHMARK(BM_CheckAllMaps)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
