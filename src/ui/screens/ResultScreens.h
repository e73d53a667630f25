// The windows that end a play: the defeat window (free restart, or a rewarded advertisement for
// five more moves or one Clear item), the victory window (on to the next level) and the window of
// the top-level GameOver state.
#pragma once

#include "engine/object.h"
#include "engine/ui.h"
#include "engine/ui_events.h"
#include "gameflow/GameTypes.h"
#include "ui/BaseWindow.h"

class DefeatWindow : public BaseWindowWrapper<DefeatWindow> {
 public:
  static constexpr const char* kAdName = "Defeat_TryAgain";
  static constexpr const char* kAgainOnlyBlue = "Try again\n+1ClearItem";
  static constexpr const char* kAgainMoves = "Try again\n+5moves";
  static constexpr const char* kMovesTip = "Insufficient moves!";
  static constexpr int kBoughtMoves = 5;

  engine::Ref<engine::Button> btnResume;    // "DefeatWindow/bg/btnresume": restart for free
  engine::Ref<engine::Button> btnAgain;     // "DefeatWindow/bg/btnagain": the paid continue
  engine::Ref<engine::Text> txtAgain;       // "Text" under the again button
  engine::Ref<engine::Text> txtDefeatTips;  // "DefeatWindow/bg/txtDefeatTips"
  DefeatState defeatState = DefeatState::OnlyBlue;

  void InitCtrl() override;
  // Every opening starts from the only-blue offer; a loss by moves then switches it.
  void OnPreOpen() override;
  void OnOpen() override {}
  void InitMsg() override;
  void ClearMsg() override;

  void SetDefeatState(DefeatState state);
  void OnResume();
  void OnAgain();
  // The advertisement paid out: play goes on on the same board.
  void SuccessAD();

 private:
  engine::ListenerId resumeClick_ = 0, againClick_ = 0;
};

class VictoryWindow : public BaseWindowWrapper<VictoryWindow> {
 public:
  engine::Ref<engine::Button> btnContinue;  // "VictoryWindow/bg/btncontinue"

  void InitCtrl() override;
  void OnPreOpen() override {}
  void OnOpen() override {}
  void InitMsg() override;
  void ClearMsg() override;
  // The level numbers moved on when the win was found, so loading the level starts the next.
  void OnContinue();

 private:
  engine::ListenerId continueClick_ = 0;
};

// Only its template: nothing in normal play enters the GameOver state.
class GameOverWindow : public BaseWindowWrapper<GameOverWindow> {
 public:
  void InitCtrl() override {}
  void OnPreOpen() override {}
  void OnOpen() override {}
  void InitMsg() override {}
  void ClearMsg() override {}
};
