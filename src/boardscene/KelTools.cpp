/*
 * Places hex coordinates and directions in the scene, reads and writes the level-data JSON, and
 * works out a level's coordinates from where its objects stand. Lookups by level number share one
 * parsed copy of the file, which a successful save discards. The scan runs in order: LoadMap hands
 * its base tile to LoadTile, which walks from neighbour to neighbour, and LoadChar then needs the
 * finished tile map to match characters to coordinates.
 */
#include "boardscene/KelTools.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <unordered_map>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/resources.h"

using engine::GameObject;
using engine::Log;
using engine::Vector2Int;
using engine::Vector3;

namespace {

constexpr const char* kBadDir = "错误的方向！";

}  // namespace

// ---------------- grid ----------------

Vector2Int KelTools::DirToV2I(CharDir dir) {
  // A bad direction gives a zero step, so a caller that adds the result stays on the same tile.
  if (!IsValid(dir)) {
    Log::Error(kBadDir);
    return {0, 0};
  }
  return hex::Step(dir);
}

engine::Quaternion KelTools::DirToQuat(CharDir dir) {
  if (!IsValid(dir)) {
    Log::Error(kBadDir);
    return engine::Quaternion::identity();
  }
  return engine::Quaternion::Euler(0, hex::DirAngle(dir), 0);
}

// Both ends count as inside: with the tolerance of 0.15, a target of 0.5 accepts about 0.35 to
// 0.65.
bool KelTools::IsValueInRange(float value, float t) {
  return t - kScanTolerance <= value && value <= t + kScanTolerance;
}

Vector3 KelTools::Map_V2ToV3(Vector2Int v2, const TilePositionLookup& tilePos) {
  // Calling an empty std::function throws, so the lookup is tested here and again for the base
  // tile.
  if (tilePos) {
    if (auto p = tilePos(v2)) return *p;
  }
  std::optional<Vector3> base = tilePos ? tilePos({0, 0}) : std::nullopt;
  if (!base) {
    Log::Error("Map_V2ToV3: the level has no tile at (0, 0); placing from the origin");
    base = Vector3::zero();
  }
  return *base + GetOffsetByV2(v2);
}

// ---------------- level-data file: reading ----------------

std::string KelTools::ResourceName(const std::string& loadPath) {
  return (std::filesystem::path(loadPath) / "combinedData").string();
}

std::optional<std::string> KelTools::LoadJsonFromResources(const std::string& fileName) {
  std::optional<std::string> text;
  // A text source that is set replaces the engine's resources entirely: when it returns nothing,
  // the engine is not tried as a fallback.
  if (textSource) {
    text = textSource(fileName);
  } else if (auto* e = engine::Engine::CurrentOrNull()) {
    if (auto asset = e->Get<engine::Resources>().LoadText(fileName)) text = asset->text;
  }
  if (!text) Log::Error("Failed to load JSON file from Resources.");
  return text;
}

const CombinedDataWrapper* KelTools::Parsed(const std::string& loadPath) {
  std::string name = ResourceName(loadPath);
  auto it = parsed_.find(name);
  if (it == parsed_.end()) {
    std::optional<CombinedDataWrapper> data;
    if (auto text = LoadJsonFromResources(name)) {
      CombinedDataWrapper w;
      std::vector<std::string> problems;
      bool ok = board::ParseCombinedData(*text, name, w, problems);
      // The parser can report problems and still succeed; those become warnings, and the data is
      // kept. When it fails they are errors, and the partly filled record is dropped.
      for (auto& p : problems) ok ? Log::Warning(p) : Log::Error(p);
      if (ok) data = std::move(w);
    }
    // A failed read is stored too, as an empty optional, so later calls return null without
    // reading or logging again until ClearCache.
    it = parsed_.emplace(name, std::move(data)).first;
  }
  // The pointer leads into the cache. Adding other names leaves it valid, since std::map nodes do
  // not move, but ClearCache and a successful SaveMapsData end its life.
  return it->second ? &*it->second : nullptr;
}

std::optional<CoordMap<std::string>> KelTools::LoadData(int levelIndex, bool loadCharData, const std::string& loadPath) {
  const CombinedDataWrapper* w = Parsed(loadPath);
  if (!w) return std::nullopt;
  const MapDataEntry* entry = board::FindEntry(loadCharData ? w->charsData : w->mapsData, levelIndex);
  if (!entry) return std::nullopt;
  CoordMap<std::string> map;
  // When a coordinate is listed twice, the later name replaces the earlier one.
  for (auto& p : entry->data) map[p.key] = p.value;
  Log::Info(std::string(loadCharData ? "Characters" : "Maps") + " data loaded from " + ResourceName(loadPath));
  return map;
}

bool KelTools::CheckLevelIndexExists(int levelIndex, bool loadCharData, const std::string& loadPath) {
  const CombinedDataWrapper* w = Parsed(loadPath);
  return w && board::FindEntry(loadCharData ? w->charsData : w->mapsData, levelIndex) != nullptr;
}

