/*
 * Keeps a grid of rows in step with the shop manager's entries. InitCtrl finds the controls and
 * the template row; opening the window, a change of the item in use and an unlock then all lead to
 * RefreshList, which reuses the rows it has and copies the template for those it lacks. A tap on a
 * locked row comes back through the row's callback and opens the details panel.
 */
#include "ui/screens/ShopWindow.h"

#include <algorithm>

#include "core/Util.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "ui/GridLayout.h"
#include "ui/WindowMgr.h"

HEXODUS_COMPONENT(ShopWindow, [](ShopWindow& w, engine::FieldReader& f) {
  // A line of the grid needs at least one cell, so a setting of 0 or less becomes 1.
  w.columns = std::max(1, f.Int("columns", w.columns));
  w.spacing = f.Vec2("spacing", w.spacing);
});

void ShopWindow::InitCtrl() {
  engine::GameObject* root = gameObject();
  itemPrefab = Util::GetChildObject(root, "Panel/items/item");
  // The template sits among the rows it is copied for, so left visible it would show as an extra
  // row.
  Util::SetExpandActive(itemPrefab, false);
  transListParent = Util::GetChildObject(root, "Panel/items");
  btnClose = Util::GetChildControl<engine::Button>(root, "btnClose");
  if (auto info = Util::GetChildObject(root, "ItemInfo")) itemInfoView = std::make_unique<ItemInfoView>(info);
  if (!itemPrefab || !transListParent) engine::Log::Error("ShopWindow: no row template \"Panel/items/item\"");
}

void ShopWindow::OnPreOpen() {
  // Closes details left open on an earlier visit.
  if (itemInfoView) itemInfoView->OnCloseClick();
  RefreshList();
}

void ShopWindow::InitMsg() {
  Send::RegisterMsg(SendType::UseItemChange, BroadcastCallBack::Of(this, &ShopWindow::OnUseItemChange));
  Send::RegisterMsg(SendType::UnLockItemSuccess, BroadcastCallBack::Of(this, &ShopWindow::OnUnLockItem));
  if (btnClose) closeListener_ = btnClose->onClick.AddListener([this] { OnCloseClick(); });
}

void ShopWindow::ClearMsg() {
  // Must name the same object and method as InitMsg; a message registered there and left out here
  // would keep pointing at this window.
  Send::UnregisterMsg(SendType::UseItemChange, BroadcastCallBack::Of(this, &ShopWindow::OnUseItemChange));
  Send::UnregisterMsg(SendType::UnLockItemSuccess, BroadcastCallBack::Of(this, &ShopWindow::OnUnLockItem));
  if (btnClose) btnClose->onClick.RemoveListener(closeListener_);
  closeListener_ = 0;
}

void ShopWindow::RefreshList() {
  // A copy: binding a row must not see the list change under it.
  const auto list = ShopMgr::Instance().itemInfoList;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i >= itemProxyList.size()) {
      // Without a template the rows already made still get their entries; the loop ends at the
      // first row that would have to be made.
      if (!itemPrefab || !transListParent) break;
      auto row = engine::GameObject::Instantiate(*itemPrefab, &transListParent->transform(), false);
      auto view = std::make_unique<ShopItemView>(row);
      // The row belongs to this window through itemProxyList, so the captured pointer outlives it.
      view->onLockedClick = [this](const std::shared_ptr<ShopItemInfo>& info) { OnLockedItemClick(info); };
      itemProxyList.push_back(std::move(view));
    }
    // Choosing an item leaves the entries' states behind; without this the old item would
    // still show (and count) as in use, and could never be chosen again.
    list[i]->Refresh();
    if (auto* row = itemProxyList[i]->itemGo.get()) PlaceRow(*row, int(i), int(list.size()));
    itemProxyList[i]->SetData(list[i]);
  }
  // With 5 entries and 7 rows, rows 5 and 6 are emptied.
  for (size_t i = list.size(); i < itemProxyList.size(); ++i) itemProxyList[i]->ClearData();
}

void ShopWindow::PlaceRow(engine::GameObject& row, int index, int count) const {
  ui_layout::PlaceInGrid(row, itemPrefab.get(), index, count, columns, spacing);
}

void ShopWindow::OnUseItemChange(const SendArgs&) { RefreshList(); }

void ShopWindow::OnUnLockItem(const SendArgs&) { RefreshList(); }

void ShopWindow::OnCloseClick() { WindowMgr::Instance().CloseWindow<ShopWindow>(); }

void ShopWindow::OnLockedItemClick(const std::shared_ptr<ShopItemInfo>& info) {
  if (itemInfoView) itemInfoView->OpenInfo(info);
}
