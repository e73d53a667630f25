/*
 * Draws one day of the sign-in calendar and passes a tap on its claim button to the sign-in
 * manager. SetData stores the day, shows the row and draws it through Refresh, while ClearData
 * drops the day and hides the row.
 */
#include "ui/screens/SignItemView.h"

#include <string>

#include "core/Util.h"

SignItemView::SignItemView(engine::Ref<engine::GameObject> _signGo) : signGo(std::move(_signGo)) {
  engine::GameObject* go = signGo.get();
  btnCanGet.Wire(Util::GetChildControl<engine::Button>(go, "btnCanGet"), [this] { OnGetClick(); });
  btnLock.Wire(Util::GetChildControl<engine::Button>(go, "btnLock"), [this] { OnLockClick(); });
  imgGet = Util::GetChildControl<engine::Image>(go, "imgGet");
  txtDay = Util::GetChildControl<engine::Text>(go, "txtDay");
  txtReward = Util::GetChildControl<engine::Text>(go, "txtReward");
}

void SignItemView::SetData(std::shared_ptr<SignInfo> _signInfo) {
  signInfo = std::move(_signInfo);
  Util::SetExpandActive(signGo, true);
  Refresh();
}

void SignItemView::Refresh() {
  // Needs both the entry and its reward record; without either the row keeps what it last drew.
  if (!signInfo || !signInfo->refSign) return;
  const SignState state = signInfo->signState;
  Util::SetExpandActive(btnCanGet.gameObject(), state == SignState::CanSign);
  Util::SetExpandActive(btnLock.gameObject(), state == SignState::SignLock);
  if (auto* img = imgGet.get()) Util::SetExpandActive(img->gameObject(), state == SignState::Signed);
  Util::SetText(txtReward.get(), std::to_string(signInfo->refSign->RewardNum));
  Util::SetTextFormatArgs(txtDay.get(), "Day {0}", signInfo->refSign->Day);
}

void SignItemView::ClearData() {
  signInfo.reset();
  Util::SetExpandActive(signGo, false);
}

void SignItemView::OnGetClick() {
  if (!signInfo || !signInfo->refSign) return;
  SignMgr::Instance().TrySign(signInfo->refSign->Day);
  // The row shares its SignInfo with the manager's list, so a state changed there by the claim
  // shows up in this redraw.
  Refresh();
}
