#include "boardscene/KelTools.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <system_error>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/resources.h"

using engine::GameObject;
using engine::Log;
using engine::Vector2Int;
using engine::Vector3;

namespace {

constexpr const char* kBadDir = "错误的方向！";

constexpr Vector2Int kDirOffsets[6] = {{1, 0}, {1, -1}, {0, -1}, {-1, 0}, {-1, 1}, {0, 1}};
constexpr float kDirAngles[6] = {60, 120, 180, 240, 300, 0};

}  // namespace

// ---------------- grid ----------------

Vector2Int KelTools::DirToV2I(CharDir dir) {
  if (!IsValid(dir)) {
    Log::Error(kBadDir);
    return {0, 0};
  }
  return kDirOffsets[int(dir)];
}

engine::Quaternion KelTools::DirToQuat(CharDir dir) {
  if (!IsValid(dir)) {
    Log::Error(kBadDir);
    return engine::Quaternion::identity();
  }
  return engine::Quaternion::Euler(0, kDirAngles[int(dir)], 0);
}

float KelTools::DirAngle(CharDir dir) { return IsValid(dir) ? kDirAngles[int(dir)] : 0.0f; }

Vector3 KelTools::GetOffsetByV2(Vector2Int v2) {
  float x = float(v2.x), y = float(v2.y);
  return {kColumnPitch * x, 0.0f, kRowPitch * (0.5f * x + y)};
}

bool KelTools::IsValueInRange(float value, float t) {
  return t - kScanTolerance <= value && value <= t + kScanTolerance;
}

CharDir KelTools::DirFromYaw(float yawDeg) {
  if (!std::isfinite(yawDeg)) return CharDir::Upper;
  float y = engine::Mathf::Repeat360(yawDeg);
  int d = int(std::fmod(y + 330.0f, 360.0f) / 60.0f);
  return CharDir(d < 0 ? 0 : (d > 5 ? 5 : d));
}

