// One fuzz input as a designer's level source (levels/NN.txt): the reader and the map checks,
// the promise that the canonical text reads back to itself, and for a map the checks accept,
// the simulator's model and the whole build: the template and level-data file written from the
// source, and the game's prefab loader and authoring scan reading back that same map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "board/LevelBuild.h"
#include "board/LevelSource.h"
#include "engine/registry.h"
#include "fuzz_support.h"
#include "support/level_scan.h"

inline int FuzzLevelSource(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  board::LevelSource level;
  level.number = 7;
  std::vector<std::string> problems;
  bool ok = board::ParseLevelSource(text, "07.txt", level, problems);
  ok = board::ValidateLevelSource(level, problems) && ok;

  const std::string canonical = board::FormatLevelSource(level);
  board::LevelSource back;
  back.number = level.number;
  std::vector<std::string> again;
  bool backOk = board::ParseLevelSource(canonical, "07.txt", back, again);
  FUZZ_CHECK(board::FormatLevelSource(back) == canonical);
  FUZZ_CHECK(back.tiles.size() == level.tiles.size() && back.chars.size() == level.chars.size());
  // Only a missing or unusable budget may stop the canonical text from reading cleanly.
  FUZZ_CHECK(backOk || level.budget < 1);
  if (!ok) return 0;

  board::SimMap map = board::ToSimMap(level);
  board::SimState state = board::ToSimState(level, map, 1, 1);
  FUZZ_CHECK(state.cells.size() == size_t(map.TileCount()));
  for (auto& t : level.tiles) FUZZ_CHECK(map.IndexOf(t.v2) >= 0);

  board::BuiltLevels built;
  std::vector<std::string> buildProblems;
  if (!board::BuildLevels({level}, built, buildProblems)) return 0;  // a name JSON cannot hold
  FUZZ_CHECK(built.files.size() == 2);
  auto tmpl = engine::PrefabLoader::FromText(built.files.front().second, built.files.front().first, nullptr);
  FUZZ_CHECK(tmpl);
  CombinedDataWrapper records;
  FUZZ_CHECK(board::ParseCombinedData(built.files.back().second, "combinedData", records, buildProblems));
  FUZZ_CHECK(testsupport::ScanProblems(level, *tmpl, records).empty());
  return 0;
}
