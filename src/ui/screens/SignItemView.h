// One row of the sign-in calendar: its claim and lock buttons, the "claimed" mark, the day and
// the reward.
#pragma once

#include <memory>

#include "engine/object.h"
#include "engine/ui.h"
#include "progression/SignMgr.h"
#include "ui/screens/ViewButton.h"

class SignItemView {
 public:
  // Finds "btnCanGet", "btnLock", "imgGet", "txtDay" and "txtReward" under the row.
  explicit SignItemView(engine::Ref<engine::GameObject> _signGo);
  SignItemView(const SignItemView&) = delete;
  SignItemView& operator=(const SignItemView&) = delete;

  engine::Ref<engine::GameObject> signGo;
  std::shared_ptr<SignInfo> signInfo;
  engine::Ref<engine::Image> imgGet;
  ViewButton btnCanGet;
  ViewButton btnLock;
  engine::Ref<engine::Text> txtDay;
  engine::Ref<engine::Text> txtReward;

  // Shows the row for this day.
  void SetData(std::shared_ptr<SignInfo> _signInfo);
  // One control per state: claim button (CanSign), lock (SignLock), mark (Signed).
  void Refresh();
  void ClearData();
  void OnGetClick();
  void OnLockClick() {}
};
