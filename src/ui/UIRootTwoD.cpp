/*
 * Keeps the one UI root and puts windows on its layers. Awake claims the shared slot, looks up the
 * four canvases and connects the ad message to the tip window; OnDestroy gives the slot back.
 * SortWindow relies on those canvases, so it moves nothing before Awake has run.
 */
#include "ui/UIRootTwoD.h"

#include "core/Util.h"
#include "sdk/ads/AdManager.h"
#include "ui/CVMsgTipWindow.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"

HEXODUS_COMPONENT(UIRootTwoD);

namespace {
// A function-local static is built on first use, whatever order the program's other statics are
// initialised in.
engine::Ref<UIRootTwoD>& slot() {
  static engine::Ref<UIRootTwoD> instance;
  return instance;
}
const engine::AutoReset resetRoot([] { slot().reset(); });
}  // namespace

engine::Ref<UIRootTwoD> UIRootTwoD::Instance() { return slot(); }

void UIRootTwoD::Awake() {
  if (slot() && slot().get() != this) {
    engine::Log::Info(" UIRoot2D Already Awaked !!! ");
    engine::GameObject::Destroy(gameObject());
    return;
  }
  slot() = engine::Ref<UIRootTwoD>(this);
  normalCanvas = Util::GetChildControl<engine::Canvas>(gameObject(), "NormalPanel");
  modalCanvas = Util::GetChildControl<engine::Canvas>(gameObject(), "ModalPanel");
  tipCanvas = Util::GetChildControl<engine::Canvas>(gameObject(), "TipsPanel");
  systemCanvas = Util::GetChildControl<engine::Canvas>(gameObject(), "SystemPanel");
  if (!transform().parent()) engine::GameObject::DontDestroyOnLoad(gameObject());
  // The ad facade tells the player through the tip window; the tip exists once the UI does.
  AdManager::SetShowNoAdTip([](const std::string& text) {
    // The tip window is looked up per message, so it is not created until the first one.
    if (auto tip = CVMsgTipWindow::Instance()) tip->ShowTip(text);
  });
}

void UIRootTwoD::OnDestroy() {
  // A second root destroyed by Awake also gets here and must not empty the slot of the root that
  // stays.
  if (slot().get() == this) slot().reset();
}

engine::Canvas* UIRootTwoD::CanvasOf(WindowType winType) const {
  switch (winType) {
    case WindowType::Normal: return normalCanvas.get();
    case WindowType::Modal: return modalCanvas.get();
    case WindowType::Tips: return tipCanvas.get();
    case WindowType::System: return systemCanvas.get();
  }
  // Reached by values outside the enumeration, such as the -1 that WindowInfo stores for an
  // unknown layer name.
  return nullptr;
}

void UIRootTwoD::SortWindow(engine::Transform* winTransform, WindowType winType) {
  if (!winTransform) return;
  if (engine::Canvas* c = CanvasOf(winType)) winTransform->SetParent(&c->transform(), false);
}
