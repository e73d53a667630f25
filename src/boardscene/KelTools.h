// Hex grid helpers on the scene and the level-data file on resources (reader, authoring scan,
// writer). The grid itself is board/Hex.h; the file's records are board/LevelData.h.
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

#include "board/BoardTypes.h"
#include "board/CoordMap.h"
#include "board/Hex.h"
#include "board/LevelData.h"
#include "boardscene/BoardSingleton.h"
#include "engine/math.h"
#include "engine/object.h"

// A level number to the objects of one group of that level's template.
using LevelObjectMaps = std::map<int, CoordMap<engine::GameObject*>>;

class KelTools : public BoardSingleton<KelTools> {
 public:
  static constexpr float kColumnPitch = hex::kColumnPitch;
  // The six neighbouring offsets of a tile, in no particular order of direction.
  static constexpr const engine::Vector2Int (&kNeighbours)[6] = hex::kNeighbours;
  static constexpr float kRowPitch = hex::kRowPitch;
  static constexpr float kScanTolerance = 0.15f;
  static constexpr float kScanReach = 1.0f;
  static constexpr float kCharReach = 0.4f;

  std::unordered_map<std::string, engine::Transform*> transGroup;  // kept for the record, unused
  engine::Vector2 tileOffset{kColumnPitch, kRowPitch};

  // ---- grid ----
  static engine::Vector2Int DirToV2I(CharDir dir);
  static engine::Quaternion DirToQuat(CharDir dir);
  static engine::Vector3 GetOffsetByV2(engine::Vector2Int v2) { return hex::Offset(v2); }
  static bool IsValueInRange(float value, float t);
  static float DirAngle(CharDir dir) { return hex::DirAngle(dir); }
  // The direction whose 60-degree sector holds a yaw (degrees, any range).
  static CharDir DirFromYaw(float yawDeg) { return hex::DirFromYaw(yawDeg); }
  static CharDir Opposite(CharDir dir) { return hex::Opposite(dir); }
  static CharDir Clockwise(CharDir dir) { return hex::Clockwise(dir); }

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
