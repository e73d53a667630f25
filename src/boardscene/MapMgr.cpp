/*
 * Builds one LevelInfo per level number and answers lookups and win checks from that map. The
 * checks work on the level of the current map number, so InitLevelDic has to run first; an unknown
 * number is logged and gives false.
 */
#include "boardscene/MapMgr.h"

#include "boardscene/KelTools.h"
#include "engine/log.h"

int MapMgr::InitLevelDic() {
  // Destroys the old models, so a pointer from GetLevelInfoByID must not be kept across this call.
  levelDic.clear();
  auto& tools = KelTools::Instance();
  int n = 1;
  for (; tools.CheckLevelIndexExists(n, false, "MapData"); ++n) levelDic[n] = std::make_unique<LevelInfo>(n);
  // The loop stops at the first missing number: with levels 1, 2 and 4 it ends at n = 3 and the
  // count is 2.
  maxLevelCount = n - 1;
  if (maxLevelCount == 0) engine::Log::Error("The level data holds no level 1; no levels are available");
  if (onMaxLevelCount) onMaxLevelCount(maxLevelCount);
  return maxLevelCount;
}

LevelInfo* MapMgr::GetLevelInfoByID(int levelID) const {
  auto it = levelDic.find(levelID);
  return it == levelDic.end() ? nullptr : it->second.get();
}

void MapMgr::ResetLevelInfo(int levelID) {
  if (auto* info = GetLevelInfoByID(levelID)) info->ReLoadMapInfo();
}

bool MapMgr::CheckWin() const {
  auto* info = GetCurrentLevelInfo();
  if (!info) {
    engine::Log::Error("MapMgr.CheckWin: no level " + std::to_string(GetCurrentMapLevelID()));
    return false;
  }
  return info->CheckWin();
}

bool MapMgr::CheckBlue() const {
  auto* info = GetCurrentLevelInfo();
  if (!info) {
    engine::Log::Error("MapMgr.CheckBlue: no level " + std::to_string(GetCurrentMapLevelID()));
    return false;
  }
  return info->OnlyBlueLeft();
}
