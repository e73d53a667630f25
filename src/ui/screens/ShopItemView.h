// One row of the shop list: tapping an unlocked row makes its item the one in use.
#pragma once

#include <functional>
#include <memory>

#include "engine/object.h"
#include "engine/ui.h"
#include "progression/ShopMgr.h"
#include "ui/screens/ViewButton.h"

class ShopItemView {
 public:
  // Wires the row's own button and finds its optional labels: "imgIcon", "txtState",
  // "txtDesc" and the marks "imgLock" and "imgInUse".
  explicit ShopItemView(engine::Ref<engine::GameObject> _itemGo);
  ShopItemView(const ShopItemView&) = delete;
  ShopItemView& operator=(const ShopItemView&) = delete;

  engine::Ref<engine::GameObject> itemGo;
  std::shared_ptr<ShopItemInfo> shopItemInfo;
  ViewButton btnClick;
  engine::Ref<engine::Image> imgIcon;
  engine::Ref<engine::Text> txtState;
  engine::Ref<engine::Text> txtDesc;
  engine::Ref<engine::GameObject> imgLock;
  engine::Ref<engine::GameObject> imgInUse;
  // A tap on a locked row goes here (the shop shows the item's unlock details).
  std::function<void(const std::shared_ptr<ShopItemInfo>&)> onLockedClick;

  // Stores the entry, shows the row and draws it.
  void SetData(std::shared_ptr<ShopItemInfo> itemInfo);
  // Draws the entry's state as it stands: the state label, the condition while locked.
  void Refresh();
  void ClearData();
  // Only an unlocked item that is not in use can be chosen; a locked one asks for its details.
  void OnClick();
};
