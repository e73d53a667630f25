#include "boardscene/LevelInfo.h"

#include "boardscene/DataProxies.h"
#include "boardscene/KelTools.h"
#include "engine/log.h"

CharInfo::CharInfo(std::string _goName, engine::Vector2Int _tileIndexV2, LevelInfo* _levelInfo)
    : charName(std::move(_goName)), v2(_tileIndexV2), levelInfo(_levelInfo) {}

void CharInfo::LoadData_ProxyVer(const CharDataProxy& proxy) {
  charType = proxy.charType;
  charDir = proxy.charDir;
  charStatus = CharStatus::Idle;
}

void CharInfo::Hide() {
  charStatus = CharStatus::Hide;
  if (!levelInfo) return;
  // Only this character's own entry is emptied: a passenger hidden after another character
  // already took its tile must not wipe that character from the board.
  if (auto* entry = levelInfo->charData.Find(v2); entry && *entry && entry->get() != this) return;
  levelInfo->charData[v2] = nullptr;
}

MapTileInfo::MapTileInfo(std::string _goName, engine::Vector2Int _tileIndexV2)
    : tileName(std::move(_goName)), tileIndexV2(_tileIndexV2) {}

LevelInfo::LevelInfo(int _levelIndex) : levelIndex(_levelIndex) {
  LoadMapInfo();
  ReLoadMapInfo();
}

LevelInfo::LevelInfo(int _levelIndex, CoordMap<std::string> tilesRaw, CoordMap<std::string> charsRaw)
    : levelIndex(_levelIndex), mapData_raw(std::move(tilesRaw)), charData_raw(std::move(charsRaw)) {
  ReLoadMapInfo();
}

void LevelInfo::LoadMapInfo() {
  auto& tools = KelTools::Instance();
  auto tiles = tools.LoadData(levelIndex, false, "MapData");
  mapData_raw = tiles ? std::move(*tiles) : CoordMap<std::string>{};
  auto chars = tools.LoadData(levelIndex, true, "MapData");
  if (!chars && tiles)
    engine::Log::Warning("Level " + std::to_string(levelIndex) +
                         " has tiles but no character entry in the level data; read as no characters");
  charData_raw = chars ? std::move(*chars) : CoordMap<std::string>{};
}

void LevelInfo::ReLoadMapInfo() {
  mapData.clear();
  charData.clear();
  for (auto& [v2, name] : mapData_raw) mapData[v2] = std::make_shared<MapTileInfo>(name, v2);
  for (auto& [v2, name] : charData_raw) {
    // A character on a coordinate without a tile could never be placed or walk; leave it out
    // rather than keep a level that can never be won.
    if (!mapData.Contains(v2)) {
      engine::Log::Warning("Level " + std::to_string(levelIndex) + ": character " + name + " at " + v2.ToString() +
                           " stands on no tile; left out");
      continue;
    }
    charData[v2] = std::make_shared<CharInfo>(name, v2, this);
  }
  for (auto& [v2, ch] : charData) (*mapData.Find(v2))->charInfo = ch;
}

bool LevelInfo::CheckWin() const {
  for (auto& [v2, ch] : charData)
    if (ch && ch->charStatus != CharStatus::Hide) return false;
  return true;
}

bool LevelInfo::OnlyBlueLeft() const {
  for (auto& [v2, ch] : charData)
    if (ch && ch->Visible() && ch->charType != CharType::Blue) return false;
  return true;
}
