// Level sources: the designers' text files under levels/ (one per map, NN.txt; format in
// levels/README.md), and the simulator's model of a map made from them. The level templates
// and the level-data file are built from them in board/LevelBuild.h.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board/BoardTypes.h"
#include "board/LevelData.h"
#include "board/Simulator.h"
#include "engine/math.h"

namespace board {

struct SourceTile {
  engine::Vector2Int v2;
  TileType type = TileType::NormalWhite;
  int line = 0;
};

struct SourceChar {
  CharType type = CharType::White;
  CharDir dir = CharDir::Upper;
  engine::Vector2Int v2;
  std::string name;  // unique in the map and holding its colour word
  int line = 0;
};

struct LevelSource {
  int number = 0;    // the map number, from the file name
  std::string file;  // for messages
  std::string title;
  int budget = 0;
  std::vector<SourceTile> tiles;
  std::vector<SourceChar> chars;
};

// Reads one source. Each problem is "file:line: field: problem". Characters without a name get
// "<colour>_<n>" (n counting that colour from 1).
bool ParseLevelSource(std::string_view text, const std::string& file, LevelSource& out,
                      std::vector<std::string>& problems);
// The map's invariants: a budget, a tile at (0, 0), one tile per coordinate, every tile joined
// to (0, 0) by neighbours (the authoring scan reaches no other), characters on tiles, one per
// tile, names unique and carrying their colour word.
bool ValidateLevelSource(const LevelSource& level, std::vector<std::string>& problems);
// Canonical text of a source (what ParseLevelSource reads back to the same map).
std::string FormatLevelSource(const LevelSource& level);

// Every NN.txt of a folder, in map order; maps must run from 1 without gaps.
bool LoadLevelSources(const std::filesystem::path& dir, std::vector<LevelSource>& out,
                      std::vector<std::string>& problems);

// The simulator's view of a map, with the budget and items given.
SimMap ToSimMap(const LevelSource& level);
SimState ToSimState(const LevelSource& level, const SimMap& map, int rotates = 0, int clears = 0);
// The rules a map is played under on its first pass: the item lessons of maps 2 and 5 limit
// the items to one tile, and the hammer lesson offers its item only once only blue is left.
SimRules RulesForMap(int number);

// ---- names ----

// Template name of a map: at least two digits.
std::string TemplateName(int number);
std::string TileName(engine::Vector2Int v2);

// The level-data file's invariants, one problem per bad entry, naming map, array and field.
bool ValidateCombinedData(const CombinedDataWrapper& data, std::vector<std::string>& problems);

}  // namespace board
