// The hint's search on the worst shipped map. A hint is searched when a board comes to rest and
// must be ready by the tap; the slowest boards are the maps' starts (the most moves ahead) and
// boards after a wasted move (no win left, so the search also tries five more moves). Every
// map is searched once both ways to find the slowest, with a new player's items and the lesson
// rules, then that one is timed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "board/Lessons.h"
#include "board/LevelSource.h"
#include "gameflow/HelpMgr.h"

using namespace board;

namespace {

struct Case {
  int map = 0;
  LiveBoard::Board board;
  double seconds = -1;
};

LiveBoard::Board StartOf(const LevelSource& l) {
  LiveBoard::Board b;
  b.map = ToSimMap(l);
  ItemStock items = CheckItems(l.number);
  b.state = ToSimState(l, b.map, items.rotates, items.clears);
  b.rules = RulesForMap(l.number);
  return b;
}

double Time(int map, const LiveBoard::Board& b) {
  auto t0 = std::chrono::steady_clock::now();
  auto a = HelpMgr::Search(map, b);
  benchmark::DoNotOptimize(a);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The slowest start and the slowest board after a first move off the line.
const std::pair<Case, Case>& Worst() {
  static const std::pair<Case, Case> worst = [] {
    std::pair<Case, Case> w;
    std::vector<LevelSource> levels;
    std::vector<std::string> problems;
    LoadLevelSources(std::filesystem::path(HEXODUS_SOURCE_ASSETS).parent_path() / "levels", levels, problems);
    for (auto& l : levels) {
      LiveBoard::Board b = StartOf(l);
      double t = Time(l.number, b);
      if (t > w.first.seconds) w.first = {l.number, b, t};
      auto line = HelpMgr::Search(l.number, b).line;
      Simulator sim(b.map, b.rules);
      std::vector<Action> acts;
      sim.Actions(b.state, acts, false);
      for (Action a : acts) {
        if (!line.empty() && a == line.front()) continue;
        LiveBoard::Board after = b;
        StepReport r;
        if (!sim.Apply(after.state, a, &r) || r.verdict != Verdict::None) continue;
        double ta = Time(l.number, after);
        if (ta > w.second.seconds) w.second = {l.number, after, ta};
        break;
      }
    }
    return w;
  }();
  return worst;
}

void Run(benchmark::State& state, const Case& c) {
  if (c.map == 0) {
    state.SkipWithError("no maps");
    return;
  }
  HelpMgr::Answer a;
  for (auto _ : state) {
    a = HelpMgr::Search(c.map, c.board);
    benchmark::DoNotOptimize(a);
  }
  state.counters["map"] = c.map;
  state.counters["win"] = a.win;
  state.counters["line"] = double(a.line.size());
}

void BM_HintAtStart_WorstMap(benchmark::State& state) { Run(state, Worst().first); }
void BM_HintAfterWastedMove_WorstMap(benchmark::State& state) { Run(state, Worst().second); }
BENCHMARK(BM_HintAtStart_WorstMap)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_HintAfterWastedMove_WorstMap)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
