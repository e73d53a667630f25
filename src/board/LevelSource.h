// Level sources: the designers' text files under levels/ (one per map, NN.txt; format in
// levels/README.md), and what is made from them: level templates, the level-data file, and the
// simulator's model of a map.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board/BoardTypes.h"
#include "boardscene/KelTools.h"
#include "board/Simulator.h"
#include "engine/math.h"
#include "engine/object.h"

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

// ---- building ----

// Template name of a map: at least two digits.
std::string TemplateName(int number);
std::string TileName(engine::Vector2Int v2);

// The level template of a map: root with the budget, "MapTile" with one child per tile on the
// grid (tile (0, 0) first), "Char" with one child per character named with its colour word and
// turned to its facing.
std::shared_ptr<engine::GameObject> BuildTemplate(const LevelSource& level);
// Art prefab of a template object (its resource path), or "" to write the object plain.
using ArtLookup = std::function<std::string(const engine::GameObject&)>;
// The art the game has under `assetsDir`: "Prefab/Char/Char_<Colour>" for characters and
// "Prefab/Tile/Tile_<Kind>" for tiles, where those files exist.
ArtLookup ArtIn(const std::filesystem::path& assetsDir);
// A template as prefab JSON text. Objects with art are written as nested references to it,
// keeping their names, poses and authoring components.
std::string TemplateJson(const engine::GameObject& root, const ArtLookup& art = {});

struct BuiltLevels {
  std::vector<std::shared_ptr<engine::GameObject>> templates;
  LevelObjectMaps mapsData, charsData;  // the authoring scan of the templates
  // Files relative to the assets folder, with their text.
  std::vector<std::pair<std::string, std::string>> files;
};

// Sources -> templates -> authoring scan -> level-data file. Problems when the scan does not
// give back what the source says (so a map the game would misread never ships). With an
// assets folder, templates refer to the art prefabs found there (ArtIn) and are loaded back
// with them for the scan, as the game loads them.
bool BuildLevels(const std::vector<LevelSource>& levels, BuiltLevels& out, std::vector<std::string>& problems,
                 const std::filesystem::path& assetsDir = {});
// Writes the templates and (through KelTools::SaveMapsData) the level-data file under
// `assetsDir`, and removes level templates of maps that no longer exist.
bool WriteBuiltLevels(const BuiltLevels& built, const std::filesystem::path& assetsDir,
                      std::vector<std::string>& problems);
// Files under `assetsDir` that differ from a fresh build (or are missing, or left over).
std::vector<std::string> StaleFiles(const BuiltLevels& built, const std::filesystem::path& assetsDir);

// The level-data file's invariants, one problem per bad entry, naming map, array and field.
bool ValidateCombinedData(const CombinedDataWrapper& data, std::vector<std::string>& problems);

}  // namespace board
