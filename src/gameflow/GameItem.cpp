/*
 * Keeps item counts in step with local storage and holds the one item selected for use. A
 * selection switches GameMgr's clickStatus to ItemUse and clearing it switches back to Normal, so
 * the pointer and the status have to change together.
 */
#include "gameflow/GameItem.h"

#include "core/LocalSave.h"
#include "core/Send.h"
#include "gameflow/GameMgr.h"

GameItem::GameItem(GameItemType _itemType) : itemType(_itemType) {
  itemCount = LocalSave::GetIntInRange(SaveKey(itemType), 1, 0, GameMgr::kMaxStoredCount);
}

std::string GameItem::SaveKey(GameItemType type) { return std::string(SaveKeys::GAME_ITEM_PREFIX) + ToString(type); }

void GameItem::SetItemCount(int value) {
  int old = itemCount;
  itemCount = value;
  LocalSave::SetInt(SaveKey(itemType), value);
  // Sent after the field and the store are updated, so a listener reads the new count.
  if (value != old) Send::SendMsg(SendType::GameItemRefresh);
}

GameItemProxy::GameItemProxy() {
  items[GameItemType::Rotate] = std::make_unique<RotateItem>();
  items[GameItemType::Clear] = std::make_unique<ClearItem>();
}

GameItem* GameItemProxy::GetItemByType(GameItemType type) const {
  auto it = items.find(type);
  return it == items.end() ? nullptr : it->second.get();
}

bool GameItemProxy::ChangeItemCount(GameItemType type, int count) {
  GameItem* item = GetItemByType(type);
  if (!item) return false;
  // The count is a difference: -1 on a stock of 3 stores 2.
  item->SetItemCount(item->ItemCount() + count);
  return true;
}

bool GameItemProxy::TrySelectItem(GameItemType itemType) {
  GameItem* item = GetItemByType(itemType);
  if (!item || item->ItemCount() <= 0) return false;
  curSelectItem = item;
  Send::SendMsg(SendType::ItemTipsRefresh);
  auto& gm = GameMgr::Instance();
  gm.clickStatus = ClickStatus::ItemUse;
  // Makes GameMgr::LateUpdate drop the tap that made this selection.
  gm.lockOneFrame = true;
  return true;
}

bool GameItemProxy::TryClearSelect() {
  if (!curSelectItem) return false;
  curSelectItem = nullptr;
  GameMgr::Instance().clickStatus = ClickStatus::Normal;
  Send::SendMsg(SendType::ItemTipsRefresh);
  return true;
}
