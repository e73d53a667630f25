/*
 * Turns queued pointer events into UI calls, collider callbacks and per-frame button state. The
 * pointer methods only append to a queue; a hook in the engine's input phase empties it, applies
 * the events in order and then sends the drag calls. The press decides who gets the release:
 * pressOverUi_ and pressed_ are set on the way down and read on the way up. Sink and handler calls
 * go through Guard, so one that throws does not stop the rest.
 */
#include "engine/input.h"

#include <cmath>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/physics.h"

namespace engine {

Input::Input(Engine& e) : engine_(e) {
  // The hook captures this, so the destructor has to remove it before the object goes away.
  hookId_ = engine_.AddHook(Phase::Input, [this] { Dispatch(); });
}

Input::~Input() { engine_.RemoveHook(hookId_); }

Input& Input::Current() { return Engine::Current().Get<Input>(); }

void Input::Enqueue(Kind k, Vector2 pos, const char* what) {
  if (!std::isfinite(pos.x) || !std::isfinite(pos.y)) {
    Log::WarningF("Input: {} at ({}, {}) is not a screen position, dropped", what, pos.x, pos.y);
    return;
  }
  queue_.push_back({k, pos});
}

void Input::PointerDown(Vector2 p) { Enqueue(Kind::Down, p, "pointer down"); }
void Input::PointerUp(Vector2 p) { Enqueue(Kind::Up, p, "pointer up"); }
void Input::PointerMove(Vector2 p) { Enqueue(Kind::Move, p, "pointer move"); }

// The pressed collider is simply forgotten: it gets no OnMouseUp, and a release arriving later is
// ignored because held_ is false.
void Input::Reset() {
  queue_.clear();
  held_ = false;
  pressOverUi_ = false;
  pressed_.reset();
}

bool Input::GetMouseButtonDown(int button) const { return button == 0 && downThisFrame_; }
bool Input::GetMouseButtonUp(int button) const { return button == 0 && upThisFrame_; }
bool Input::GetMouseButton(int button) const { return button == 0 && held_; }

void Input::ClearUiSink(const UiEventSink* onlyIf) {
  if (!onlyIf || sink_.lock().get() == onlyIf) sink_.reset();
}

UiEventSink* Input::uiSink() const { return sink_.lock().get(); }

bool Input::IsPointerOverUI() const {
  auto s = sink_.lock();
  if (!s) return false;
  bool over = false;
  Guard("UI pointer test", [&] { over = s->IsPointerOverUI(position_); });
  return over;
}

std::optional<RaycastHit> Input::RaycastWorld(Vector2 screenPos) const {
  Ref<Camera> cam = Camera::main();
  if (!cam) return std::nullopt;
  Ray ray = cam->ScreenPointToRay(screenPos);
  // The layer constants are bit positions, so each is shifted into a mask before being cleared
  // from the camera's own.
  int mask = cam->cullingMask & ~(1 << Layers::UI) & ~(1 << Layers::IgnoreRaycast);
  return Physics::Raycast(ray, cam->farClipPlane - cam->nearClipPlane, mask);
}

void Input::SendToHandlers(const Ref<Collider>& c, void (MouseHandler::*fn)()) {
  Collider* col = c.get();
  if (!col || !col->gameObject()) return;
  // Copy: a handler may add or remove components.
  auto comps = col->gameObject()->components();
  for (auto& comp : comps) {
    if (!comp->isActiveAndEnabled()) continue;
    if (auto* h = dynamic_cast<MouseHandler*>(comp.get())) Guard("mouse event", [&] { (h->*fn)(); });
  }
}

void Input::Apply(const Event& ev) {
  // Set before any callback runs, so handlers that ask for the pointer position get this event's.
  position_ = ev.pos;
  auto sink = sink_.lock();
  switch (ev.kind) {
    case Kind::Move:
      if (sink) Guard("UI pointer move", [&] { sink->OnPointerMove(ev.pos, held_); });
      break;
    case Kind::Down: {
      if (held_) {
        // A second press without a release (a lost release event): end the first one quietly.
        pressed_.reset();
      }
      held_ = true;
      downThisFrame_ = true;
      pressFrame_ = engine_.time().frameCount;
      pressOverUi_ = false;
      // If the sink throws, pressOverUi_ stays false and the press goes on to the world.
      if (sink) Guard("UI pointer down", [&] { pressOverUi_ = sink->OnPointerDown(ev.pos); });
      pressed_.reset();
      if (!pressOverUi_) {
        if (auto hit = RaycastWorld(ev.pos)) {
          pressed_ = hit->collider;
          SendToHandlers(pressed_, &MouseHandler::OnMouseDown);
        }
      }
      break;
    }
    case Kind::Up: {
      if (!held_) break;  // a release without a press is noise
      held_ = false;
      upThisFrame_ = true;
      if (sink) Guard("UI pointer up", [&] { sink->OnPointerUp(ev.pos); });
      // The member is emptied before the handlers run; the local copy keeps the target for both
      // calls and the comparison.
      Ref<Collider> pressed = pressed_;
      pressed_.reset();
      if (!pressOverUi_ && pressed) {
        SendToHandlers(pressed, &MouseHandler::OnMouseUp);
        auto hit = RaycastWorld(ev.pos);
        if (hit && hit->collider == pressed) SendToHandlers(pressed, &MouseHandler::OnMouseUpAsButton);
      }
      pressOverUi_ = false;
      break;
    }
  }
}

void Input::Dispatch() {
  downThisFrame_ = false;
  upThisFrame_ = false;
  // Events queued by a handler during this loop land in the emptied queue and wait for the next
  // dispatch. A tap applied here leaves both frame flags true and held_ false.
  auto events = std::move(queue_);
  queue_.clear();
  for (const Event& ev : events) Apply(ev);
  if (held_ && pressed_ && pressFrame_ != engine_.time().frameCount)
    SendToHandlers(pressed_, &MouseHandler::OnMouseDrag);
}

}  // namespace engine
