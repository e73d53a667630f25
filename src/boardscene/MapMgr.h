// All levels' board models, built once at start-up from the level-data file.
//
// The board sits below the game flow, so the two numbers it needs from the flow manager come
// through hooks: `mapLevelSource` answers the current map number (GameMgr.Level_Map; 1 when
// unset), and `onMaxLevelCount` receives the level count after InitLevelDic (GameMgr's
// MaxLevelCount), which is also kept in `maxLevelCount`.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "boardscene/BoardSingleton.h"
#include "boardscene/LevelInfo.h"

class MapMgr : public BoardSingleton<MapMgr> {
 public:
  std::map<int, std::unique_ptr<LevelInfo>> levelDic;

  void Init() { InitLevelDic(); }
  void InitMsg() {}
  void Clear() {}
  void ClearMsg() {}

  // Levels 1, 2, 3, ... while the level-data file has them. Returns the count (0 when the file
  // has no level 1; callers must not divide by it then).
  int InitLevelDic();
  LevelInfo* GetLevelInfoByID(int levelID) const;
  int GetCurrentMapLevelID() const { return mapLevelSource ? mapLevelSource() : 1; }
  LevelInfo* GetCurrentLevelInfo() const { return GetLevelInfoByID(GetCurrentMapLevelID()); }
  void ResetLevelInfo(int levelID);
  bool CheckWin() const;
  bool CheckBlue() const;

  int maxLevelCount = 0;
  std::function<int()> mapLevelSource;
  std::function<void(int)> onMaxLevelCount;
};
