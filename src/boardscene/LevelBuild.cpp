/*
 * Turns level sources into scene templates, their prefab text and the level-data file, then writes
 * these to the assets folder or compares them with what is there. BuildLevels writes each template
 * as text, loads that text back, scans the loaded objects through KelTools and checks the scan
 * against the source. Its BuiltLevels result feeds both WriteBuiltLevels, which changes the disk,
 * and StaleFiles, which only reads it. Problems are appended to the caller's list, and the build
 * and write steps succeed when that list has not grown.
 */
#include "boardscene/LevelBuild.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <unordered_set>

#include "boardscene/DataProxies.h"
#include "boardscene/KelTools.h"
#include "engine/registry.h"

namespace fs = std::filesystem;
using engine::GameObject;
using engine::Vector2Int;
using engine::Vector3;

namespace board {

namespace {

// With a scale of 1e4, 1.23456 becomes 1.2346. Fixed rounding keeps the text of an unchanged level
// the same from build to build, which the exact comparison in StaleFiles depends on.
double Round(double v, double scale) {
  double r = std::round(v * scale) / scale;
  return r == 0.0 ? 0.0 : r;  // no "-0.0" in files
}

}  // namespace

std::shared_ptr<GameObject> BuildTemplate(const LevelSource& level) {
  auto root = GameObject::CreateTemplate(TemplateName(level.number));
  auto proxy = root->AddComponent<LevelDataProxy>();
  proxy->MaxClickCount = level.budget;
  proxy->leftClickCount = level.budget;
  auto mapTile = GameObject::Create("MapTile", &root->transform());
  auto chars = GameObject::Create("Char", &root->transform());

  // The authoring scan takes the first tile as (0, 0).
  std::vector<const SourceTile*> order;
  // Two passes put tile (0, 0) first and keep the rest in source order. If the source has no such
  // tile, the scan still names the first one (0, 0), and the comparison in BuildLevels reports it.
  for (auto& t : level.tiles)
    if (t.v2 == Vector2Int{0, 0}) order.push_back(&t);
  for (auto& t : level.tiles)
    if (t.v2 != Vector2Int{0, 0}) order.push_back(&t);
  std::unordered_set<Vector2Int> placed;
  for (auto* t : order) {
    // Of several tiles on one coordinate only the first is built, so the scan does not meet two
    // objects in the same place.
    if (!placed.insert(t->v2).second) continue;
    auto go = GameObject::Create(TileName(t->v2), &mapTile->transform());
    go->transform().SetLocalPosition(KelTools::GetOffsetByV2(t->v2));
    auto tp = go->AddComponent<TileDataProxy>();
    tp->tileType = t->type;
    tp->tileV2 = t->v2;
  }
  // The camera looks at the world origin and the rig turns about it on replays, so the level
  // sits with the middle of its board there.
  float x0 = 0, x1 = 0, z0 = 0, z1 = 0;
  // The first tile sets the box, because starting from zero would pull the origin into it. Tiles
  // with x from 2 to 4 have their middle at 3; a box begun at zero would give 2. Without tiles,
  // the root stays at the origin.
  bool first = true;
  for (auto& t : level.tiles) {
    Vector3 p = KelTools::GetOffsetByV2(t.v2);
    x0 = first ? p.x : std::min(x0, p.x), x1 = first ? p.x : std::max(x1, p.x);
    z0 = first ? p.z : std::min(z0, p.z), z1 = first ? p.z : std::max(z1, p.z);
    first = false;
  }
  // Four decimals, the same precision ObjectJson uses for positions, so the root's position
  // matches its written text.
  auto snap = [](float v) { return std::round(v * 1e4f) / 1e4f; };
  root->transform().SetLocalPosition({snap(-0.5f * (x0 + x1)), 0, snap(-0.5f * (z0 + z1))});
  for (auto& c : level.chars) {
    auto go = GameObject::Create(c.name, &chars->transform());
    // Characters use the same offsets as the tiles, and both groups hang under the same root, so
    // each stands on its tile and LoadChar can match them by distance.
    go->transform().SetLocalPosition(KelTools::GetOffsetByV2(c.v2));
    go->transform().SetLocalEulerAngles({0, KelTools::DirAngle(c.dir), 0});
    auto cp = go->AddComponent<CharDataProxy>();
    cp->charType = c.type;
    cp->charDir = c.dir;
    cp->tileV2 = c.v2;
  }
  return root;
}

namespace {

nlohmann::ordered_json Vec3Json(Vector3 v, double scale) {
  return nlohmann::ordered_json::array({Round(v.x, scale), Round(v.y, scale), Round(v.z, scale)});
}

// Euler angles as written: rounded, in [0, 360).
nlohmann::ordered_json AnglesJson(Vector3 e) {
  // The wrap comes after rounding, because rounding can itself reach 360: 359.9997 becomes 360.0
  // and is written as 0.
  auto one = [](float a) {
    double r = Round(a, 1e3);
    return r >= 360.0 ? r - 360.0 : r;
  };
  return nlohmann::ordered_json::array({one(e.x), one(e.y), one(e.z)});
}

// Writes one object and, by recursion, its children. Keys keep the order in which they are added
// here, so reordering these lines changes the text of every template and makes the files on disk
// count as stale. Zero poses and empty lists are left out.
nlohmann::ordered_json ObjectJson(const GameObject& go, const ArtLookup& art) {
  nlohmann::ordered_json j;
  if (art)
    if (std::string path = art(go); !path.empty()) j["prefab"] = path;
  j["name"] = go.name();
  const auto& t = go.transform();
  if (t.localPosition() != Vector3::zero()) j["position"] = Vec3Json(t.localPosition(), 1e4);
  auto angles = AnglesJson(t.localEulerAngles());
  // Compared after rounding, so a turn of 0.0001 degrees is left out as well.
  if (angles != nlohmann::ordered_json::array({0.0, 0.0, 0.0})) j["rotation"] = std::move(angles);
  auto comps = nlohmann::ordered_json::array();
  // Only the three proxy types are written. A new authoring component needs its own branch here,
  // or its data is lost when the template is loaded back.
  for (auto& c : go.components()) {
    nlohmann::ordered_json cj;
    if (auto* l = dynamic_cast<const LevelDataProxy*>(c.get())) {
      cj["type"] = "LevelDataProxy";
      cj["MaxClickCount"] = l->MaxClickCount;
      cj["leftClickCount"] = l->leftClickCount;
    } else if (auto* tp = dynamic_cast<const TileDataProxy*>(c.get())) {
      cj["type"] = "TileDataProxy";
      cj["tileType"] = ToString(tp->tileType);
      cj["tileV2"] = {tp->tileV2.x, tp->tileV2.y};
    } else if (auto* cp = dynamic_cast<const CharDataProxy*>(c.get())) {
      cj["type"] = "CharDataProxy";
      cj["isAutoGetData"] = cp->isAutoGetData;
      cj["charType"] = ToString(cp->charType);
      cj["charDir"] = ToString(cp->charDir);
      cj["tileV2"] = {cp->tileV2.x, cp->tileV2.y};
    } else {
      continue;  // the transform is written as the pose above
    }
    comps.push_back(std::move(cj));
  }
  if (!comps.empty()) j["components"] = std::move(comps);
  auto kids = nlohmann::ordered_json::array();
  for (auto& ch : t.children()) kids.push_back(ObjectJson(*ch, art));
  if (!kids.empty()) j["children"] = std::move(kids);
  return j;
}

// Binary mode keeps line endings as they are on disk, so the text can be compared byte for byte.
// `out` is left alone when the file cannot be opened.
bool ReadFile(const fs::path& p, std::string& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

// Accepts two or more digits followed by .json: "07.json" passes, "7.json" and "a1.json" do not.
// WriteBuiltLevels deletes on the strength of this test, so loosening it puts other files in that
// folder at risk.
bool IsTemplateFileName(const std::string& name) {
  if (name.size() < 7 || name.substr(name.size() - 5) != ".json") return false;
  std::string stem = name.substr(0, name.size() - 5);
  // The cast matters because isdigit is undefined for negative char values, which bytes outside
  // ASCII can have.
  return stem.size() >= 2 && std::all_of(stem.begin(), stem.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

const char* kTemplateFolder = "Resources/Prefab/Level";
// Must stay equal to the path SaveMapsData builds for "MapData", since that function does the
// writing while StaleFiles reads from here.
const char* kDataFile = "Resources/MapData/combinedData.json";

}  // namespace

ArtLookup ArtIn(const fs::path& assetsDir) {
  // The empty function returned here makes ObjectJson write objects without a prefab reference.
  if (assetsDir.empty()) return {};
  // Shared, so that copies of the returned function use one record of answers. An art file added
  // after the first question about it is not noticed by the same lookup.
  auto exists = std::make_shared<std::map<std::string, bool>>();
  return [assetsDir, exists](const GameObject& go) -> std::string {
    std::string path;
    if (auto c = go.GetComponent<CharDataProxy>()) path = "Prefab/Char/Char_" + ToString(c->charType);
    else if (auto t = go.GetComponent<TileDataProxy>()) path = "Prefab/Tile/Tile_" + ToString(t->tileType);
    else return "";
    auto [it, fresh] = exists->emplace(path, false);
    if (fresh) {
      // With an error code, a failed file check counts as no art instead of throwing.
      std::error_code ec;
      it->second = fs::is_regular_file(assetsDir / "Resources" / (path + ".json"), ec);
    }
    return it->second ? path : "";
  };
}

std::string TemplateJson(const GameObject& root, const ArtLookup& art) {
  nlohmann::ordered_json doc;
  doc["prefab"] = ObjectJson(root, art);
  // Invalid UTF-8 in a name is replaced with the substitute character; the default handler would
  // throw.
  return doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

// ---------------- build ----------------

bool BuildLevels(const std::vector<LevelSource>& levels, BuiltLevels& out, std::vector<std::string>& problems,
                 const fs::path& assetsDir) {
  // The list may already hold entries from earlier steps, so success is judged by growth, not by
  // emptiness.
  size_t before = problems.size();
  out = {};
  auto& tools = KelTools::Instance();
  const ArtLookup art = ArtIn(assetsDir);
  // Art prefabs nest nothing themselves; each is read once.
  std::map<std::string, std::shared_ptr<GameObject>> artCache;
  const engine::PrefabLoader::NestedLoader loadArt = [&](const std::string& path) -> std::shared_ptr<GameObject> {
    if (path.empty() || path.find("..") != std::string::npos || path[0] == '/') return nullptr;
    // The null entry goes in before the read, so art that cannot be read is remembered as missing
    // and not tried again for the next object.
    auto [it, fresh] = artCache.emplace(path, nullptr);
    std::string text;
    if (fresh && ReadFile(assetsDir / "Resources" / (path + ".json"), text))
      it->second = engine::PrefabLoader::FromText(text, path, nullptr);
    return it->second;
  };
  for (auto& level : levels) {
    std::string where = "map " + TemplateName(level.number);
    // The scan runs on the template as the game loads it, not on the objects it was made from.
    std::string json = TemplateJson(*BuildTemplate(level), art);
    std::string path = std::string(kTemplateFolder) + "/" + TemplateName(level.number) + ".json";
    // Added before the checks below, so `files` also holds templates that fail them. The return
    // value tells whether the result is good.
    out.files.emplace_back(path, json);
    auto tmpl = engine::PrefabLoader::FromText(json, path, loadArt);
    if (!tmpl) {
      problems.push_back(where + ": the written template does not load back");
      continue;
    }
    // The scan maps below hold plain pointers to objects inside this template, so `templates` has
    // to live as long as `mapsData` and `charsData` are used.
    out.templates.push_back(tmpl);
    auto* mapTile = tmpl->transform().Find("MapTile");
    auto* charGroup = tmpl->transform().Find("Char");
    auto tiles = tools.LoadMap(mapTile ? mapTile->gameObject() : nullptr);
    // A map with a single tile ends here too, as LoadMap needs at least two.
    if (!tiles) {
      problems.push_back(where + ": the authoring scan finds fewer than two tiles");
      continue;
    }
    auto chars = tools.LoadChar(charGroup ? charGroup->gameObject() : nullptr, *tiles);

    // What the scan read must be what the source says.
    std::unordered_map<Vector2Int, std::string> wantTiles, wantChars;
    for (auto& t : level.tiles) wantTiles[t.v2] = TileName(t.v2);
    for (auto& c : level.chars) wantChars[c.v2] = c.name;
    // Checks both ways: each source entry must be found under its name, and the scan may hold no
    // coordinate the source lacks. A tile meant for (2, 0) but scanned at an unused (3, 0) is
    // therefore reported twice.
    auto compare = [&](const char* group, const std::unordered_map<Vector2Int, std::string>& want,
                       const CoordMap<GameObject*>& got) {
      for (auto& [v2, name] : want) {
        auto* g = got.Find(v2);
        if (!g || !*g || (*g)->name() != name)
          problems.push_back(where + ": " + group + ": the scan does not find " + name + " at " + v2.ToString());
      }
      for (auto& [v2, g] : got)
        if (!want.count(v2))
          problems.push_back(where + ": " + group + ": the scan finds " + (g ? g->name() : "?") + " at " + v2.ToString() +
                             " that the source does not have");
    };
    compare("tiles", wantTiles, *tiles);
    compare("characters", wantChars, chars);
    // Moved only after the comparisons have read them, and stored even when those found
    // differences.
    out.mapsData[level.number] = std::move(*tiles);
    out.charsData[level.number] = std::move(chars);
  }
  // One file covers all levels, so it is made after the loop. Levels that were skipped above are
  // absent from it.
  out.files.emplace_back(kDataFile, WriteCombinedData(KelTools::MakeWrapper(out.mapsData, out.charsData)));
  return problems.size() == before;
}

// `built` must cover every map, because templates on disk that it does not name are deleted. Its
// templates must still be alive as well, since SaveMapsData reads the object names through the
// scan maps.
bool WriteBuiltLevels(const BuiltLevels& built, const fs::path& assetsDir, std::vector<std::string>& problems) {
  size_t before = problems.size();
  std::error_code ec;
  // The error code is not examined here; if the folder could not be made, opening the files below
  // fails and is reported for each one.
  fs::create_directories(assetsDir / kTemplateFolder, ec);
  std::set<std::string> wanted;
  for (auto& [rel, text] : built.files) {
    if (rel == kDataFile) continue;
    wanted.insert(fs::path(rel).filename().string());
    fs::path p = assetsDir / rel;
    std::string old;
    // Files that already match are not rewritten, which leaves their modification times alone.
    if (ReadFile(p, old) && old == text) continue;
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so the test that follows also catches a write that fails at the
    // very end, such as on a full disk.
    out.close();
    if (!out) problems.push_back(p.string() + ": cannot be written");
  }
  for (fs::directory_iterator it(assetsDir / kTemplateFolder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (IsTemplateFileName(name) && !wanted.count(name)) fs::remove(it->path(), ec);
  }
  auto& tools = KelTools::Instance();
  // KelTools is a shared instance, so its folder is borrowed for this one save and put back
  // whether or not the save succeeds.
  fs::path keep = tools.projectDataFolder;
  tools.projectDataFolder = assetsDir;
  if (!tools.SaveMapsData(built.mapsData, built.charsData, "MapData")) problems.push_back((assetsDir / kDataFile).string() + ": cannot be written");
  tools.projectDataFolder = keep;
  return problems.size() == before;
}

std::vector<std::string> StaleFiles(const BuiltLevels& built, const fs::path& assetsDir) {
  std::vector<std::string> stale;
  std::set<std::string> wanted;
  for (auto& [rel, text] : built.files) {
    // The level-data file's name lands in this set too, without effect: the search for leftovers
    // considers only names made of digits.
    wanted.insert(fs::path(rel).filename().string());
    std::string onDisk;
    if (!ReadFile(assetsDir / rel, onDisk)) stale.push_back(rel + " (missing)");
    else if (onDisk != text) stale.push_back(rel);
  }
  std::error_code ec;
  // If the folder cannot be opened, the loop does not run; the templates expected in it have
  // already been listed as missing.
  for (fs::directory_iterator it(assetsDir / kTemplateFolder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (IsTemplateFileName(name) && !wanted.count(name)) stale.push_back(std::string(kTemplateFolder) + "/" + name + " (left over)");
  }
  return stale;
}

int CheckBuiltFiles(const std::vector<LevelSource>& levels, const fs::path& assetsDir,
                    std::vector<std::string>& problems) {
  int failures = 0;
  BuiltLevels built;
  // A failed build counts once however many problems it adds, while each stale file counts
  // separately: three build problems and two stale files return 3. The comparison runs even after
  // a failed build.
  if (!BuildLevels(levels, built, problems, assetsDir)) ++failures;
  for (auto& f : StaleFiles(built, assetsDir)) {
    problems.push_back(f + ": out of date; run `hexodus-levels build`");
    ++failures;
  }
  return failures;
}

}  // namespace board
