// A level template as the game reads it: the authoring scan (KelTools) of the template its
// prefab loader made, held against the map's source and against what the level-data file
// records for the map. The level tool writes both files from the source alone
// (board/LevelBuild.h); this is how the tests and the fuzzer know the game sees that same map.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "board/CoordMap.h"
#include "board/LevelData.h"
#include "board/LevelSource.h"
#include "boardscene/KelTools.h"
#include "engine/object.h"

namespace testsupport {

// One line per difference; empty when the scan reads exactly the source, and the file records
// exactly the scan, in the scan's order (the order the game makes its views in).
inline std::vector<std::string> ScanProblems(const board::LevelSource& level, engine::GameObject& tmpl,
                                             const CombinedDataWrapper& data) {
  std::vector<std::string> problems;
  const std::string where = "map " + board::TemplateName(level.number) + ": ";
  auto& tools = KelTools::Instance();
  auto* mapTile = tmpl.transform().Find("MapTile");
  auto* charGroup = tmpl.transform().Find("Char");
  auto tiles = tools.LoadMap(mapTile ? mapTile->gameObject() : nullptr);
  if (!tiles) return {where + "the scan finds fewer than two tiles"};
  auto chars = tools.LoadChar(charGroup ? charGroup->gameObject() : nullptr, *tiles);

  auto asSource = [&](const char* group, const CoordMap<engine::GameObject*>& got, const CoordMap<std::string>& want) {
    for (auto& [v2, name] : want) {
      auto* g = got.Find(v2);
      if (!g || !*g || (*g)->name() != name)
        problems.push_back(where + group + ": the scan does not find " + name + " at " + v2.ToString());
    }
    for (auto& [v2, g] : got)
      if (!want.Contains(v2))
        problems.push_back(where + group + ": the scan finds " + (g ? g->name() : "?") + " at " + v2.ToString() +
                           " that the source does not have");
  };
  CoordMap<std::string> wantTiles, wantChars;
  for (auto& t : level.tiles) wantTiles[t.v2] = board::TileName(t.v2);
  for (auto& c : level.chars) wantChars[c.v2] = c.name;
  asSource("tiles", *tiles, wantTiles);
  asSource("characters", chars, wantChars);

  const CombinedDataWrapper scanned = KelTools::MakeWrapper({{level.number, *tiles}}, {{level.number, chars}});
  auto asRecorded = [&](const char* array, const MapDataEntry& got, const std::vector<MapDataEntry>& file) {
    const MapDataEntry* rec = board::FindEntry(file, level.number);
    if (!rec) {
      problems.push_back(where + array + ": the level-data file has no entry");
      return;
    }
    auto show = [](const std::vector<VectorStringPair>& d, size_t i) {
      return i < d.size() ? d[i].value + " at " + d[i].key.ToString() : std::string("nothing");
    };
    for (size_t i = 0; i < std::max(got.data.size(), rec->data.size()); ++i) {
      if (i < got.data.size() && i < rec->data.size() && got.data[i].key == rec->data[i].key &&
          got.data[i].value == rec->data[i].value)
        continue;
      problems.push_back(where + array + ".data[" + std::to_string(i) + "]: the scan reads " + show(got.data, i) +
                         ", the file records " + show(rec->data, i));
      break;  // the rest follows from the first difference
    }
  };
  asRecorded("mapsData", scanned.mapsData.front(), data.mapsData);
  asRecorded("charsData", scanned.charsData.front(), data.charsData);
  return problems;
}

}  // namespace testsupport
