// The base of every window: one open and close sequence, the show and hide animations, the
// empty-area close button and the dimming mask, with hooks concrete windows fill in.
//
//   class ShopWindow : public BaseWindowWrapper<ShopWindow> {
//     void InitCtrl() override { btnClose = Util::GetChildControl<engine::Button>(gameObject(), "btnClose"); }
//     void InitMsg() override { ... }   // register handlers while open
//     void ClearMsg() override { ... }
//   };
//   HEXODUS_COMPONENT(ShopWindow);       // so the template "ui/Win_ShopWindow" can name it
//   ShopWindow::Instance()->...          // the one window, created closed on first use
//
// The creation step (AddClose, InitCtrl, the group-alpha controller) runs while the window's
// object is instantiated. Every open runs ResetWindow, OnPreOpen, InitMsg, activation, the show
// animation and then OnOpen; every close runs ClearMsg, OnPreClose, the hide animation and then
// OnClose. Animations run on real time, so a paused game still shows and hides its windows.
#pragma once

#include <memory>
#include <string>

#include "core/TypeName.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/tween.h"
#include "ui/MaskItemView.h"
#include "ui/WindowInfo.h"
#include "ui/WindowMgr.h"

namespace engine {
class CanvasGroup;
}

class BaseWindow : public engine::Component {
 public:
  // The empty-area close button, when the window has one.
  engine::Ref<engine::GameObject> emptyClose;
  // The mask lent to this window while it is open.
  std::shared_ptr<MaskItemView> mask;
  engine::Ref<WindowInfo> m_windowInfo;
  // From the start of opening until the start of closing.
  bool hasOpen = false;
  // The current show or hide tween.
  engine::TweenPtr tweener;
  engine::Ref<engine::CanvasGroup> canvasGroup;

  // The settings on the window's root, looked up once. A template without them gets the
  // defaults rather than failing at every open.
  WindowInfo& windowInfo();

  // The name the window manager knows the window by: its class name.
  std::string WindowName() const;
  void SetWindowName(std::string name) { winName_ = std::move(name); }

  void DoOpen();
  void DoClose(bool needPlay = true);
  void ResetWindow();
  void PlayOpenAnim();
  void PlayCloseAnim();
  void AddMask();
  void AddClose();
  // Calls DestroyUI; kept for windows that tear down their own controls.
  void OnDestory() { DestroyUI(); }

  // The creation step; runs once however often it is asked for.
  void EnsureCreated();
  bool created() const { return created_; }

  // ---- hooks, in their order ----
  virtual void InitCtrl() {}
  virtual void DestroyUI() {}
  virtual void OnPreOpen() {}
  virtual void OnOpen() {}
  virtual void OnPreClose() {}
  // Frees the mask and hides the window. Overrides must call it, or the window stays visible.
  virtual void OnClose();
  virtual void InitMsg() {}
  virtual void ClearMsg() {}
  virtual void InitBtn() {}
  virtual void CloseWindow();

  void Awake() override { EnsureCreated(); }
  void OnCloned(const engine::CloneMap& map) override;

 protected:
  BaseWindow() = default;
  // Copies carry no open state, tween or mask: a template is always closed.
  BaseWindow(const BaseWindow& o) : Component(o), winName_(o.winName_) {}

 private:
  void KillTweener();
  void FinishTween(const engine::TweenPtr& t, bool opening);
  // Starts the tween of one show or hide; returns false when the type plays none.
  bool PlayAnim(OpenAnimType type, bool opening);
  bool created_ = false;
  std::string winName_;
};

// Gives window class T its class-wide accessor.
template <class T>
class BaseWindowWrapper : public BaseWindow {
 public:
  static inline engine::Ref<T> instance_;

  // The one T, created closed on first use; none when its template cannot make it.
  static engine::Ref<T> Instance() {
    (void)&reset_;
    if (!instance_) instance_ = WindowMgr::Instance().GetWindow(SimpleTypeName<T>()).template As<T>();
    return instance_;
  }

  std::shared_ptr<engine::Component> Clone() const override {
    return std::make_shared<T>(static_cast<const T&>(*this));
  }
  const char* TypeName() const override { return SimpleTypeName<T>().c_str(); }

 protected:
  BaseWindowWrapper() { SetWindowName(SimpleTypeName<T>()); }
  BaseWindowWrapper(const BaseWindowWrapper& o) : BaseWindow(o) {}

 private:
  static inline const engine::AutoReset reset_{[] { instance_.reset(); }};
};
