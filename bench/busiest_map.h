// The benchmarks' heaviest shipped map: the one with the most characters (then the most tiles).
#pragma once

#include "boardscene/MapMgr.h"

inline int BusiestMap() {
  int best = 1;
  size_t bestChars = 0, bestTiles = 0;
  for (auto& [n, info] : MapMgr::Instance().levelDic) {
    size_t chars = info->charData_raw.size(), tiles = info->mapData_raw.size();
    if (chars > bestChars || (chars == bestChars && tiles > bestTiles)) {
      best = n;
      bestChars = chars;
      bestTiles = tiles;
    }
  }
  return best;
}
