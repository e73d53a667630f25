/*
 * Builds the level on screen from a pooled template and ties each tile object and character object
 * to its entry in the board model. LoadLevel clears the level being shown, then CreateLevel
 * reloads the model, constructs a LevelView, which binds the tiles, and calls SetData, which fills
 * them and makes the character controllers. After that, SetCharPosition keeps the tile views and
 * the model agreeing on who stands where. Tile views hold plain pointers to controllers;
 * LevelView's charViews list shares ownership of them, so a tile's pointer is good while its level
 * view lives.
 */
#include "gameflow/MapViewMgr.h"

#include "boardscene/DataProxies.h"
#include "boardscene/KelTools.h"
#include "board/LevelSource.h"
#include "boardscene/MapMgr.h"
#include "characters/CharBase.h"
#include "characters/CharVariants.h"
#include "core/LocalAssetMgr.h"
#include "core/ObjectPool.h"
#include "core/ToolMgr.h"
#include "core/Util.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/memory.h"
#include "gameflow/GameMgr.h"
#include "gameflow/LevelArt.h"

using engine::Vector2Int;
using engine::Vector3;

// ---------------------------------------------------------------- MapTileView

MapTileView::MapTileView(engine::GameObject* itemGO) {
  if (!itemGO) return;
  ItemGO = itemGO->ref();
  Trans = engine::Ref<engine::Transform>(&itemGO->transform());
  tileMonoData = Util::AddMissingComponent<TileDataProxy>(itemGO);
}

// Data crosses both ways here: the tile type comes from the scene object into the model, and the
// coordinate goes from the model to the scene object. A null `info` just unbinds the model tile.
void MapTileView::SetData(std::shared_ptr<MapTileInfo> info) {
  mapTileInfo = std::move(info);
  if (!mapTileInfo || !tileMonoData) return;
  mapTileInfo->tileType = tileMonoData->tileType;
  tileMonoData->tileV2 = mapTileInfo->tileIndexV2;
  // The stop marker keeps facing the camera when the rig is turned.
  if (mapTileInfo->tileType == TileType::StopRed && Trans) Trans->SetRotation(MapViewMgr::Instance().cameraQuat);
}

// Updates the model tile together with the view, so a null `newView` empties both. The result says
// whether the tile is now occupied, not whether the call worked.
bool MapTileView::SetCharView(CharBase* newView) {
  charView = newView;
  if (mapTileInfo) mapTileInfo->charInfo = newView ? newView->charInfo : nullptr;
  return newView != nullptr;
}

// ---------------------------------------------------------------- LevelView

LevelView::LevelView(engine::GameObject* itemGO, LevelInfo* info) : levelInfo(info) {
  if (itemGO) {
    ItemGO = itemGO->ref();
    Trans = engine::Ref<engine::Transform>(&itemGO->transform());
    if (auto* t = itemGO->transform().Find("MapTile")) mapTileGO = t->gameObject()->ref();
    if (auto* t = itemGO->transform().Find("Char")) charGO = t->gameObject()->ref();
    levelDataProxy = itemGO->GetComponent<LevelDataProxy>();
    if (levelDataProxy && levelInfo) levelDataProxy->LevelID = levelInfo->levelIndex;
  }
  LoadView();
}

LevelView::~LevelView() = default;

void LevelView::LoadView() {
  if (!levelInfo) return;
  for (auto& [v2, tile] : levelInfo->mapData) {
    // A tile already bound keeps its view, so running this again fills in just the missing ones.
    if (tileViews.Contains(v2) || !tile) continue;
    engine::Transform* t = mapTileGO ? mapTileGO->transform().Find(tile->tileName) : nullptr;
    if (!t) {
      engine::Log::Warning("Level " + std::to_string(levelInfo->levelIndex) + ": no tile object " + tile->tileName);
      continue;
    }
    auto view = std::make_unique<MapTileView>(t->gameObject());
    // Dressing comes after the view is made because the view's constructor finds the tile proxy
    // that holds the type.
    LevelArt::DressTile(*t->gameObject(), view->tileMonoData ? view->tileMonoData->tileType : TileType::NormalWhite);
    tileViews[v2] = std::move(view);
  }
}

