// A short notice that closes by itself: shown for `closeTime` seconds of game time, then its
// animator plays "Close" and the window closes 0.5 s later. The close button cuts the display
// time short. Both timers stop while the game's time scale is 0.
//
//   CVMsgTipWindow::Instance()->ShowTip("Please wait, AD not ready");
#pragma once

#include <string>
#include <vector>

#include "engine/media.h"
#include "engine/routine.h"
#include "engine/ui.h"
#include "engine/ui_events.h"
#include "ui/BaseWindow.h"

class CVMsgTipWindow : public BaseWindowWrapper<CVMsgTipWindow> {
 public:
  static constexpr float kCloseDelay = 0.5f;  // seconds between the "Close" trigger and the close

  engine::Ref<engine::Text> txtTitle;     // "Root/imgBG/txtTitle"
  engine::Ref<engine::Animator> m_anim;   // "Root/imgBG"
  engine::Ref<engine::Button> btnClose;   // "Root/btnClose"
  float curTime = 0;                      // seconds shown
  float closeTime = 1.5f;                 // display time before closing starts
  engine::RoutineHandle coDelay;          // the closing delay while it runs

  // Shows the localised text of key `titleStr` formatted with `objs`, opening the tip if it is
  // closed. On an open tip only the text changes; its display time runs on.
  void ShowTip(const std::string& titleStr, const std::vector<std::string>& objs = {});
  void ShowNoAdTip() { ShowTip("No Ad Ready!"); }

  bool ClosingDelayRuns() const { return coDelay.IsRunning(); }

  void InitCtrl() override;
  void OnPreOpen() override;
  void OnOpen() override;
  void InitMsg() override;
  void ClearMsg() override;
  void Update() override;

 private:
  void OnCloseClick();
  void StopDelay();
  static engine::Routine CoDelayClose(engine::Ref<CVMsgTipWindow> self, float seconds);
  engine::ListenerId closeListener_ = 0;
  // The frame in which the tip was opened or its close button tapped: that frame's time went by
  // before either happened, so the count starts with the next frame.
  int quietFrame_ = -1;
};
