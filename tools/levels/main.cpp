// hexodus-levels: builds the level templates and the level-data file from the sources in
// levels/, checks every map (invariants, freshness of the generated files, solvable within its
// budget), and prints optimal solutions.
#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "board/KelTools.h"
#include "board/LevelCheck.h"
#include "board/LevelSource.h"
#include "board/Simulator.h"
#include "board/Solver.h"
#include "engine/log.h"

namespace fs = std::filesystem;
using namespace board;

namespace {

struct Paths {
  std::string levels = fs::path(HEXODUS_SOURCE_ASSETS).parent_path().append("levels").string();
  std::string assets = HEXODUS_SOURCE_ASSETS;
};

void PrintProblems(const std::vector<std::string>& problems) {
  for (auto& p : problems) std::cout << p << "\n";
}

bool LoadSources(const Paths& paths, std::vector<LevelSource>& levels) {
  std::vector<std::string> problems;
  bool ok = LoadLevelSources(paths.levels, levels, problems);
  PrintProblems(problems);
  return ok;
}

// Progress of long searches on stderr, so the report on stdout stays clean.
std::function<void(size_t, int)> Progress(const std::string& what) {
  return [what](size_t states, int moves) {
    std::fprintf(stderr, "\r%s: %zu states, %d moves deep...", what.c_str(), states, moves);
    std::fflush(stderr);
  };
}

void EndProgress(const Solution& s) {
  if (s.states >= (size_t(1) << 20)) std::fprintf(stderr, "\n");
}

int Build(const Paths& paths) {
  std::vector<LevelSource> levels;
  if (!LoadSources(paths, levels)) return 1;
  BuiltLevels built;
  std::vector<std::string> problems;
  if (!BuildLevels(levels, built, problems)) {
    PrintProblems(problems);
    return 1;
  }
  auto stale = StaleFiles(built, paths.assets);
  if (!WriteBuiltLevels(built, paths.assets, problems)) {
    PrintProblems(problems);
    return 1;
  }
  std::cout << "built " << levels.size() << " maps into " << paths.assets << " (" << stale.size() << " files changed)\n";
  return 0;
}

int Check(const Paths& paths, size_t stateLimit) {
  auto t0 = std::chrono::steady_clock::now();
  CheckOptions options;
  options.stateLimit = stateLimit;
  bool reported = false;
  options.progress = [&](const std::string& map, size_t states, int moves) {
    Progress(map)(states, moves);
    reported = true;
  };
  std::ostringstream report;
  int failures = CheckLevels(paths.levels, paths.assets, options, report);
  if (reported) std::fprintf(stderr, "\n");
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::cout << report.str() << (failures ? "FAILED: " + std::to_string(failures) + " problems" : std::string("all maps ok"))
            << " (" << secs << " s)\n";
  return failures ? 1 : 0;
}

int SolveMap(const Paths& paths, int number, bool useItems, size_t stateLimit) {
  std::vector<LevelSource> levels;
  LoadSources(paths, levels);
  const LevelSource* level = nullptr;
  for (auto& l : levels)
    if (l.number == number) level = &l;
  if (!level) {
    std::cout << "map " << number << ": no such map in " << paths.levels << "\n";
    return 1;
  }
  SimMap map = ToSimMap(*level);
  SimState state = useItems ? ToSimState(*level, map, kStartRotates, kStartClears) : ToSimState(*level, map);
  SolveOptions opt;
  opt.rules = RulesForMap(number);
  opt.items = useItems;
  opt.stateLimit = stateLimit;
  opt.progress = Progress("map " + TemplateName(number));
  Solution sol = Solve(map, state, opt);
  EndProgress(sol);
  std::cout << "map " << TemplateName(number) << (level->title.empty() ? "" : " \"" + level->title + "\"") << ": budget "
            << level->budget << ", ";
  if (!sol.solved) {
    std::cout << (sol.gaveUp ? "gave up" : "no solution within the budget") << ", " << sol.states << " states explored\n";
    return 1;
  }
  std::cout << sol.moves << " moves";
  if (sol.itemUses) std::cout << " and " << sol.itemUses << (sol.itemUses == 1 ? " item" : " items");
  std::cout << ", " << sol.states << " states explored\n" << Simulator::Legend() << "\n\nstart\n";
  Simulator sim(map, opt.rules);
  std::cout << sim.Render(state);
  int step = 0;
  for (Action a : sol.actions) {
    StepReport r;
    engine::Vector2Int at = map.Coord(a.tile);
    sim.Apply(state, a, &r);
    std::cout << "\n" << ++step << ". " << ActionName(a.kind) << " " << at.ToString();
    if (a.kind == ActionKind::Tap) {
      std::cout << ": " << ToString(r.walk) << " at " << r.end.ToString();
      if (r.mounted) std::cout << ", mounts";
    }
    std::cout << "\n" << sim.Render(state);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"hexodus-levels: build, check and solve the maps in levels/"};
  app.require_subcommand(1);
  Paths paths;
  size_t stateLimit = 5'000'000;
  app.add_option("--levels", paths.levels, "folder of the map sources (NN.txt)")->capture_default_str();
  app.add_option("--assets", paths.assets, "assets folder the generated files go to")->capture_default_str();
  app.add_option("--max-states", stateLimit, "give up a search beyond this many states")->capture_default_str();

  auto* build = app.add_subcommand("build", "sources -> level templates Prefab/Level/NN.json -> MapData/combinedData.json");
  auto* check = app.add_subcommand(
      "check", "check every map: invariants, generated files up to date, solvable within its budget");
  auto* solve = app.add_subcommand("solve", "print an optimal tap sequence for one map, with the board after each tap");
  int number = 0;
  bool items = false;
  solve->add_option("N", number, "map number")->required();
  solve->add_flag("--items", items, "allow a new player's items (one Rotate, one Clear)");
  CLI11_PARSE(app, argc, argv);

  // The tool's own report goes to stdout; the game layers' log lines only matter when they warn.
  engine::Log::ClearSinks();
  struct WarnSink : engine::LogSink {
    void Write(const engine::LogLine& l) override {
      if (l.level != engine::LogLevel::Info) std::cerr << engine::LogLevelName(l.level) << ": " << l.text << "\n";
    }
  };
  engine::Log::AddSink(std::make_shared<WarnSink>());

  if (*build) return Build(paths);
  if (*check) return Check(paths, stateLimit);
  return SolveMap(paths, number, items, stateLimit);
}
