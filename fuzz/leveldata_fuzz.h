// One fuzz input as the level-data file (MapData/combinedData.json): the parser and the checker,
// the writer's promise that what it writes reads back the same and clean, and the game's reader
// (KelTools::LoadData through its text source) for the levels the file names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "boardscene/KelTools.h"
#include "board/LevelSource.h"
#include "fuzz_support.h"

namespace fuzz {

inline bool SameEntries(const std::vector<MapDataEntry>& a, const std::vector<MapDataEntry>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].levelIndex != b[i].levelIndex || a[i].data.size() != b[i].data.size()) return false;
    for (size_t k = 0; k < a[i].data.size(); ++k)
      if (a[i].data[k].key != b[i].data[k].key || a[i].data[k].value != b[i].data[k].value) return false;
  }
  return true;
}

}  // namespace fuzz

inline int FuzzLevelData(const uint8_t* data, size_t size) {
  const std::string text(fuzz::Text(data, size));
  CombinedDataWrapper w;
  std::vector<std::string> problems;
  std::set<int> levels{0, 1};
  if (board::ParseCombinedData(text, "combinedData.json", w, problems)) {
    board::ValidateCombinedData(w, problems);
    const std::string written = board::WriteCombinedData(w);
    CombinedDataWrapper back;
    std::vector<std::string> again;
    FUZZ_CHECK(board::ParseCombinedData(written, "written", back, again));
    FUZZ_CHECK(again.empty());
    FUZZ_CHECK(fuzz::SameEntries(w.mapsData, back.mapsData));
    FUZZ_CHECK(fuzz::SameEntries(w.charsData, back.charsData));
    FUZZ_CHECK(board::WriteCombinedData(back) == written);
    for (auto* entries : {&w.mapsData, &w.charsData})
      for (size_t i = 0; i < entries->size() && i < 4; ++i) levels.insert((*entries)[i].levelIndex);
  }

  // The game's path: read once through the text source, then every level looked up.
  auto& tools = KelTools::Instance();
  tools.textSource = [&text](const std::string&) { return std::optional<std::string>(text); };
  tools.ClearCache();
  for (int level : levels) {
    for (bool chars : {false, true}) {
      auto map = tools.LoadData(level, chars);
      FUZZ_CHECK(map.has_value() == tools.CheckLevelIndexExists(level, chars));
    }
  }
  tools.textSource = nullptr;
  tools.ClearCache();
  return 0;
}
