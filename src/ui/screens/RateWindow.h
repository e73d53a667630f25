// The one-time request for a store rating. Yes hands over to the platform's rating dialog; no
// only closes. The answer is not kept: asking once is the rate manager's business.
#pragma once

#include "engine/object.h"
#include "engine/ui_events.h"
#include "ui/BaseWindow.h"

class RateWindow : public BaseWindowWrapper<RateWindow> {
 public:
  engine::Ref<engine::Button> btnYes;  // "Root/bg/bg_box/Btn_Yes"
  engine::Ref<engine::Button> btnNo;   // "Root/bg/bg_box/Btn_No"

  void InitCtrl() override;
  void OnPreOpen() override {}
  void OnOpen() override {}
  void InitMsg() override;
  void ClearMsg() override;

  void OnYesClick();
  void OnNoClick();

 private:
  engine::ListenerId yesClick_ = 0, noClick_ = 0;
};
