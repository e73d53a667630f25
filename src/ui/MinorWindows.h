// Windows with no behaviour of their own: the battle screen (opened by the Battle state), and
// the pause dialog, which nothing opens yet. The settings window is in ui/screens.
#pragma once

#include "ui/BaseWindow.h"

class BattleWindow : public BaseWindowWrapper<BattleWindow> {
 public:
  void InitCtrl() override {}
  void OnPreOpen() override {}
  void OnOpen() override {}
  void OnClose() override { BaseWindow::OnClose(); }
  void InitMsg() override {}
  void ClearMsg() override {}
};

class PauseWindow : public BaseWindowWrapper<PauseWindow> {
 public:
  void InitCtrl() override {}
  void OnPreOpen() override {}
  void OnOpen() override {}
  void OnClose() override { BaseWindow::OnClose(); }
  void InitMsg() override {}
  void ClearMsg() override {}
};
