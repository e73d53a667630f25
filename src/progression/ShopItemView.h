// One row of the shop list: tapping an unlocked row makes its item the one in use.
#pragma once

#include <memory>

#include "engine/object.h"
#include "progression/ShopMgr.h"
#include "progression/ViewButton.h"

class ShopItemView {
 public:
  // Wires the row's own button.
  explicit ShopItemView(engine::Ref<engine::GameObject> _itemGo);
  ShopItemView(const ShopItemView&) = delete;
  ShopItemView& operator=(const ShopItemView&) = delete;

  engine::Ref<engine::GameObject> itemGo;
  std::shared_ptr<ShopItemInfo> shopItemInfo;
  ViewButton btnClick;

  void SetData(std::shared_ptr<ShopItemInfo> itemInfo);
  void Refresh() {}
  void ClearData();
  // Only an unlocked item that is not in use can be chosen.
  void OnClick();
};
