/*
 * Hosts the main panel and moves a single tutorial pointer around the screen. InitCtrl finds the
 * parts, OnPreOpen picks the camera used for converting positions, and InitMsg joins the panel and
 * the two pointer messages to the bus. One message points at an object on the board, the other at
 * a button of the panel; both share the pointer object, and tipsTarget and tipsItem record which
 * of them is in effect. A false first argument in either message hides the pointer.
 */
#include "ui/screens/MainWindow.h"

#include "gameflow/HelpMgr.h"
#include "ui/screens/RuleCaption.h"

#include "engine/registry.h"
#include "ui/screens/ScreenControls.h"

HEXODUS_COMPONENT(MainWindow);

namespace {
constexpr const char* kMainWindowOwner = "MainWindow";
}

void MainWindow::InitCtrl() {
  auto* go = gameObject();
  if (auto panel = screens::FindObject(go, "MainWindow", kMainWindowOwner))
    mainPanel = std::make_unique<MainWin_MainPanel>(panel.get());
  tutorialTips = screens::FindObject(go, "Click", kMainWindowOwner);
  if (tutorialTips)
    tipsElement = engine::Ref<engine::RectTransform>(dynamic_cast<engine::RectTransform*>(&tutorialTips->transform()));
  // Runs after tipsElement is set, because it also moves the pointer back to the origin.
  HidePointer();
  RuleCaption::Instance().Bind(screens::FindObject(go, "RuleCaption", kMainWindowOwner).get());

  // The developer panel has its slot, but the control setup never creates it: in the game
  // nothing of it is active, whatever the SDK settings say.
  if (auto panelGO = Util::GetChildControl<engine::Transform>(go, "DebugPanel")) panelGO->gameObject()->SetActive(false);
  if (auto show = Util::GetChildControl<engine::Transform>(go, "btnHide")) show->gameObject()->SetActive(false);
}

void MainWindow::OnPreOpen() {
  // The canvas is taken from the window's own rect transform, or else searched for among the
  // parents. Without one uiCamera is cleared, so no camera from an earlier opening lingers.
  engine::Canvas* canvas = nullptr;
  if (auto* rect = dynamic_cast<engine::RectTransform*>(&transform()))
    canvas = rect->canvas();
  else if (auto c = gameObject()->GetComponentInParent<engine::Canvas>())
    canvas = c.get();
  uiCamera = canvas ? canvas->worldCamera() : engine::Ref<engine::Camera>();
}

void MainWindow::InitMsg() {
  // Both panels are optional: the debug panel is not created by InitCtrl, and the main panel only
  // when its object is found.
  if (debugPanel) debugPanel->InitMsg();
  if (mainPanel) mainPanel->InitMsg();
  Send::RegisterMsg(SendType::SetTutorialTips, BroadcastCallBack::Of(this, &MainWindow::ShowTips));
  Send::RegisterMsg(SendType::SetItemTutorialTips, BroadcastCallBack::Of(this, &MainWindow::ShowTips_ItemVer));
}

void MainWindow::ClearMsg() {
  if (debugPanel) debugPanel->ClearMsg();
  if (mainPanel) mainPanel->ClearMsg();
  Send::UnregisterMsg(SendType::SetTutorialTips, BroadcastCallBack::Of(this, &MainWindow::ShowTips));
  Send::UnregisterMsg(SendType::SetItemTutorialTips, BroadcastCallBack::Of(this, &MainWindow::ShowTips_ItemVer));
}

void MainWindow::HidePointer() {
  screens::SetActive(tutorialTips, false);
  if (tipsElement) tipsElement->SetLocalPosition(engine::Vector3{});
  tipsTarget.reset();
  // -1 means that no button is pointed at; 0 is a valid value, the rotate button.
  tipsItem = -1;
}

void MainWindow::ShowTips(const SendArgs& objs) {
  // Arguments: [0] bool show, [1] the transform to point at, read only when showing.
  if (!objs.Get<bool>(0)) {
    HidePointer();
    return;
  }
  auto target = objs.Get<engine::Ref<engine::Transform>>(1);
  screens::SetActive(tutorialTips, true);
  tipsTarget = target;
  // A board target and a button exclude each other, so setting one clears the other.
  tipsItem = -1;
  auto board = engine::Camera::main();
  // If the position cannot be worked out, the pointer is still shown and the target recorded; it
  // just stays where it was.
  if (!target || !board || !tipsElement) return;
  // Board camera to the screen, then the screen into the pointer's own UI plane.
  engine::Vector3 sp = board->WorldToScreenPoint(target->position());
  // The raw screen position is the fallback when the parent is no rect transform or the conversion
  // fails.
  engine::Vector3 local{sp.x, sp.y, 0};
  if (auto* parent = dynamic_cast<engine::RectTransform*>(tipsElement->parent())) {
    engine::Vector2 p;
    if (engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*parent, {sp.x, sp.y}, uiCamera.get(), p))
      local = {p.x, p.y, 0};
  }
  tipsElement->SetLocalPosition(local);
}

void MainWindow::ShowTips_ItemVer(const SendArgs& objs) {
  if (!objs.Get<bool>(0)) {
    HidePointer();
    return;
  }
  // [1] int: 0 is the rotate button, kRestartPointer the restart button, anything else the hammer.
  int item = objs.Get<int>(1);
  screens::SetActive(tutorialTips, true);
  tipsTarget.reset();
  // Hints point at the restart button too; every other id is one of the two items.
  bool restart = item == HelpMgr::kRestartPointer;
  // Item ids are folded to 0 or 1, while the restart id is kept as it is: an item of 3 would be
  // stored as 1, if 3 is not the restart id.
  tipsItem = restart ? item : item != 0 ? 1 : 0;
  if (!mainPanel || !tipsElement) return;
  const auto& button = restart ? mainPanel->btnRestart : item != 0 ? mainPanel->btnRemove : mainPanel->btnRotation;
  if (!button) return;
  // The button's local position is copied without conversion, so the button's parent and the
  // pointer's parent must share the same origin and scale, or the pointer lands beside the button.
  engine::Vector3 p = button->transform().localPosition();
  tipsElement->SetLocalPosition({p.x, p.y, 0});
}
