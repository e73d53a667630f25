// The solver on the hardest shipped map: every map is solved once (the level tool's way, with a
// new player's items) to find the one that explores the most states, then that one is timed.
#include <benchmark/benchmark.h>

#include "board/LevelCheck.h"
#include "board/LevelSource.h"
#include "board/Solver.h"

using namespace board;

namespace {

struct Hardest {
  LevelSource level;
  size_t states = 0;
  bool found = false;
};

SolveOptions OptionsFor(int map) {
  SolveOptions o;
  o.items = true;
  o.rules = RulesForMap(map);
  return o;
}

const Hardest& FindHardest() {
  static const Hardest hardest = [] {
    Hardest h;
    std::vector<LevelSource> levels;
    std::vector<std::string> problems;
    LoadLevelSources(std::filesystem::path(HEXODUS_SOURCE_ASSETS).parent_path() / "levels", levels, problems);
    for (auto& l : levels) {
      SimMap map = ToSimMap(l);
      Solution s = Solve(map, ToSimState(l, map, kStartRotates, kStartClears), OptionsFor(l.number));
      if (!h.found || s.states > h.states) {
        h.level = l;
        h.states = s.states;
        h.found = true;
      }
    }
    return h;
  }();
  return hardest;
}

void BM_SolverHardestMap(benchmark::State& state) {
  const Hardest& h = FindHardest();
  if (!h.found) {
    state.SkipWithError("no maps");
    return;
  }
  SimMap map = ToSimMap(h.level);
  SimState start = ToSimState(h.level, map, kStartRotates, kStartClears);
  SolveOptions o = OptionsFor(h.level.number);
  Solution s;
  for (auto _ : state) {
    s = Solve(map, start, o);
    benchmark::DoNotOptimize(s);
  }
  state.counters["map"] = h.level.number;
  state.counters["states"] = double(s.states);
  state.counters["moves"] = s.moves;
  state.counters["solved"] = s.solved;
  state.counters["states/s"] =
      benchmark::Counter(double(s.states) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SolverHardestMap)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
