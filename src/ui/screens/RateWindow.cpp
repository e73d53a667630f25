/*
 * Wires the two buttons of the rating request: both close the window, and yes first asks ToolMgr
 * to show the rating dialog.
 */
#include "ui/screens/RateWindow.h"

#include "core/ToolMgr.h"
#include "engine/registry.h"
#include "ui/screens/ScreenControls.h"

HEXODUS_COMPONENT(RateWindow);

void RateWindow::InitCtrl() {
  btnYes = screens::FindControl<engine::Button>(gameObject(), "Root/bg/bg_box/Btn_Yes", "RateWindow");
  btnNo = screens::FindControl<engine::Button>(gameObject(), "Root/bg/bg_box/Btn_No", "RateWindow");
}

void RateWindow::InitMsg() {
  yesClick_ = screens::AddClick(btnYes, [this] { OnYesClick(); });
  noClick_ = screens::AddClick(btnNo, [this] { OnNoClick(); });
}

void RateWindow::ClearMsg() {
  // RemoveClick also sets the id to 0, so clearing twice does not remove a listener twice.
  screens::RemoveClick(btnYes, yesClick_);
  screens::RemoveClick(btnNo, noClick_);
}

void RateWindow::OnYesClick() {
  ToolMgr::Instance().ShowRate();
  CloseWindow();
}

void RateWindow::OnNoClick() { CloseWindow(); }
