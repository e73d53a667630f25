/*
 * Runs a window through one-time creation, opening, closing and the animations between. DoOpen and
 * DoClose flip hasOpen and call the hooks in a fixed order. PlayAnim either starts a tween, whose
 * completion reaches OnOpen or OnClose through FinishTween, or returns false and leaves that call
 * to its caller. tweener holds the animation that KillTweener stops before the next one starts.
 */
#include "ui/BaseWindow.h"

#include "core/LocalAssetMgr.h"
#include "core/Util.h"
#include "engine/log.h"
#include "engine/ui.h"
#include "engine/ui_events.h"

using engine::Vector3;

namespace {
// Custom, and values a template made up, show and hide at once with an error.
bool Implemented(OpenAnimType t) { return t >= OpenAnimType::None && t <= OpenAnimType::ScaleAndAlpha; }
}  // namespace

WindowInfo& BaseWindow::windowInfo() {
  if (!m_windowInfo) m_windowInfo = Util::AddMissingComponent<WindowInfo>(gameObject());
  return *m_windowInfo;
}

// Falls back to the name of the most derived class. CloseWindow looks the window up by this name,
// so it must match the one WindowMgr uses.
std::string BaseWindow::WindowName() const {
  return winName_.empty() ? core_detail::SimpleTypeName(typeid(*this)) : winName_;
}

// The copied references are remapped so they can follow the clone's own objects instead of the
// source window's.
void BaseWindow::OnCloned(const engine::CloneMap& map) {
  emptyClose = map.Remap(emptyClose);
  m_windowInfo = map.Remap(m_windowInfo);
  canvasGroup = map.Remap(canvasGroup);
}

// The flag is set before the hooks, so a nested call returns at once; without a game object it
// stays clear and a later call can still create. canvasGroup is assigned after InitCtrl, so
// InitCtrl cannot count on it.
void BaseWindow::EnsureCreated() {
  if (created_ || !gameObject()) return;
  created_ = true;
  AddClose();
  InitCtrl();
  canvasGroup = Util::AddMissingComponent<engine::CanvasGroup>(gameObject());
}

void BaseWindow::AddClose() {
  if (!windowInfo().closeOnEmpty || emptyClose) return;
  auto tmpl = LocalAssetMgr::Instance().Load_UIPrefab("WindowClose");
  if (!tmpl) return;  // logged by the loader; the window simply has no empty-area close
  auto go = engine::GameObject::Instantiate(*tmpl);
  go->SetLayer(gameObject()->layer());
  go->SetName("EmptyClose");
  // First child: behind the content, so only taps beside it reach the button.
  go->transform().SetParent(&transform(), false);
  go->transform().SetAsFirstSibling();
  emptyClose = go;
  if (auto btn = go->GetComponent<engine::Button>()) {
    // Listeners that came with the template are dropped, leaving this window's close as the one
    // action.
    btn->onClick.RemoveAllListeners();
    btn->onClick.AddListener([self = engine::Ref<BaseWindow>(this)] {
      if (self) self->CloseWindow();
    });
  }
}

// The reset comes before OnPreOpen, so placement done in that hook is not overwritten by it. With
// no animation, OnOpen runs inside PlayOpenAnim and therefore before the mask is added.
void BaseWindow::DoOpen() {
  if (hasOpen) return;
  hasOpen = true;
  ResetWindow();
  OnPreOpen();
  InitMsg();
  gameObject()->SetActive(true);
  PlayOpenAnim();
  AddMask();
}

// hasOpen drops at the start, so a second close during the animation is ignored while a reopen is
// accepted. The object stays active until OnClose.
void BaseWindow::DoClose(bool needPlay) {
  if (!hasOpen) return;
  hasOpen = false;
  ClearMsg();
  OnPreClose();
  if (needPlay)
    PlayCloseAnim();
  else
    OnClose();
}

// Undoes what a closing animation left behind, such as scale 0 or alpha 0.
void BaseWindow::ResetWindow() {
  WindowInfo& info = windowInfo();
  transform().SetLocalPosition(info.openAnimType == OpenAnimType::Position ? info.openPos : Vector3{});
  transform().SetLocalScale(Vector3::one());
  if (canvasGroup) canvasGroup->SetAlpha(1);
}

