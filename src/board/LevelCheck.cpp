#include "board/LevelCheck.h"

#include <fstream>
#include <sstream>

#include "board/LevelSource.h"
#include "board/Solver.h"

namespace board {

namespace {

std::string Optimum(const Solution& s) {
  if (s.solved) return std::to_string(s.moves);
  return s.gaveUp ? "gave up" : "none";
}

}  // namespace

int CheckLevels(const std::filesystem::path& levelsDir, const std::filesystem::path& assetsDir,
                const CheckOptions& options, std::ostream& out) {
  int failures = 0;
  std::vector<std::string> problems;
  std::vector<LevelSource> levels;
  if (!LoadLevelSources(levelsDir, levels, problems)) ++failures;

  BuiltLevels built;
  if (!BuildLevels(levels, built, problems)) ++failures;
  for (auto& f : StaleFiles(built, assetsDir)) {
    problems.push_back(f + ": out of date; run `hexodus-levels build`");
    ++failures;
  }

  // The level-data file as the game will read it.
  std::filesystem::path dataFile = assetsDir / "Resources" / "MapData" / "combinedData.json";
  std::ifstream in(dataFile, std::ios::binary);
  if (!in) {
    problems.push_back(dataFile.string() + ": missing");
    ++failures;
  } else {
    std::stringstream ss;
    ss << in.rdbuf();
    CombinedDataWrapper data;
    size_t before = problems.size();
    if (ParseCombinedData(ss.str(), dataFile.string(), data, problems)) ValidateCombinedData(data, problems);
    failures += int(problems.size() - before);
  }
  for (auto& p : problems) out << p << "\n";

  for (auto& level : levels) {
    SimMap map = ToSimMap(level);
    std::string name = "map " + TemplateName(level.number);
    SolveOptions plain;
    plain.rules = RulesForMap(level.number);
    plain.stateLimit = options.stateLimit;
    if (options.progress)
      plain.progress = [&](size_t states, int moves) { options.progress(name, states, moves); };
    Solution bare = Solve(map, ToSimState(level, map), plain);
    SolveOptions items = plain;
    items.items = true;
    Solution withItems = Solve(map, ToSimState(level, map, kStartRotates, kStartClears), items);
    bool ok = withItems.solved;
    out << name << ": " << level.tiles.size() << " tiles, " << level.chars.size() << " characters, budget "
        << level.budget << ", optimal " << Optimum(bare) << ", with items " << Optimum(withItems);
    if (withItems.solved && withItems.itemUses)
      out << " (" << withItems.itemUses << (withItems.itemUses == 1 ? " item)" : " items)");
    out << ", states " << bare.states << "/" << withItems.states;
    out << (ok ? ": ok" : ": FAILED, not solvable within the budget") << "\n";
    if (!ok) ++failures;
  }
  return failures;
}

}  // namespace board
