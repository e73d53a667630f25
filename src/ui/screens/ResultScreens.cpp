/*
 * Finds and wires the controls of the defeat and victory windows and sends the player's choice to
 * GameMgr. The game flow reaches the defeat window through a handler that InitCtrl installs in
 * ResultWindows; the state it passes picks the button label and is kept, because SuccessAD reads
 * it later to decide which reward to give. Leaving by resume or continue closes the window and
 * loads a level.
 */
#include "ui/screens/ResultScreens.h"

#include "engine/registry.h"
#include "gameflow/HelpMgr.h"
#include "gameflow/GameMgr.h"
#include "gameflow/ResultWindows.h"
#include "sdk/ads/AdManager.h"
#include "ui/screens/ScreenControls.h"

HEXODUS_COMPONENT(DefeatWindow);
HEXODUS_COMPONENT(VictoryWindow);
HEXODUS_COMPONENT(GameOverWindow);

// ---------------------------------------------------------------- defeat

void DefeatWindow::InitCtrl() {
  auto* go = gameObject();
  btnResume = screens::FindControl<engine::Button>(go, "DefeatWindow/bg/btnresume", "DefeatWindow");
  btnAgain = screens::FindControl<engine::Button>(go, "DefeatWindow/bg/btnagain", "DefeatWindow");
  // The label is looked up under the button, so without the button it stays empty and is not
  // logged a second time.
  if (btnAgain) txtAgain = screens::FindControl<engine::Text>(btnAgain->gameObject(), "Text", "DefeatWindow");
  txtDefeatTips = screens::FindControl<engine::Text>(go, "DefeatWindow/bg/txtDefeatTips", "DefeatWindow");
  // The game flow tells the open window what it offers (a loss by moves).
  ResultWindows::defeatStateHandler = [self = engine::Ref<DefeatWindow>(this)](DefeatState s) {
    if (self) self->SetDefeatState(s);
  };
}

void DefeatWindow::OnPreOpen() {
  // SetDefeatState only ever turns the tip on, so it must be hidden here or a loss by moves would
  // leave it showing at the next opening.
  screens::SetActive(txtDefeatTips, false);
  SetDefeatState(DefeatState::OnlyBlue);
}

void DefeatWindow::InitMsg() {
  resumeClick_ = screens::AddClick(btnResume, [this] { OnResume(); });
  againClick_ = screens::AddClick(btnAgain, [this] { OnAgain(); });
}

void DefeatWindow::ClearMsg() {
  screens::RemoveClick(btnResume, resumeClick_);
  screens::RemoveClick(btnAgain, againClick_);
}

void DefeatWindow::SetDefeatState(DefeatState state) {
  defeatState = state;
  switch (state) {
    case DefeatState::OnlyBlue:
      screens::SetText(txtAgain, kAgainOnlyBlue);
      break;
    case DefeatState::MoveCount:
      screens::SetActive(txtDefeatTips, true);
      screens::SetText(txtDefeatTips, kMovesTip);
      screens::SetText(txtAgain, kAgainMoves);
      break;
    case DefeatState::Normal:
      // Keeps the label already shown; SuccessAD pays this state with an item as well.
      break;
  }
}

void DefeatWindow::OnResume() {
  CloseWindow();
  GameMgr::Instance().LoadLevel();
}

void DefeatWindow::OnAgain() {
  // No advertisement ready: the facade shows its tip and never calls back; the window stays.
  AdManager::ShowRewardAD(
      kAdName,
      [self = engine::Ref<DefeatWindow>(this)] {
        if (self) self->SuccessAD();
      },
      nullptr);
}

void DefeatWindow::SuccessAD() {
  CloseWindow();
  auto& gm = GameMgr::Instance();
  // Only a loss by moves gets 5 moves and the result flag cleared; the other states get one item.
  if (defeatState == DefeatState::MoveCount) {
    gm.ChangeClickCount(kBoughtMoves);
    gm.isResultGames = false;
    HelpMgr::Instance().ClearHistory();  // a continue starts a new history
  } else {
    gm.ADaddItems(1);
  }
}

// ---------------------------------------------------------------- victory

void VictoryWindow::InitCtrl() {
  btnContinue = screens::FindControl<engine::Button>(gameObject(), "VictoryWindow/bg/btncontinue", "VictoryWindow");
}

void VictoryWindow::InitMsg() {
  continueClick_ = screens::AddClick(btnContinue, [this] { OnContinue(); });
}

void VictoryWindow::ClearMsg() { screens::RemoveClick(btnContinue, continueClick_); }

void VictoryWindow::OnContinue() {
  CloseWindow();
  GameMgr::Instance().LoadLevel();
}
