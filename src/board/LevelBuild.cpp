#include "board/LevelBuild.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "board/CoordMap.h"
#include "board/Hex.h"

namespace fs = std::filesystem;
using engine::Vector2Int;
using engine::Vector3;
using Json = nlohmann::ordered_json;

namespace board {

namespace {

double Round(double v, double scale) {
  double r = std::round(v * scale) / scale;
  return r == 0.0 ? 0.0 : r;  // no "-0.0" in files
}

Json Vec3Json(Vector3 v, double scale) { return Json::array({Round(v.x, scale), Round(v.y, scale), Round(v.z, scale)}); }

// A yaw as the scene stores it (a rotation) and gives it back as Euler angles: rounded, each in
// [0, 360). The game's prefab loader reads the same angles from the file.
Json AnglesJson(float yawDeg) {
  Vector3 e = engine::Quaternion::Euler(0, yawDeg, 0).normalized().eulerAngles();
  auto one = [](float a) {
    double r = Round(a, 1e3);
    return r >= 360.0 ? r - 360.0 : r;
  };
  return Json::array({one(e.x), one(e.y), one(e.z)});
}

// One object of a template; members in the order the prefab format lists them, and only what
// differs from an object's defaults.
Json ObjectJson(const std::string& art, const std::string& name, Vector3 position, float yawDeg, Json component,
                Json children) {
  Json j;
  if (!art.empty()) j["prefab"] = art;
  j["name"] = name;
  if (position != Vector3::zero()) j["position"] = Vec3Json(position, 1e4);
  if (auto angles = AnglesJson(yawDeg); angles != Json::array({0.0, 0.0, 0.0})) j["rotation"] = std::move(angles);
  if (!component.is_null()) j["components"] = Json::array({std::move(component)});
  if (!children.empty()) j["children"] = std::move(children);
  return j;
}

// The template's tiles in the order of its "MapTile" children: tile (0, 0) first (the scan
// takes the first as (0, 0)), then the source's order, each coordinate once.
std::vector<const SourceTile*> TileOrder(const LevelSource& level) {
  std::vector<const SourceTile*> order;
  for (auto& t : level.tiles)
    if (t.v2 == Vector2Int{0, 0}) order.push_back(&t);
  for (auto& t : level.tiles)
    if (t.v2 != Vector2Int{0, 0}) order.push_back(&t);
  std::unordered_set<Vector2Int> placed;
  std::erase_if(order, [&](const SourceTile* t) { return !placed.insert(t->v2).second; });
  return order;
}

bool IsTemplateFileName(const std::string& name) {
  if (name.size() < 7 || name.substr(name.size() - 5) != ".json") return false;
  std::string stem = name.substr(0, name.size() - 5);
  return std::all_of(stem.begin(), stem.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// The files are JSON, which holds UTF-8 text only; other bytes would come back changed.
bool IsUtf8(const std::string& text) {
  try {
    (void)Json(text).dump();
    return true;
  } catch (const Json::type_error&) {
    return false;
  }
}

std::string TemplatePath(int number) { return std::string(kTemplateFolder) + "/" + TemplateName(number) + ".json"; }

}  // namespace

std::string TileArt(TileType type) { return "Prefab/Tile/Tile_" + ToString(type); }
std::string CharArt(CharType type) { return "Prefab/Char/Char_" + ToString(type); }

ArtLookup ArtIn(const fs::path& assetsDir) {
  if (assetsDir.empty()) return {};
  auto exists = std::make_shared<std::map<std::string, bool>>();
  return [assetsDir, exists](const std::string& path) {
    auto [it, fresh] = exists->emplace(path, false);
    if (fresh) {
      std::error_code ec;
      it->second = fs::is_regular_file(assetsDir / "Resources" / (path + ".json"), ec);
    }
    return it->second;
  };
}

std::string TemplateJson(const LevelSource& level, const ArtLookup& art) {
  auto artOr = [&](const std::string& path) { return art && art(path) ? path : std::string(); };

  Json tiles = Json::array();
  for (auto* t : TileOrder(level)) {
    Json proxy;
    proxy["type"] = "TileDataProxy";
    proxy["tileType"] = ToString(t->type);
    proxy["tileV2"] = {t->v2.x, t->v2.y};
    tiles.push_back(ObjectJson(artOr(TileArt(t->type)), TileName(t->v2), hex::Offset(t->v2), 0, std::move(proxy), {}));
  }
  Json chars = Json::array();
  for (auto& c : level.chars) {
    Json proxy;
    proxy["type"] = "CharDataProxy";
    proxy["isAutoGetData"] = true;
    proxy["charType"] = ToString(c.type);
    proxy["charDir"] = ToString(c.dir);
    proxy["tileV2"] = {c.v2.x, c.v2.y};
    chars.push_back(ObjectJson(artOr(CharArt(c.type)), c.name, hex::Offset(c.v2), hex::DirAngle(c.dir), std::move(proxy), {}));
  }

  // The camera looks at the world origin and the rig turns about it on replays, so the level
  // sits with the middle of its board there.
  float x0 = 0, x1 = 0, z0 = 0, z1 = 0;
  bool first = true;
  for (auto& t : level.tiles) {
    Vector3 p = hex::Offset(t.v2);
    x0 = first ? p.x : std::min(x0, p.x), x1 = first ? p.x : std::max(x1, p.x);
    z0 = first ? p.z : std::min(z0, p.z), z1 = first ? p.z : std::max(z1, p.z);
    first = false;
  }
  auto snap = [](float v) { return std::round(v * 1e4f) / 1e4f; };
  const Vector3 centre{snap(-0.5f * (x0 + x1)), 0, snap(-0.5f * (z0 + z1))};

  Json budget;
  budget["type"] = "LevelDataProxy";
  budget["MaxClickCount"] = level.budget;
  budget["leftClickCount"] = level.budget;
  Json groups = Json::array({ObjectJson("", "MapTile", {}, 0, nullptr, std::move(tiles)),
                             ObjectJson("", "Char", {}, 0, nullptr, std::move(chars))});
  Json doc;
  doc["prefab"] = ObjectJson("", TemplateName(level.number), centre, 0, std::move(budget), std::move(groups));
  // Names come from the sources; a stray byte must not abort the build.
  return doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

bool ScanRecords(const LevelSource& level, MapDataEntry& tiles, MapDataEntry& chars) {
  tiles = {level.number, {}};
  chars = {level.number, {}};
  // The scan walks the template's children by their positions; on the grid, a child lies where
  // the scan looks for a neighbour exactly when its coordinate is a neighbour's. Depth first:
  // from the newest tile found, the first child not yet found that neighbours it.
  std::vector<const SourceTile*> list = TileOrder(level);
  if (list.empty()) return false;
  const Vector2Int base = list[0]->v2;
  CoordMap<const SourceTile*> found;  // by the coordinate the scan gives (relative to the first)
  found[{0, 0}] = list[0];
  list[0] = nullptr;
  struct Frame {
    Vector2Int v2;  // the grid coordinate of the tile
    size_t next;
  };
  std::vector<Frame> stack{{base, 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    bool step = false;
    for (size_t i = f.next; i < list.size() && !step; ++i) {
      if (!list[i]) continue;
      Vector2Int d = list[i]->v2 - f.v2;
      if (std::none_of(std::begin(hex::kNeighbours), std::end(hex::kNeighbours), [&](Vector2Int n) { return n == d; }))
        continue;
      found[list[i]->v2 - base] = list[i];
      f.next = i + 1;
      step = true;
      Vector2Int at = list[i]->v2;
      list[i] = nullptr;
      stack.push_back({at, 0});  // `f` is not used after this
    }
    if (!step) stack.pop_back();
  }
  if (found.size() < 2) return false;
  // A character stands on the tile at its coordinate; of two on one tile the later is kept.
  CoordMap<const SourceChar*> on;
  for (auto& [v2, tile] : found)
    for (auto& c : level.chars)
      if (c.v2 == tile->v2) on[v2] = &c;
  for (auto& [v2, tile] : found) tiles.data.push_back({v2, TileName(tile->v2)});
  for (auto& [v2, c] : on) chars.data.push_back({v2, c->name});
  return true;
}

// ---------------- build ----------------

bool BuildLevels(const std::vector<LevelSource>& levels, BuiltLevels& out, std::vector<std::string>& problems,
                 const fs::path& assetsDir) {
  size_t before = problems.size();
  out = {};
  const ArtLookup art = ArtIn(assetsDir);
  // The level-data file lists each map once, in map order.
  std::map<int, std::pair<MapDataEntry, MapDataEntry>> records;
  for (auto& level : levels) {
    const std::string where = "map " + TemplateName(level.number);
    out.files.emplace_back(TemplatePath(level.number), TemplateJson(level, art));
    MapDataEntry tiles, chars;
    if (!ScanRecords(level, tiles, chars)) {
      problems.push_back(where + ": the authoring scan finds fewer than two tiles");
      continue;
    }
    // What the scan reads must be what the source says.
    auto compare = [&](const char* group, const MapDataEntry& got, const std::unordered_map<Vector2Int, std::string>& want) {
      std::unordered_map<Vector2Int, std::string> gotAt;
      for (auto& p : got.data) gotAt[p.key] = p.value;
      for (auto& [v2, name] : want)
        if (auto it = gotAt.find(v2); it == gotAt.end() || it->second != name)
          problems.push_back(where + ": " + group + ": the scan does not find " + name + " at " + v2.ToString());
      for (auto& p : got.data)
        if (!want.count(p.key))
          problems.push_back(where + ": " + group + ": the scan finds " + p.value + " at " + p.key.ToString() +
                             " that the source does not have");
    };
    std::unordered_map<Vector2Int, std::string> wantTiles, wantChars;
    for (auto& t : level.tiles) wantTiles[t.v2] = TileName(t.v2);
    for (auto& c : level.chars) wantChars[c.v2] = c.name;
    compare("tiles", tiles, wantTiles);
    compare("characters", chars, wantChars);
    for (auto& c : level.chars)
      if (!IsUtf8(c.name))
        problems.push_back(where + ": characters: the name at " + c.v2.ToString() +
                           " is not UTF-8 text, which the template and the level-data file cannot hold");
    records[level.number] = {std::move(tiles), std::move(chars)};
  }
  CombinedDataWrapper data;
  for (auto& [number, r] : records) {
    data.mapsData.push_back(std::move(r.first));
    data.charsData.push_back(std::move(r.second));
  }
  out.files.emplace_back(kLevelDataFile, WriteCombinedData(data));
  return problems.size() == before;
}

bool WriteBuiltLevels(const BuiltLevels& built, const fs::path& assetsDir, std::vector<std::string>& problems) {
  size_t before = problems.size();
  std::set<std::string> wanted;
  for (auto& [rel, text] : built.files) {
    if (rel != kLevelDataFile) wanted.insert(fs::path(rel).filename().string());
    fs::path p = assetsDir / rel;
    std::string old;
    if (ReadWholeFile(p, old) && old == text) continue;
    if (!WriteWholeFile(p, text)) problems.push_back(p.string() + ": cannot be written");
  }
  std::error_code ec;
  for (fs::directory_iterator it(assetsDir / kTemplateFolder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    std::error_code removeEc;
    if (IsTemplateFileName(name) && !wanted.count(name)) fs::remove(it->path(), removeEc);
  }
  return problems.size() == before;
}

std::vector<std::string> StaleFiles(const BuiltLevels& built, const fs::path& assetsDir) {
  std::vector<std::string> stale;
  std::set<std::string> wanted;
  for (auto& [rel, text] : built.files) {
    wanted.insert(fs::path(rel).filename().string());
    std::string onDisk;
    if (!ReadWholeFile(assetsDir / rel, onDisk)) stale.push_back(rel + " (missing)");
    else if (onDisk != text) stale.push_back(rel);
  }
  std::error_code ec;
  for (fs::directory_iterator it(assetsDir / kTemplateFolder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (IsTemplateFileName(name) && !wanted.count(name)) stale.push_back(std::string(kTemplateFolder) + "/" + name + " (left over)");
  }
  return stale;
}

int CheckBuiltFiles(const std::vector<LevelSource>& levels, const fs::path& assetsDir, std::vector<std::string>& problems) {
  int failures = 0;
  BuiltLevels built;
  if (!BuildLevels(levels, built, problems, assetsDir)) ++failures;
  for (auto& f : StaleFiles(built, assetsDir)) {
    problems.push_back(f + ": out of date; run `hexodus-levels build`");
    ++failures;
  }
  return failures;
}

}  // namespace board
