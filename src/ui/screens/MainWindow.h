// The in-game heads-up screen, open for the whole run from the moment the game reaches its main
// state. It holds the main panel, the developer panel (test builds only) and the tutorial
// pointer, which it places over a tile of the board or over an item button when the tutorial
// asks for it.
#pragma once

#include <memory>

#include "core/Send.h"
#include "engine/camera.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "ui/BaseWindow.h"
#include "ui/screens/MainWin_DebugPanel.h"
#include "ui/screens/MainWin_MainPanel.h"

class MainWindow : public BaseWindowWrapper<MainWindow> {
 public:
  MainWindow() = default;
  // A copy is a fresh, closed window: its panels are made by its own creation step.
  MainWindow(const MainWindow& o) : BaseWindowWrapper<MainWindow>(o) {}

  std::unique_ptr<MainWin_DebugPanel> debugPanel;  // never created by the game (a developer tool)
  std::unique_ptr<MainWin_MainPanel> mainPanel;
  engine::Ref<engine::GameObject> tutorialTips;    // the pointer, child "Click"
  engine::Ref<engine::RectTransform> tipsElement;  // its rectangle
  engine::Ref<engine::Camera> uiCamera;            // renders the window's canvas

  // What the pointer shows, for the state report: a scene object (a tile), or an item button
  // (0 rotate, 1 hammer; -1 none).
  engine::Ref<engine::Transform> tipsTarget;
  int tipsItem = -1;

  void InitCtrl() override;
  void OnPreOpen() override;
  void OnOpen() override {}
  void InitMsg() override;
  void ClearMsg() override;

  // [0] bool shown; [1] the target's transform (Ref<Transform>) when shown.
  void ShowTips(const SendArgs& objs);
  // [0] bool shown; [1] int: 0 the rotate button, anything else the hammer.
  void ShowTips_ItemVer(const SendArgs& objs);

  bool PointerShown() const { return tutorialTips && tutorialTips->activeSelf(); }

 private:
  void HidePointer();
};
