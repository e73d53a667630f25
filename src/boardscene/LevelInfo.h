// Board model of one level: its tiles, the characters standing on them, the win tests.
#pragma once

#include <memory>
#include <string>

#include "board/BoardTypes.h"
#include "board/CoordMap.h"
#include "engine/math.h"

class LevelInfo;
class CharDataProxy;

class CharInfo {
 public:
  CharInfo(std::string _goName, engine::Vector2Int _tileIndexV2, LevelInfo* _levelInfo);

  std::string charName;
  engine::Vector2Int v2;
  CharType charType = CharType::None;
  CharDir charDir = CharDir::UpperRight;
  CharStatus charStatus = CharStatus::Idle;
  LevelInfo* levelInfo = nullptr;
  bool CanClick = true;

  // Colour and facing from the template's authoring component; status back to Idle.
  void LoadData_ProxyVer(const CharDataProxy& proxy);
  void LoadData() {}
  // Off the board for good: status Hide, and the level's entry for its tile emptied.
  void Hide();
  bool Visible() const { return charStatus != CharStatus::Hide; }
};

class MapTileInfo {
 public:
  MapTileInfo(std::string _goName, engine::Vector2Int _tileIndexV2);

  std::string tileName;
  engine::Vector2Int tileIndexV2;
  std::shared_ptr<CharInfo> charInfo;
  TileType tileType = TileType::None;

  void RegCharInfo(std::shared_ptr<CharInfo> _charInfo) { charInfo = std::move(_charInfo); }
  void UnRegCharInfo() { charInfo.reset(); }
  // The character standing here, unless it has left the board.
  CharInfo* VisibleChar() const { return charInfo && charInfo->Visible() ? charInfo.get() : nullptr; }
};

class LevelInfo {
 public:
  // Reads the level's layout from the level-data file.
  explicit LevelInfo(int _levelIndex);
  // A level from layouts already in hand (the level tool, tests).
  LevelInfo(int _levelIndex, CoordMap<std::string> tilesRaw, CoordMap<std::string> charsRaw);
  LevelInfo(const LevelInfo&) = delete;
  LevelInfo& operator=(const LevelInfo&) = delete;

  int levelIndex;
  int maxMoveCount = -1;
  CoordMap<std::string> mapData_raw;
  CoordMap<std::shared_ptr<MapTileInfo>> mapData;
  CoordMap<std::string> charData_raw;
  CoordMap<std::shared_ptr<CharInfo>> charData;  // null: the character left that tile

  void LoadMapInfo();
  // Fresh tile and character models from the raw layout, so every play starts from the file.
  void ReLoadMapInfo();

  MapTileInfo* TryGetTile(engine::Vector2Int initV2, engine::Vector2Int offsetV2) const {
    auto* t = mapData.Find(initV2 + offsetV2);
    return t ? t->get() : nullptr;
  }
  // No character left on the board.
  bool CheckWin() const;
  // Every character still on the board is blue.
  bool OnlyBlueLeft() const;
};
