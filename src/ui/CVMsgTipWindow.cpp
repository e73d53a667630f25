/*
 * Runs the tip through two timers. Update adds up frame time until the display time is over, then
 * triggers the animator and starts the coroutine that closes the window through the manager. While
 * that coroutine runs, Update and the close button do nothing, so closing is not started twice.
 */
#include "ui/CVMsgTipWindow.h"

#include "core/Util.h"
#include "engine/engine.h"
#include "engine/registry.h"
#include "ui/WindowMgr.h"

HEXODUS_COMPONENT(CVMsgTipWindow, [](CVMsgTipWindow& w, engine::FieldReader& f) {
  w.closeTime = f.Float("closeTime", w.closeTime);
});

namespace {
// Frame times are sums of 1/60 s floats; a wait of 1.5 s must end on its 90th frame.
constexpr float kTipTimeEpsilon = 1e-5f;
}  // namespace

void CVMsgTipWindow::InitCtrl() {
  txtTitle = Util::GetChildControl<engine::Text>(gameObject(), "Root/imgBG/txtTitle");
  m_anim = Util::GetChildControl<engine::Animator>(gameObject(), "Root/imgBG");
  btnClose = Util::GetChildControl<engine::Button>(gameObject(), "Root/btnClose");
}

void CVMsgTipWindow::ShowTip(const std::string& titleStr, const std::vector<std::string>& objs) {
  // The text is set first, so a tip that has yet to open already carries it.
  Util::SetTextFormat(txtTitle.get(), titleStr, objs);
  WindowMgr::Instance().OpenWindow<CVMsgTipWindow>();
}

void CVMsgTipWindow::OnPreOpen() {
  curTime = 0;
  quietFrame_ = engine::time().frameCount;
}

void CVMsgTipWindow::OnOpen() {
  if (m_anim) m_anim->Rebind();
  // A delay left from before a close from outside must not close the tip shown anew.
  StopDelay();
}

void CVMsgTipWindow::InitMsg() {
  if (btnClose) closeListener_ = btnClose->onClick.AddListener([this] { OnCloseClick(); });
}

void CVMsgTipWindow::ClearMsg() {
  if (btnClose) btnClose->onClick.RemoveListener(closeListener_);
  closeListener_ = 0;
}

void CVMsgTipWindow::OnCloseClick() {
  if (ClosingDelayRuns()) return;
  // Filling the counter makes the next counted frame's Update start the closing, so a tap takes
  // the same path as a timeout.
  curTime = closeTime;
  quietFrame_ = engine::time().frameCount;
}

void CVMsgTipWindow::Update() {
  if (ClosingDelayRuns() || engine::time().frameCount == quietFrame_) return;
  curTime += engine::time().deltaTime;
  if (curTime + kTipTimeEpsilon < closeTime) return;
  curTime = 0;
  if (m_anim) m_anim->SetTrigger("Close");
  coDelay = engine::StartCoroutine(this, CoDelayClose(engine::Ref<CVMsgTipWindow>(this), kCloseDelay), "CoDelayClose");
}

void CVMsgTipWindow::StopDelay() {
  if (coDelay) engine::StopCoroutine(coDelay);
  coDelay.reset();
}

// Holds a Ref instead of `this`: the window may be gone after the wait, and then there is no
// handle to clear.
engine::Routine CVMsgTipWindow::CoDelayClose(engine::Ref<CVMsgTipWindow> self, float seconds) {
  co_await engine::WaitForSeconds{seconds};
  WindowMgr::Instance().CloseWindow<CVMsgTipWindow>();
  if (self) self->coDelay.reset();
}
