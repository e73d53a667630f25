// Hex grid helpers and the level-data file (reader, authoring scan, writer).
//
// Grid: axial coordinates, x counts columns, y counts tiles up a column, each column half a
// tile higher than the one on its left. World: x to the right, z up the board, y height.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "boardscene/BoardSingleton.h"
#include "board/BoardTypes.h"
#include "board/CoordMap.h"
#include "engine/math.h"
#include "engine/object.h"

// ---- level-data file records (member names are the file's) ----

struct VectorStringPair {
  engine::Vector2Int key;
  std::string value;
};

struct MapDataEntry {
  int levelIndex = 0;
  std::vector<VectorStringPair> data;
};

struct CombinedDataWrapper {
  std::vector<MapDataEntry> mapsData;
  std::vector<MapDataEntry> charsData;
};

namespace board {

// Reads the level-data text. A document that is not JSON, or not an object, is refused (false;
// one problem naming the parse error and its position). Bad parts inside an acceptable
// document are skipped, each with one problem line naming where and what; a repeated
// coordinate inside one "data" array keeps the later pair.
bool ParseCombinedData(std::string_view text, const std::string& source, CombinedDataWrapper& out,
                       std::vector<std::string>& problems);
// The document, indented, members in file order.
std::string WriteCombinedData(const CombinedDataWrapper& data);

// The first entry for a level in one array, or null.
const MapDataEntry* FindEntry(const std::vector<MapDataEntry>& entries, int levelIndex);

}  // namespace board

// A level number to the objects of one group of that level's template.
using LevelObjectMaps = std::map<int, CoordMap<engine::GameObject*>>;

class KelTools : public BoardSingleton<KelTools> {
 public:
  static constexpr float kColumnPitch = 0.758f;
  // The six neighbouring offsets of a tile, in no particular order of direction.
  static constexpr engine::Vector2Int kNeighbours[6] = {{1, 0}, {1, -1}, {0, -1}, {-1, 0}, {-1, 1}, {0, 1}};
  static constexpr float kRowPitch = 0.88f;
  static constexpr float kScanTolerance = 0.15f;
  static constexpr float kScanReach = 1.0f;
  static constexpr float kCharReach = 0.4f;

  std::unordered_map<std::string, engine::Transform*> transGroup;  // kept for the record, unused
  engine::Vector2 tileOffset{kColumnPitch, kRowPitch};

  // ---- grid ----
  static engine::Vector2Int DirToV2I(CharDir dir);
  static engine::Quaternion DirToQuat(CharDir dir);
  static engine::Vector3 GetOffsetByV2(engine::Vector2Int v2);
  static bool IsValueInRange(float value, float t);
  static float DirAngle(CharDir dir);
  // The direction whose 60-degree sector holds a yaw (degrees, any range).
  static CharDir DirFromYaw(float yawDeg);
  static CharDir Opposite(CharDir dir) { return CharDir((int(dir) + 3) % 6); }
  static CharDir Clockwise(CharDir dir) { return CharDir((int(dir) + 1) % 6); }

  // World position of a coordinate for a level view: the tile's own position when `tilePos`
  // knows the coordinate, else tile (0, 0)'s position plus the grid offset (so points beyond
  // the edge are extrapolated from the base tile).
  using TilePositionLookup = std::function<std::optional<engine::Vector3>(engine::Vector2Int)>;
  static engine::Vector3 Map_V2ToV3(engine::Vector2Int v2, const TilePositionLookup& tilePos);

  // ---- level-data file ----
  std::optional<CoordMap<std::string>> LoadData(int levelIndex, bool loadCharData = false,
                                                const std::string& loadPath = "MapData");
  bool CheckLevelIndexExists(int levelIndex, bool loadCharData = false, const std::string& loadPath = "MapData");
  std::optional<std::string> LoadJsonFromResources(const std::string& fileName);
  // Authoring writer: <projectDataFolder>/Resources/<loadPath>/combinedData.json. False (logged)
  // when the file cannot be written.
  bool SaveMapsData(const LevelObjectMaps& mapsData, const LevelObjectMaps& charsData,
                    const std::string& loadPath = "MapData");
  // The record SaveMapsData writes (object names by coordinate, levels in map order).
  static CombinedDataWrapper MakeWrapper(const LevelObjectMaps& mapsData, const LevelObjectMaps& charsData);

  // ---- authoring scan of one level template ----
  std::optional<CoordMap<engine::GameObject*>> LoadMap(engine::GameObject* mapTile);
  void LoadTile(CoordMap<engine::GameObject*>& tileDic, std::vector<engine::GameObject*>& tileList,
                engine::GameObject* initBaseTile, engine::Vector2Int initV2);
  CoordMap<engine::GameObject*> LoadChar(engine::GameObject* charGO, const CoordMap<engine::GameObject*>& tileDic);

  // The folder SaveMapsData writes under (the tool points it at the assets folder).
  std::filesystem::path projectDataFolder = "assets";
  // Where text comes from; unset means the engine's resources. Tests and tools may replace it.
  std::function<std::optional<std::string>(const std::string& fileName)> textSource;

  // The level-data file is read and parsed once per resource name and kept: it does not change
  // while the game runs. Authoring drops the copy after writing.
  void ClearCache() { parsed_.clear(); }
  // The parsed file, or null when it is missing or unreadable (logged once).
  const CombinedDataWrapper* Parsed(const std::string& loadPath = "MapData");
  static std::string ResourceName(const std::string& loadPath);

 private:
  std::map<std::string, std::optional<CombinedDataWrapper>> parsed_;
};