void BaseWindow::OnClose() {
  if (mask) {
    mask->ClearData();
    mask.reset();
  }
  gameObject()->SetActive(false);
}

void BaseWindow::CloseWindow() { WindowMgr::Instance().CloseWindow(WindowName()); }

void BaseWindow::KillTweener() {
  if (tweener) tweener->Kill();
  tweener.reset();
}

void BaseWindow::FinishTween(const engine::TweenPtr& t, bool opening) {
  if (opening)
    OnOpen();
  else
    OnClose();
  // The hook may already have started the next animation; that one stays.
  if (tweener == t) tweener.reset();
}

// True means a tween is running and its completion will call the hook; false means the caller must
// call it. Position opens from defaultPos to openPos and closes the other way. Scale and alpha go
// 0 to 1 on opening and head for 0 from their current value on closing.
bool BaseWindow::PlayAnim(OpenAnimType type, bool opening) {
  WindowInfo& info = windowInfo();
  engine::Transform& tr = transform();
  const float d = info.animTime;
  auto fade = [this](float to, float d) -> engine::TweenPtr {
    if (!canvasGroup) return nullptr;
    engine::Ref<engine::CanvasGroup> g = canvasGroup;
    auto t = engine::DoTo([g] { return g ? g->alpha() : 0.0f; },
                          [g](float a) {
                            if (g) g->SetAlpha(a);
                          },
                          to, d);
    t->SetTarget(g.get())->SetUpdate(true);
    return t;
  };
  engine::TweenPtr t;
  switch (type) {
    case OpenAnimType::None:
      return false;
    case OpenAnimType::Position:
      tr.SetLocalPosition(opening ? info.defaultPos : info.openPos);
      t = engine::DoLocalMove(tr, opening ? info.openPos : info.defaultPos, d);
      break;
    case OpenAnimType::Scale:
      if (opening) tr.SetLocalScale(Vector3::zero());
      t = engine::DoScale(tr, opening ? 1.0f : 0.0f, d);
      break;
    case OpenAnimType::Alpha:
      if (opening && canvasGroup) canvasGroup->SetAlpha(0);
      t = fade(opening ? 1.0f : 0.0f, d);
      break;
    case OpenAnimType::ScaleAndAlpha:
      if (opening) {
        if (canvasGroup) canvasGroup->SetAlpha(0);
        tr.SetLocalScale(Vector3::zero());
      }
      t = engine::DoScale(tr, opening ? 1.0f : 0.0f, d);
      // The fade runs on by itself: a later open or close does not stop it.
      fade(opening ? 1.0f : 0.0f, d);
      break;
    case OpenAnimType::Custom:
    default:
      // Not built: the window shows or hides at once.
      return false;
  }
  // Alpha without a canvas group has no tween to wait for, so it counts as not animated.
  if (!t) return false;
  t->SetUpdate(true);
  tweener = t;
  // Held weakly because the callback is stored in the tween itself: a shared pointer there would
  // keep the tween alive through its own callback.
  std::weak_ptr<engine::Tween> weak = t;
  t->OnComplete([self = engine::Ref<BaseWindow>(this), weak, opening] {
    if (self) self->FinishTween(weak.lock(), opening);
  });
  return true;
}

void BaseWindow::PlayOpenAnim() {
  KillTweener();
  OpenAnimType type = windowInfo().openAnimType;
  if (PlayAnim(type, true)) return;
  OnOpen();
  if (!Implemented(type)) engine::Log::Error("未实现");
}

void BaseWindow::PlayCloseAnim() {
  KillTweener();
  OpenAnimType type = windowInfo().closeAnimType;
  if (PlayAnim(type, false)) return;
  OnClose();
  if (!Implemented(type)) engine::Log::Error("未实现");
}

void BaseWindow::AddMask() {
  if (!windowInfo().mask) return;
  // A reopen during the closing animation arrives before OnClose has released the old mask, so it
  // is released here first.
  if (mask) {
    mask->ClearData();
    mask.reset();
  }
  mask = WindowMgr::Instance().GetMaskView(&transform());
}