void LevelView::SetTileData() {
  for (auto& [v2, view] : tileViews) {
    auto* tile = levelInfo->mapData.Find(v2);
    view->SetData(tile ? *tile : nullptr);
  }
}

// Expects an empty `charViews`: each call appends controllers without looking for existing ones.
void LevelView::LoadChar() {
  for (auto& [v2, info] : levelInfo->charData) {
    if (!info) continue;
    engine::Transform* t = charGO ? charGO->transform().Find(info->charName) : nullptr;
    if (!t) {
      engine::Log::Warning("Level " + std::to_string(levelInfo->levelIndex) + ": no character object " + info->charName);
      continue;
    }
    engine::GameObject* go = t->gameObject();
    auto proxy = Util::AddMissingComponent<CharDataProxy>(go);
    // The proxy's data is loaded before the switch, which picks the controller class from
    // `charType`.
    info->LoadData_ProxyVer(*proxy);
    std::shared_ptr<CharBase> controller;
    switch (info->charType) {
      case CharType::White: LevelArt::DressChar(*go, info->charType); controller = std::make_shared<Char_White>(go, this, v2); break;
      case CharType::Red: LevelArt::DressChar(*go, info->charType); controller = std::make_shared<Char_Red>(go, this, v2); break;
      case CharType::Yellow: LevelArt::DressChar(*go, info->charType); controller = std::make_shared<Char_Yellow>(go, this, v2); break;
      case CharType::Blue: LevelArt::DressChar(*go, info->charType); controller = std::make_shared<Char_Blue>(go, this, v2); break;
      default: engine::Log::Error("未读取到人物类型或者读取到了错误的任务类型"); break;
    }
    if (controller) charViews.push_back(std::move(controller));
  }
}

// The tiles get their model entries first, since SetCharView writes the character into
// `mapTileInfo`. Likewise each controller gets its own data before its tile reads `charInfo` from
// it.
void LevelView::SetData() {
  if (!levelInfo) return;
  SetTileData();
  LoadChar();
  for (auto& k : charViews) {
    auto* entry = levelInfo->charData.Find(k->v2);
    k->SetData(entry ? *entry : nullptr);
    if (auto* tile = tileViews.Find(k->v2)) (*tile)->SetCharView(k.get());
  }
}

void LevelView::ClearData() {
  for (auto& k : charViews) k->ClearData();
  if (ItemGO) engine::GameObject::Destroy(ItemGO);
  // Late callbacks of a torn-down level must not write into the next play's board.
  levelInfo = nullptr;
}

// The timer restarts from zero instead of carrying the remainder over, so a frame of 3 seconds
// gives one refresh, not three.
void LevelView::Update() {
  refreshTime += engine::time().deltaTime;
  if (refreshTime > kIdleRefreshSeconds) {
    refreshTime = 0;
    for (auto& k : charViews) k->RefreshIdleStatus();
  }
}

MapTileView* LevelView::TryGetTileByV2(Vector2Int v2) const {
  auto* v = tileViews.Find(v2);
  return v ? v->get() : nullptr;
}

// Null means either that there is no such tile or that nobody stands on it.
CharBase* LevelView::TryGetCharByV2(Vector2Int v2) const {
  auto* v = TryGetTileByV2(v2);
  return v ? v->TryGetCharView() : nullptr;
}

// The conversion gets a lookup of real tile positions, which answers nullopt where this level has
// no tile.
Vector3 LevelView::Map_V2ToV3(Vector2Int v2) const {
  return KelTools::Map_V2ToV3(v2, [this](Vector2Int c) -> std::optional<Vector3> {
    auto* v = TryGetTileByV2(c);
    if (!v || !v->Trans) return std::nullopt;
    return v->Trans->position();
  });
}