Vector3 KelTools::Map_V2ToV3(Vector2Int v2, const TilePositionLookup& tilePos) {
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

// ---------------- level-data file: text ----------------

namespace board {
namespace {

using nlohmann::json;

bool ReadInt(const json& j, const char* key, int& out, std::string& problem) {
  auto it = j.find(key);
  if (it == j.end()) {
    problem = std::string(key) + ": missing";
    return false;
  }
  if (!it->is_number_integer()) {
    problem = std::string(key) + ": expected an integer, found " + it->type_name();
    return false;
  }
  bool inRange;
  int64_t v = 0;
  if (it->is_number_unsigned()) {
    auto u = it->get<uint64_t>();
    inRange = u <= uint64_t(std::numeric_limits<int32_t>::max());
    v = inRange ? int64_t(u) : 0;
  } else {
    v = it->get<int64_t>();
    inRange = v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
  }
  if (!inRange) {
    problem = std::string(key) + ": " + it->dump() + " is out of range";
    return false;
  }
  out = int(v);
  return true;
}

void ReadEntries(const json& root, const char* member, std::vector<MapDataEntry>& out,
                 std::vector<std::string>& problems) {
  auto it = root.find(member);
  if (it == root.end()) {
    problems.push_back(std::string(member) + ": missing; read as empty");
    return;
  }
  if (!it->is_array()) {
    problems.push_back(std::string(member) + ": expected an array, found " + it->type_name() + "; read as empty");
    return;
  }
  for (size_t i = 0; i < it->size(); ++i) {
    const json& e = (*it)[i];
    std::string where = std::string(member) + "[" + std::to_string(i) + "]";
    if (!e.is_object()) {
      problems.push_back(where + ": expected an object, found " + e.type_name() + "; skipped");
      continue;
    }
    MapDataEntry entry;
    std::string problem;
    if (!ReadInt(e, "levelIndex", entry.levelIndex, problem)) {
      problems.push_back(where + "." + problem + "; entry skipped");
      continue;
    }
    where += " (level " + std::to_string(entry.levelIndex) + ")";
    auto d = e.find("data");
    if (d == e.end() || !d->is_array()) {
      problems.push_back(where + ".data: " + (d == e.end() ? std::string("missing") : "expected an array, found " + std::string(d->type_name())) +
                         "; read as empty");
      out.push_back(std::move(entry));
      continue;
    }
    for (size_t k = 0; k < d->size(); ++k) {
      const json& p = (*d)[k];
      std::string pw = where + ".data[" + std::to_string(k) + "]";
      if (!p.is_object()) {
        problems.push_back(pw + ": expected an object, found " + p.type_name() + "; skipped");
        continue;
      }
      VectorStringPair pair;
      auto key = p.find("key");
      if (key == p.end() || !key->is_object()) {
        problems.push_back(pw + ".key: " + (key == p.end() ? std::string("missing") : "expected an object, found " + std::string(key->type_name())) +
                           "; skipped");
        continue;
      }
      if (!ReadInt(*key, "x", pair.key.x, problem) || !ReadInt(*key, "y", pair.key.y, problem)) {
        problems.push_back(pw + ".key." + problem + "; skipped");
        continue;
      }
      auto value = p.find("value");
      if (value == p.end() || !value->is_string()) {
        problems.push_back(pw + ".value: " + (value == p.end() ? std::string("missing") : "expected a string, found " + std::string(value->type_name())) +
                           "; skipped");
        continue;
      }
      pair.value = value->get<std::string>();
      entry.data.push_back(std::move(pair));
    }
    out.push_back(std::move(entry));
  }
}

nlohmann::ordered_json EntriesJson(const std::vector<MapDataEntry>& entries) {
  auto arr = nlohmann::ordered_json::array();
  for (auto& e : entries) {
    nlohmann::ordered_json je;
    je["levelIndex"] = e.levelIndex;
    auto data = nlohmann::ordered_json::array();
    for (auto& p : e.data) {
      nlohmann::ordered_json jp;
      jp["key"]["x"] = p.key.x;
      jp["key"]["y"] = p.key.y;
      jp["value"] = p.value;
      data.push_back(std::move(jp));
    }
    je["data"] = std::move(data);
    arr.push_back(std::move(je));
  }
  return arr;
}

}  // namespace

bool ParseCombinedData(std::string_view text, const std::string& source, CombinedDataWrapper& out,
                       std::vector<std::string>& problems) {
  out = {};
  json root;
  try {
    root = json::parse(text.begin(), text.end());
  } catch (const json::exception& e) {
    problems.push_back(source + ": malformed JSON: " + e.what());
    return false;
  }
  if (!root.is_object()) {
    problems.push_back(source + ": expected an object at the top, found " + std::string(root.type_name()));
    return false;
  }
  std::vector<std::string> inner;
  ReadEntries(root, "mapsData", out.mapsData, inner);
  ReadEntries(root, "charsData", out.charsData, inner);
  for (auto& p : inner) problems.push_back(source + ": " + p);
  return true;
}

std::string WriteCombinedData(const CombinedDataWrapper& data) {
  nlohmann::ordered_json root;
  root["mapsData"] = EntriesJson(data.mapsData);
  root["charsData"] = EntriesJson(data.charsData);
  // Names come from templates; a stray byte must not abort the authoring step.
  return root.dump(4, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

const MapDataEntry* FindEntry(const std::vector<MapDataEntry>& entries, int levelIndex) {
  for (auto& e : entries)
    if (e.levelIndex == levelIndex) return &e;
  return nullptr;
}

}  // namespace board

// ---------------- level-data file: reading ----------------

std::string KelTools::ResourceName(const std::string& loadPath) {
  return (std::filesystem::path(loadPath) / "combinedData").string();
}

std::optional<std::string> KelTools::LoadJsonFromResources(const std::string& fileName) {
  std::optional<std::string> text;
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
      for (auto& p : problems) ok ? Log::Warning(p) : Log::Error(p);
      if (ok) data = std::move(w);
    }
    it = parsed_.emplace(name, std::move(data)).first;
  }
  return it->second ? &*it->second : nullptr;
}

std::optional<CoordMap<std::string>> KelTools::LoadData(int levelIndex, bool loadCharData, const std::string& loadPath) {
  const CombinedDataWrapper* w = Parsed(loadPath);
  if (!w) return std::nullopt;
  const MapDataEntry* entry = board::FindEntry(loadCharData ? w->charsData : w->mapsData, levelIndex);
  if (!entry) return std::nullopt;
  CoordMap<std::string> map;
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
  std::string text = board::WriteCombinedData(MakeWrapper(mapsData, charsData));
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  // Written beside and renamed over, so a failed write never leaves half a file.
  std::filesystem::path tmp = file;
  tmp += ".tmp";
  bool ok = false;
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (out) {
      out << text;
      out.close();
      ok = bool(out);
    }
  }
  if (ok) {
    std::filesystem::rename(tmp, file, ec);
    ok = !ec;
  }
  if (!ok) {
    std::filesystem::remove(tmp, ec);
    Log::Error("Failed to save maps data to " + file.string());
    return false;
  }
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
  tiles[0] = nullptr;
  tileDic[{0, 0}] = base;
  LoadTile(tileDic, tiles, base, {0, 0});
  if (tileDic.size() < 2) return std::nullopt;
  return tileDic;
}

void KelTools::LoadTile(CoordMap<GameObject*>& tileDic, std::vector<GameObject*>& tileList, GameObject* initBaseTile,
                        Vector2Int initV2) {
  if (!initBaseTile) return;
  const Vector3 basePos = initBaseTile->transform().position();
  for (size_t i = 0; i < tileList.size(); ++i) {
    GameObject* tile = tileList[i];
    if (!tile) continue;
    Vector3 d = tile->transform().position() - basePos;
    if (d.magnitude() > kScanReach) continue;
    for (const Vector2Int off : kDirOffsets) {
      Vector3 expected = GetOffsetByV2(off);
      if (IsValueInRange(d.x, expected.x) && IsValueInRange(d.z, expected.z)) {
        Vector2Int at = initV2 + off;
        tileDic[at] = tile;
        tileList[i] = nullptr;
        LoadTile(tileDic, tileList, tile, at);
        break;
      }
    }
  }
}

CoordMap<GameObject*> KelTools::LoadChar(GameObject* charGO, const CoordMap<GameObject*>& tileDic) {
  CoordMap<GameObject*> result;
  if (!charGO) return result;
  auto& chars = charGO->transform().children();
  for (auto& [v2, tile] : tileDic) {
    if (!tile) continue;
    Vector3 tp = tile->transform().position();
    for (auto& ch : chars)
      if (Vector3::Distance(tp, ch->transform().position()) < kCharReach) result[v2] = ch.get();
  }
  return result;
}
