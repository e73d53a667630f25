// What is made from the level sources on the scene side: level templates (scene objects and
// their prefab text), the authoring scan of them, and the level-data file.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/LevelSource.h"
#include "boardscene/KelTools.h"
#include "engine/object.h"

namespace board {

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

// Builds the sources afresh and compares with the files under `assetsDir`: a problem for a
// failed build and for each file out of date. Returns the number of failures (fits
// CheckLevels' BuiltFilesCheck).
int CheckBuiltFiles(const std::vector<LevelSource>& levels, const std::filesystem::path& assetsDir,
                    std::vector<std::string>& problems);

}  // namespace board