// Writes tile `v2` alone: a character that moves also needs a call with null for the tile it
// leaves. Emptying keeps the key in `charData` with a null entry, which LoadChar skips. With the
// level cleared or no such tile, nothing changes and the result is false.
bool LevelView::SetCharPosition(Vector2Int v2, CharBase* charView) {
  if (!levelInfo) return false;
  auto* view = TryGetTileByV2(v2);
  if (!view) return false;
  view->SetCharView(charView);
  if (charView)
    levelInfo->charData[v2] = charView->charInfo;
  else if (auto* entry = levelInfo->charData.Find(v2))
    *entry = nullptr;
  return true;
}

void LevelView::FlashAllBule() {
  for (auto& k : charViews)
    if (k->charInfo && k->charInfo->charType == CharType::Blue) k->TryFlash(6, 0.1f, 0.0f, FlashType::Main);
}

// ---------------------------------------------------------------- MapViewMgr

void MapViewMgr::Update() {
  if (curLevelView) curLevelView->Update();
}

void MapViewMgr::LoadLevel(int levelID) {
  if (curLevelView) {
    curLevelView->ClearData();
    // Released on the next frame, not now: this may run inside one of its controllers' calls.
    ToolMgr::Instance().DelayCallBack([old = curLevelView]() mutable {
      old.reset();
      // The old level's objects went at the end of the last frame: what they held goes back
      // to the system, not kept for a level that will not need it.
      engine::ReturnFreeMemory();
    });
    curLevelView = nullptr;
  }
  curLevelView = CreateLevel(levelID);
  // The next map's template is read while this one plays: most plays go on to it.
  if (levelID < GameMgr::Instance().MaxLevelCount)
    LocalAssetMgr::Instance().Preload_Prefab("Level/" + board::TemplateName(levelID + 1));
  if (!curLevelView || !curLevelView->levelInfo) return;
  LevelInfo* info = curLevelView->levelInfo;
  // -1 marks a move limit that is not set yet; it comes from the template's proxy, or is 10
  // without one. Any other value is kept.
  if (info->maxMoveCount == -1)
    info->maxMoveCount = curLevelView->levelDataProxy ? curLevelView->levelDataProxy->MaxClickCount : 10;
}

std::shared_ptr<LevelView> MapViewMgr::CreateLevel(int levelID) {
  auto& pool = ObjectPool::Instance();
  auto go = pool.Get("Level", board::TemplateName(levelID), pool.PoolTrans());
  auto& gm = GameMgr::Instance();
  if (gm.Level_Total() > gm.MaxLevelCount) {
    auto turn = engine::Quaternion::Euler(0, ReplayTurnDegrees(gm.Level_Total()), 0);
    // Turns the level's position about the world's vertical axis by the same angle as the camera
    // rig. A total of 23 gives 23 % 5 = 3, so 3 * 60 + 60 = 240 degrees.
    go->transform().SetPosition(turn * go->transform().position());
    if (auto cam = engine::Camera::main())
      if (auto* rig = cam->transform().parent()) rig->SetRotation(turn);
    // Must be set before SetData below, where the stop markers take their rotation from it.
    cameraQuat = turn;
  }
  LevelInfo* info = MapMgr::Instance().GetLevelInfoByID(levelID);
  if (!info) {
    engine::Log::Error("MapViewMgr: there is no level " + std::to_string(levelID) + " to show");
    engine::GameObject::Destroy(go);
    return nullptr;
  }
  // The LevelView constructor walks `mapData`, so the model is reloaded before the view is built.
  info->ReLoadMapInfo();
  auto view = std::make_shared<LevelView>(go.get(), info);
  levelViewDic[levelID] = view;
  view->SetData();
  return view;
}

MapTileView* MapViewMgr::TryGetTileByV2(Vector2Int v2) const {
  return curLevelView ? curLevelView->TryGetTileByV2(v2) : nullptr;
}

void MapViewMgr::FlashAllBule() {
  if (curLevelView) curLevelView->FlashAllBule();
}
