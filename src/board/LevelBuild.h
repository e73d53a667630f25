// What is made from the level sources: each map's level template (the prefab text the game
// loads into scene objects) and the level-data file (Resources/MapData/combinedData.json).
// Both are written from the sources alone, so the level tool needs no scene objects; this is
// the one writer of the template format. The game reads a template with its prefab loader and
// the authoring scan (boardscene/KelTools), and the tests hold that scan against these files
// for every shipped map.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "board/BoardTypes.h"
#include "board/LevelData.h"
#include "board/LevelSource.h"

namespace board {

// The art prefab of a tile kind ("Prefab/Tile/Tile_StopRed") and of a colour
// ("Prefab/Char/Char_White"), as resource paths.
std::string TileArt(TileType type);
std::string CharArt(CharType type);
// Whether the game has the art prefab at a resource path.
using ArtLookup = std::function<bool(const std::string& resourcePath)>;
// The art under `assetsDir` (each file looked up once); none for an empty folder.
ArtLookup ArtIn(const std::filesystem::path& assetsDir);

// The level template of a map as prefab text: the root, named after the map, with the budget
// and placed so that the middle of the board is at the world origin (the camera looks there);
// "MapTile" with one child per tile (tile (0, 0) first, then in source order); "Char" with
// one child per character, named as in the source and turned to its facing. Tiles and
// characters refer to their art where `art` has it, and carry their authoring components.
std::string TemplateJson(const LevelSource& level, const ArtLookup& art = {});

// What the authoring scan reads from that template, as the level-data file records it: the
// tiles found walking from the first tile (taken as (0, 0)) to neighbours, in the order the
// scan finds them, and the characters standing on them, in the same order. False (and no
// records) when it finds fewer than two tiles, as the scan does.
bool ScanRecords(const LevelSource& level, MapDataEntry& tiles, MapDataEntry& chars);

struct BuiltLevels {
  // Files relative to the assets folder, with their text: the templates in map order, then the
  // level-data file.
  std::vector<std::pair<std::string, std::string>> files;
};

// Sources -> templates and level-data file. Problems when the scan would not give back what
// the source says (so a map the game would misread never ships). With an assets folder,
// templates refer to the art prefabs found there (ArtIn).
bool BuildLevels(const std::vector<LevelSource>& levels, BuiltLevels& out, std::vector<std::string>& problems,
                 const std::filesystem::path& assetsDir = {});
// Writes the files under `assetsDir` (each whole or not at all; unchanged files are left alone)
// and removes level templates of maps that no longer exist.
bool WriteBuiltLevels(const BuiltLevels& built, const std::filesystem::path& assetsDir,
                      std::vector<std::string>& problems);
// Files under `assetsDir` that differ from a fresh build (or are missing, or left over).
std::vector<std::string> StaleFiles(const BuiltLevels& built, const std::filesystem::path& assetsDir);

// Builds the sources afresh and compares with the files under `assetsDir`: a problem for a
// failed build and for each file out of date. Returns the number of failures (fits
// CheckLevels' BuiltFilesCheck).
int CheckBuiltFiles(const std::vector<LevelSource>& levels, const std::filesystem::path& assetsDir,
                    std::vector<std::string>& problems);

// Where the built files go, relative to the assets folder.
inline constexpr const char* kTemplateFolder = "Resources/Prefab/Level";
inline constexpr const char* kLevelDataFile = "Resources/MapData/combinedData.json";

}  // namespace board
