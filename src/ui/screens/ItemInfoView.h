// The detail panel of a shop item: its condition, progress and an unlock button.
#pragma once

#include <memory>

#include "engine/object.h"
#include "engine/ui.h"
#include "progression/ShopMgr.h"
#include "ui/screens/ViewButton.h"

class ItemInfoView {
 public:
  // Finds "Message/info", "Message/process", "Button/btnOK" (close) and "Button/btnUnlock",
  // wires the buttons and hides the panel.
  explicit ItemInfoView(engine::Ref<engine::GameObject> _go);
  ItemInfoView(const ItemInfoView&) = delete;
  ItemInfoView& operator=(const ItemInfoView&) = delete;

  engine::Ref<engine::GameObject> go;
  std::shared_ptr<ShopItemInfo> itemInfo;
  engine::Ref<engine::Text> txtDesc;
  engine::Ref<engine::Text> txtProgress;
  ViewButton btnClose;
  ViewButton btnUnLock;

  // Shows the panel for the item; the unlock button only while it is locked.
  void OpenInfo(std::shared_ptr<ShopItemInfo> _itemInfo);
  // Closes the panel when the unlock went through; stays open otherwise.
  void OnUnLockClick();
  void OnCloseClick();
  bool IsShown() const { return go && go->activeSelf(); }
};
