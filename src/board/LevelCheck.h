// The level tool's full check of the shipped maps: sources, generated files, the level-data
// file as the game reads it, the tutorial's needs, the budget rule, and every map solved within
// its budget. Also the figures a designer reads to judge a map.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "board/LevelSource.h"
#include "board/Solver.h"

namespace board {

// A new player's stock, which the check allows outside the lessons: one of each item.
inline constexpr int kStartRotates = 1;
inline constexpr int kStartClears = 1;
// Maps up to this one may be easy; later ones must not be won by walking everyone off.
inline constexpr int kFirstEasyMaps = 5;
// Random plays per map for the difficulty figure.
inline constexpr int kRandomPlays = 2000;

// Moves a map's budget gives beyond the fewest a win needs: 2 up to map 5, 1 up to map 20,
// none from map 21 on.
int BudgetSlack(int map);

struct CheckOptions {
  size_t stateLimit = 5'000'000;
  // Progress of long searches: (map, states so far, moves deep).
  std::function<void(const std::string&, size_t, int)> progress;
};

// What happens along a sequence of actions.
struct PlayFigures {
  int falls = 0, bumps = 0, stops = 0, rides = 0, turns = 0, wakes = 0, items = 0;
};
PlayFigures FiguresOf(const SimMap& map, SimState start, const SimRules& rules, const std::vector<Action>& actions);
std::string ToString(const PlayFigures& f);

// Share of plays that win when every move is picked at random among the legal ones that
// change the board (taps, and the items the start state holds), from a fixed seed.
// Stops once `stateLimit` states have been made (the share is then over the plays finished), so a
// huge board costs no more than the search's own limit.
double RandomPlayWins(const SimMap& map, const SimState& start, const SimRules& rules, int plays, uint64_t seed,
                      size_t stateLimit = SIZE_MAX);
// True when the board empties by plain walks off the edge alone, in some order, within the
// budget: no bump, stop or ride needed. (Taking a character away never blocks another's way
// off, so tapping whoever can walk off, as long as anyone can, decides it.)
bool WalkOffsWin(const SimMap& map, const SimState& start);

struct MapReport {
  int number = 0;
  std::string title;
  int tiles = 0, stops = 0;
  std::array<int, 5> colours{};  // characters by CharType
  int budget = 0;
  Solution bare;       // without items
  Solution items;      // with the items the check allows (CheckItems)
  int need = -1;       // the fewest moves a win needs (lessons: with their item); -1 unknown
  double randomWins = 0;
  bool walkOffs = false;
  std::vector<std::string> problems;

  bool ok() const { return problems.empty(); }
  // "map 07 "Red rides": 14 tiles (1 stop), 4 characters (...), budget 6 (5 + 1), ..."
  std::string Line() const;
};

// Solves one map and checks what the tutorial, the budget rule and the difficulty rule ask of
// it (the lessons, the pointed-at characters, budget = fewest moves + slack, no walk-off maps
// after the first few), and that every tile lies where the camera shows it.
MapReport CheckMap(const LevelSource& level, const CheckOptions& options = {});
// Colours and stop tiles come in one at a time: no map brings two new ones at once.
std::vector<std::string> IntroductionProblems(const std::vector<LevelSource>& levels);

// Checks the files built from the sources under `assetsDir` (CheckBuiltFiles in board/LevelBuild.h):
// adds a problem for each and returns the number of failures.
using BuiltFilesCheck = std::function<int(const std::vector<LevelSource>& levels,
                                          const std::filesystem::path& assetsDir, std::vector<std::string>& problems)>;

// Writes the problems found and one line per map to `out`; returns the number of failures.
// Without `builtFiles` the generated templates are not compared with a fresh build.
int CheckLevels(const std::filesystem::path& levelsDir, const std::filesystem::path& assetsDir,
                const CheckOptions& options, std::ostream& out, const BuiltFilesCheck& builtFiles = {});

}  // namespace board
