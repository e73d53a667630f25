/*
 * Connects shop entries to the screen. A row picks the item to use, and the info panel shows one
 * entry's text and progress and asks for its unlock. Both act through ShopItemInfo and ShopMgr and
 * store nothing themselves.
 */
#include "core/Util.h"
#include "progression/ItemInfoView.h"
#include "progression/ShopItemView.h"

ShopItemView::ShopItemView(engine::Ref<engine::GameObject> _itemGo) : itemGo(std::move(_itemGo)) {
  if (auto* g = itemGo.get()) btnClick.Wire(g->GetComponent<engine::Button>(), [this] { OnClick(); });
}

void ShopItemView::SetData(std::shared_ptr<ShopItemInfo> itemInfo) {
  shopItemInfo = std::move(itemInfo);
  Util::SetExpandActive(itemGo, true);
}

void ShopItemView::ClearData() {
  shopItemInfo.reset();
  Util::SetExpandActive(itemGo, false);
}

void ShopItemView::OnClick() {
  // Tests the cached state, so the entry must have been refreshed after an unlock or a change of
  // the item in use for the tap to act on it.
  if (!shopItemInfo || shopItemInfo->itemState != ShopItemState::CanUse) return;
  ShopMgr::Instance().SetUseItemId(shopItemInfo->ItemId());
}

ItemInfoView::ItemInfoView(engine::Ref<engine::GameObject> _go) : go(std::move(_go)) {
  engine::GameObject* g = go.get();
  txtDesc = Util::GetChildControl<engine::Text>(g, "Message/info");
  txtProgress = Util::GetChildControl<engine::Text>(g, "Message/process");
  btnClose.Wire(Util::GetChildControl<engine::Button>(g, "Button/btnOK"), [this] { OnCloseClick(); });
  btnUnLock.Wire(Util::GetChildControl<engine::Button>(g, "Button/btnUnlock"), [this] { OnUnLockClick(); });
  // The panel starts hidden and appears through OpenInfo.
  Util::SetExpandActive(go, false);
}

void ItemInfoView::OpenInfo(std::shared_ptr<ShopItemInfo> _itemInfo) {
  itemInfo = std::move(_itemInfo);
  Util::SetExpandActive(go, true);
  if (!itemInfo) return;
  // Both texts are filled once per opening; a later change of gold or task counters does not show
  // until OpenInfo runs again.
  if (auto* t = txtDesc.get()) t->SetText(itemInfo->GetDesc());
  if (auto* t = txtProgress.get()) t->SetText(itemInfo->GetProgress());
  Util::SetExpandActive(btnUnLock.gameObject(), itemInfo->itemState == ShopItemState::Lock);
}

void ItemInfoView::OnUnLockClick() {
  if (!itemInfo) return;
  // Closes only when the request was sent. With an unmet condition the panel stays open, still
  // showing the progress.
  if (itemInfo->TryUnLockItem() == UnLockItemResult::Success) Util::SetExpandActive(go, false);
}

void ItemInfoView::OnCloseClick() { Util::SetExpandActive(go, false); }
