/*
 * Runs the scripted lesson of a level by sending messages for the pointer, the item buttons and
 * the rating prompt. TryShowTips hides the buttons and picks the step; TryHideTips ends a tile
 * lesson and EndItemLesson an item lesson, and both bring the buttons back. The flags `isShow` and
 * `isItem` decide which of the two may act.
 */
#include "gameflow/TutorialMgr.h"

#include <fmt/format.h>

#include "core/Send.h"
#include "engine/log.h"
#include "engine/object.h"
#include "gameflow/MapViewMgr.h"

void TutorialMgr::TryShowTips(int levelIndex) {
  if (isShowInSameLevel) return;
  isShowInSameLevel = true;
  // Hidden before the step is chosen, so a step that shows no pointer must bring them back itself,
  // as the default case does.
  Send::SendMsg(SendType::SetItemButton, {false});

  auto pointAt = [this](engine::Vector2Int v2) {
    if (PointAtTile(v2)) return;
    // Without a pointer nothing would ever bring the buttons back on this level.
    engine::Log::Warning(fmt::format("TutorialMgr: the level has no tile {} to point at", v2.ToString()));
    Send::SendMsg(SendType::SetItemButton, {true});
  };
  switch (levelIndex) {
    case 1:
      pointAt({-1, 2});
      break;
    case 2:
      TryShowItemTips(true, 0);
      Send::SendMsg(SendType::TryUnlockItem, {0});
      break;
    case 4:
      pointAt({-2, 3});
      break;
    case 7:
      pointAt({-1, 2});
      break;
    // The rating prompt; the buttons stay hidden until the next level's step.
    case 8:
      Send::SendMsg(SendType::ShowRate);
      break;
    case 10:
      pointAt({-1, 1});
      break;
    case 13:
      pointAt({0, 0});
      break;
    default:
      Send::SendMsg(SendType::SetItemButton, {true});
      break;
  }
}

bool TutorialMgr::PointAtTile(engine::Vector2Int v2) {
  MapTileView* tile = MapViewMgr::Instance().TryGetTileByV2(v2);
  if (!tile || !tile->Trans) return false;
  SetTargetPos(tile->Trans.get());
  return true;
}

void TutorialMgr::SetTargetPos(engine::Transform* targetTrans) {
  engine::Ref<engine::Transform> target;
  if (targetTrans) target = engine::Ref<engine::Transform>(targetTrans);
  Send::SendMsg(SendType::SetTutorialTips, {true, SendValue::Any(target)});
  isShow = true;
  InTutorial = true;
}

void TutorialMgr::TryHideTips() {
  // An item lesson is left alone here, so touching the board does not end it.
  if (!isShow || isItem) return;
  Send::SendMsg(SendType::SetTutorialTips, {false});
  isShow = false;
  isItem = false;
  InTutorial = false;
  Send::SendMsg(SendType::SetItemButton, {true});
}

void TutorialMgr::EndItemLesson() {
  if (!isItem) return;
  Send::SendMsg(SendType::SetItemTutorialTips, {false, 0});
  isShow = false;
  isItem = false;
  InTutorial = false;
  Send::SendMsg(SendType::SetItemButton, {true});
}

// Hiding leaves `isItem` set: TryHideTips still does nothing, and EndItemLesson still has a lesson
// to close.
void TutorialMgr::TryShowItemTips(bool needShow, int itemID) {
  Send::SendMsg(SendType::SetItemTutorialTips, {needShow, itemID});
  isShow = needShow;
  InTutorial = needShow;
  if (needShow) isItem = true;
}
