// The level on screen. MapViewMgr builds a level's scene from its template; LevelView binds the
// template's tile and character objects to the board model, makes one controller per character
// and keeps the tile-to-character registry the controllers update while they move; MapTileView
// is one tile of it.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "board/CoordMap.h"
#include "boardscene/LevelInfo.h"
#include "core/Singleton.h"
#include "engine/math.h"
#include "engine/object.h"

class CharBase;
class TileDataProxy;
class LevelDataProxy;

class MapTileView {
 public:
  explicit MapTileView(engine::GameObject* itemGO);

  engine::Ref<engine::GameObject> ItemGO;
  engine::Ref<engine::Transform> Trans;
  std::shared_ptr<MapTileInfo> mapTileInfo;
  engine::Ref<TileDataProxy> tileMonoData;
  CharBase* charView = nullptr;

  void SetData(std::shared_ptr<MapTileInfo> info);
  bool SetCharView(CharBase* newView);
  CharBase* TryGetCharView() const { return charView; }
  void ClearData() {}
};

class LevelView {
 public:
  // Seconds between two idle-animation refreshes of the characters.
  static constexpr float kIdleRefreshSeconds = 1.0f;

  LevelView(engine::GameObject* itemGO, LevelInfo* info);
  ~LevelView();
  LevelView(const LevelView&) = delete;
  LevelView& operator=(const LevelView&) = delete;

  engine::Ref<engine::GameObject> ItemGO;
  engine::Ref<engine::Transform> Trans;
  LevelInfo* levelInfo;
  engine::Ref<engine::GameObject> mapTileGO;
  CoordMap<std::unique_ptr<MapTileView>> tileViews;
  engine::Ref<engine::GameObject> charGO;
  std::vector<std::shared_ptr<CharBase>> charViews;
  engine::Ref<LevelDataProxy> levelDataProxy;
  float refreshTime = 0;

  void LoadView();
  void LoadChar();
  void SetData();
  void SetTileData();
  void ClearData();
  void Update();

  MapTileView* TryGetTileByV2(engine::Vector2Int v2) const;
  CharBase* TryGetCharByV2(engine::Vector2Int v2) const;
  engine::Vector3 Map_V2ToV3(engine::Vector2Int v2) const;
  bool SetCharPosition(engine::Vector2Int v2, CharBase* charView);
  void FlashAllBule();
};

class MapViewMgr : public Singleton<MapViewMgr> {
 public:
  std::map<int, std::weak_ptr<LevelView>> levelViewDic;  // the view last built per map
  std::shared_ptr<LevelView> curLevelView;
  engine::Quaternion cameraQuat = engine::Quaternion::identity();

  void Init() {}
  void InitMsg() {}
  void Clear() {}
  void ClearMsg() {}
  void Update();

  void LoadLevel(int levelID);
  std::shared_ptr<LevelView> CreateLevel(int levelID);
  MapTileView* TryGetTileByV2(engine::Vector2Int v2) const;
  void FlashAllBule();

  // The turn of the camera rig on a replayed level: 60 to 300 degrees, never 0.
  static float ReplayTurnDegrees(int levelTotal) { return float((levelTotal % 5) * 60 + 60); }
};
