/*
 * Draws shop entries into two views: the row of the list and the panel with an item's details. In
 * both, the constructor finds the controls by name and hooks the buttons, and a later call hands
 * over the entry to draw. A tap on a row leads to the shop manager when the item can be used, or
 * through the onLockedClick callback when it is locked. The unlock button of the panel asks the
 * entry itself to unlock.
 */
#include <array>

#include "core/Util.h"
#include "ui/screens/ItemInfoView.h"
#include "ui/screens/ShopItemView.h"

namespace {
// Icon tints, one per item id in turn, so the rows tell apart without art of their own.
constexpr std::array<engine::Color, 6> kIconTints = {{
    {0.93f, 0.94f, 0.96f, 1},
    {0.91f, 0.33f, 0.31f, 1},
    {0.98f, 0.80f, 0.25f, 1},
    {0.30f, 0.56f, 0.93f, 1},
    {0.38f, 0.78f, 0.47f, 1},
    {0.66f, 0.45f, 0.86f, 1},
}};

engine::GameObject* ObjectOf(engine::Transform* t) { return t ? t->gameObject() : nullptr; }
}  // namespace

ShopItemView::ShopItemView(engine::Ref<engine::GameObject> _itemGo) : itemGo(std::move(_itemGo)) {
  engine::GameObject* g = itemGo.get();
  if (!g) return;
  // The listener keeps a pointer to this view, so the view must stay at one address while the
  // button is wired.
  btnClick.Wire(g->GetComponent<engine::Button>(), [this] { OnClick(); });
  imgIcon = Util::GetChildControl<engine::Image>(g, "imgIcon");
  txtState = Util::GetChildControl<engine::Text>(g, "txtState");
  txtDesc = Util::GetChildControl<engine::Text>(g, "txtDesc");
  if (auto* go = ObjectOf(g->transform().Find("imgLock"))) imgLock = go->ref();
  if (auto* go = ObjectOf(g->transform().Find("imgInUse"))) imgInUse = go->ref();
}

void ShopItemView::SetData(std::shared_ptr<ShopItemInfo> itemInfo) {
  shopItemInfo = std::move(itemInfo);
  // ClearData hides the row, so a reused one has to be switched on again here.
  Util::SetExpandActive(itemGo, true);
  Refresh();
}

void ShopItemView::Refresh() {
  if (!shopItemInfo) return;
  const ShopItemState state = shopItemInfo->itemState;
  if (auto* icon = imgIcon.get()) {
    const int id = shopItemInfo->ItemId();
    // Id 7 takes tint 7 % 6 = 1, and id -7 the same one, because the sign is dropped before the
    // cast to an unsigned type.
    icon->color = kIconTints[size_t(id < 0 ? -id : id) % kIconTints.size()];
  }
  Util::SetText(txtState.get(), state == ShopItemState::InUse    ? "In use"
                                : state == ShopItemState::CanUse ? "Tap to use"
                                                                 : "Locked");
  if (auto* desc = txtDesc.get()) {
    Util::SetExpandActive(desc->gameObject(), state == ShopItemState::Lock);
    if (state == ShopItemState::Lock)
      Util::SetTextFormat(desc, shopItemInfo->GetDescKey(), shopItemInfo->GetDescArgs());
  }
  Util::SetExpandActive(imgLock, state == ShopItemState::Lock);
  Util::SetExpandActive(imgInUse, state == ShopItemState::InUse);
}

void ShopItemView::ClearData() {
  // Without an entry, Refresh and OnClick return at once, so an emptied row neither draws nor
  // reacts.
  shopItemInfo.reset();
  Util::SetExpandActive(itemGo, false);
}

void ShopItemView::OnClick() {
  if (!shopItemInfo) return;
  if (shopItemInfo->itemState == ShopItemState::Lock) {
    // Calling an empty std::function throws, and a row made without a callback has one.
    if (onLockedClick) onLockedClick(shopItemInfo);
    return;
  }
  if (shopItemInfo->itemState != ShopItemState::CanUse) return;
  // The row does not redraw itself here; ShopWindow redraws the rows when it gets UseItemChange.
  ShopMgr::Instance().SetUseItemId(shopItemInfo->ItemId());
}

ItemInfoView::ItemInfoView(engine::Ref<engine::GameObject> _go) : go(std::move(_go)) {
  engine::GameObject* g = go.get();
  txtDesc = Util::GetChildControl<engine::Text>(g, "Message/info");
  txtProgress = Util::GetChildControl<engine::Text>(g, "Message/process");
  btnClose.Wire(Util::GetChildControl<engine::Button>(g, "Button/btnOK"), [this] { OnCloseClick(); });
  btnUnLock.Wire(Util::GetChildControl<engine::Button>(g, "Button/btnUnlock"), [this] { OnUnLockClick(); });
  Util::SetExpandActive(go, false);
}

void ItemInfoView::OpenInfo(std::shared_ptr<ShopItemInfo> _itemInfo) {
  itemInfo = std::move(_itemInfo);
  Util::SetExpandActive(go, true);
  if (!itemInfo) return;
  Util::SetTextFormat(txtDesc.get(), itemInfo->GetDescKey(), itemInfo->GetDescArgs());
  Util::SetText(txtProgress.get(), itemInfo->GetProgress());
  Util::SetExpandActive(btnUnLock.gameObject(), itemInfo->itemState == ShopItemState::Lock);
}

void ItemInfoView::OnUnLockClick() {
  if (!itemInfo) return;
  // Any other result leaves the panel open, with the condition still on it.
  if (itemInfo->TryUnLockItem() == UnLockItemResult::Success) Util::SetExpandActive(go, false);
}

void ItemInfoView::OnCloseClick() { Util::SetExpandActive(go, false); }
