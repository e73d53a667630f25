#include "ui/MaskItemView.h"

MaskItemView::MaskItemView(engine::Ref<engine::GameObject> itemGO) : ItemGO(std::move(itemGO)) {}

void MaskItemView::SetData(engine::Transform* winTR) {
  if (!winTR || !ItemGO) return;
  engine::GameObject& go = *ItemGO;
  go.SetLayer(winTR->gameObject()->layer());
  go.SetName("Mask");
  go.transform().SetParent(winTR->parent(), false);
  // The mask takes the window's place and the window moves up one, so nothing lies between.
  int index = winTR->GetSiblingIndex();
  go.transform().SetSiblingIndex(index);
  winTR->SetSiblingIndex(index + 1);
  State = UIMaskState::Use;
  go.SetActive(true);
}

void MaskItemView::ClearData() {
  State = UIMaskState::None;
  if (ItemGO) ItemGO->SetActive(false);
}
