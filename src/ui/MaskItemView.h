// One reusable dimming mask. The window manager keeps a pool of them and lends one to each
// masked window while it is open; masks are never destroyed.
#pragma once

#include "engine/object.h"
#include "ui/WindowTypes.h"

class MaskItemView {
 public:
  explicit MaskItemView(engine::Ref<engine::GameObject> itemGO);

  engine::Ref<engine::GameObject> ItemGO;
  UIMaskState State = UIMaskState::None;

  // Lends the mask to the window `winTR`: same layer and parent, directly behind it, shown.
  void SetData(engine::Transform* winTR);
  // Frees the mask and hides it; it stays where it was.
  void ClearData();
};