// ---------------- level-data file: writing ----------------

CombinedDataWrapper KelTools::MakeWrapper(const LevelObjectMaps& mapsData, const LevelObjectMaps& charsData) {
  auto convert = [](const LevelObjectMaps& in, std::vector<MapDataEntry>& out) {
    for (auto& [level, objects] : in) {
      MapDataEntry e;
      e.levelIndex = level;
      for (auto& [v2, go] : objects) {
        // Null objects are left out, but the level keeps its entry even if its data ends up empty.
        if (!go) continue;
        e.data.push_back({v2, go->name()});
      }
      out.push_back(std::move(e));
    }
  };
  CombinedDataWrapper w;
  convert(mapsData, w.mapsData);
  convert(charsData, w.charsData);
  return w;
}

bool KelTools::SaveMapsData(const LevelObjectMaps& mapsData, const LevelObjectMaps& charsData,
                            const std::string& loadPath) {
  // Built from path parts, so the file lands where the resource reader looks on this platform.
  std::filesystem::path file = projectDataFolder / "Resources" / std::filesystem::path(loadPath) / "combinedData.json";
  if (!board::WriteWholeFile(file, board::WriteCombinedData(MakeWrapper(mapsData, charsData)))) {
    Log::Error("Failed to save maps data to " + file.string());
    return false;
  }
  // Dropped only after a successful write, so the next read sees the new file. It clears every
  // resource name, not just the one saved.
  ClearCache();
  Log::Info("Maps and Characters data saved to " + file.string());
  return true;
}

// ---------------- authoring scan ----------------

std::optional<CoordMap<GameObject*>> KelTools::LoadMap(GameObject* mapTile) {
  if (!mapTile) return std::nullopt;
  std::vector<GameObject*> tiles;
  for (auto& child : mapTile->transform().children()) tiles.push_back(child.get());
  if (tiles.empty()) return std::nullopt;
  CoordMap<GameObject*> tileDic;
  GameObject* base = tiles[0];
  // A null slot means the tile is taken. Without this, a neighbour would find the base tile again
  // and scan from it a second time.
  tiles[0] = nullptr;
  tileDic[{0, 0}] = base;
  LoadTile(tileDic, tiles, base, {0, 0});
  if (tileDic.size() < 2) return std::nullopt;
  return tileDic;
}

// The caller must already have recorded the starting tile and emptied its slot. Tiles with no
// chain of neighbours back to it are not added.
void KelTools::LoadTile(CoordMap<GameObject*>& tileDic, std::vector<GameObject*>& tileList, GameObject* initBaseTile,
                        Vector2Int initV2) {
  if (!initBaseTile) return;
  // Depth first, as a recursion from each tile found would go (the order tiles are found in is
  // the order of the map), but on a stack of our own: a board of thousands of tiles in a row
  // would overflow the thread's.
  struct Frame {
    GameObject* tile;
    Vector3 pos;
    Vector2Int v2;
    size_t next;  // the first entry of the list not looked at yet from this tile
  };
  std::vector<Frame> stack{{initBaseTile, initBaseTile->transform().position(), initV2, 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    bool found = false;
    for (size_t i = f.next; i < tileList.size() && !found; ++i) {
      GameObject* tile = tileList[i];
      if (!tile) continue;
      Vector3 d = tile->transform().position() - f.pos;
      // This distance includes height, while the comparison below looks at x and z only, so a tile
      // far above or below is not linked.
      if (d.magnitude() > kScanReach) continue;
      for (const Vector2Int off : hex::kNeighbours) {
        Vector3 expected = GetOffsetByV2(off);
        if (IsValueInRange(d.x, expected.x) && IsValueInRange(d.z, expected.z)) {
          Vector2Int at = f.v2 + off;
          tileDic[at] = tile;
          tileList[i] = nullptr;
          // Saved before the push, which may move the frames and leave `f` dangling. Resuming past
          // i is enough: earlier entries were either taken or not neighbours of this tile, and
          // slots are never refilled.
          f.next = i + 1;
          found = true;
          stack.push_back({tile, tile->transform().position(), at, 0});  // `f` is not used after this
          break;
        }
      }
    }
    // No neighbour is left for this tile, so the walk goes back to the one it was found from and
    // continues at that frame's `next`.
    if (!found) stack.pop_back();
  }
}

CoordMap<GameObject*> KelTools::LoadChar(GameObject* charGO, const CoordMap<GameObject*>& tileDic) {
  CoordMap<GameObject*> result;
  if (!charGO) return result;
  auto& chars = charGO->transform().children();
  for (auto& [v2, tile] : tileDic) {
    if (!tile) continue;
    Vector3 tp = tile->transform().position();
    // There is no early exit: if two characters stand within 0.4 of a tile, the later child wins.
    // A distance of exactly 0.4 does not count.
    for (auto& ch : chars)
      if (Vector3::Distance(tp, ch->transform().position()) < kCharReach) result[v2] = ch.get();
  }
  return result;
}
