// The shop: one row per shop entry, laid out in a grid. Tapping an unlocked row puts its item
// in use; tapping a locked one opens the item's details (condition, progress, unlock button).
//
//   ShopMgr::Instance().Init();                       // the rows come from its entries
//   WindowMgr::Instance().OpenWindow<ShopWindow>();
#pragma once

#include <memory>
#include <vector>

#include "core/Send.h"
#include "engine/math.h"
#include "engine/ui.h"
#include "engine/ui_events.h"
#include "ui/screens/ItemInfoView.h"
#include "ui/screens/ShopItemView.h"
#include "ui/BaseWindow.h"

class ShopWindow : public BaseWindowWrapper<ShopWindow> {
 public:
  ShopWindow() = default;
  // A copy takes the layout settings only; rows and controls belong to each window.
  ShopWindow(const ShopWindow& o) : BaseWindowWrapper<ShopWindow>(o), columns(o.columns), spacing(o.spacing) {}

  // Row views in entry order; rows beyond the entries are kept hidden for later use.
  std::vector<std::unique_ptr<ShopItemView>> itemProxyList;
  engine::Ref<engine::GameObject> itemPrefab;       // "Panel/items/item", hidden template row
  engine::Ref<engine::GameObject> transListParent;  // "Panel/items"
  engine::Ref<engine::Button> btnClose;             // "btnClose"
  std::unique_ptr<ItemInfoView> itemInfoView;       // "ItemInfo", the details of a locked item

  // Grid of the rows: cells per line, and the gap between cells in canvas units. The template
  // row's own place is the first cell.
  int columns = 3;
  engine::Vector2 spacing{30, 30};

  void InitCtrl() override;
  void OnPreOpen() override;
  void OnOpen() override {}
  void InitMsg() override;
  void ClearMsg() override;

  // Binds row i to entry i of the shop, making rows as needed, with every entry's state
  // refreshed first so the rows show the item in use as it is now.
  void RefreshList();
  void OnUseItemChange(const SendArgs& objs);
  void OnUnLockItem(const SendArgs& objs);
  void OnCloseClick();
  void OnLockedItemClick(const std::shared_ptr<ShopItemInfo>& info);

 private:
  void PlaceRow(engine::GameObject& row, int index, int count) const;
  engine::ListenerId closeListener_ = 0;
};
