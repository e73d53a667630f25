// Pointer input: one pointer (the mouse, or the first touch), fed by the front end or by tests.
//
// Events are queued and applied at the start of the next tick (Phase::Input), so every
// per-frame callback of that frame sees the same state. Dispatch, for each queued event in
// order:
//   1. the UI first: the registered UiEventSink (the UI event system) sees every press, move
//      and release and tells whether it took the press;
//   2. when the press was not taken by the UI, a ray from the main camera through the pointer
//      into the physics world (every layer the camera sees except "Ignore Raycast" and "UI")
//      picks a collider. Components of that collider's object that implement MouseHandler get
//      OnMouseDown; while the pointer is held they get OnMouseDrag each later frame; on
//      release they get OnMouseUp and, when the release is over the same collider,
//      OnMouseUpAsButton (a tap).
// Positions are screen pixels with the origin at the bottom left (see camera.h). A position
// that is not a number is logged and dropped.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace engine {

class Engine;
class Collider;
struct RaycastHit;

// The UI event system's side of the pointer path. Implemented by the UI layer and registered
// with Input::SetUiSink.
class UiEventSink {
 public:
  virtual ~UiEventSink() = default;
  // True when a UI element that takes pointer events lies under `screenPos`.
  virtual bool IsPointerOverUI(Vector2 screenPos) = 0;
  // The pointer went down. Return true when the UI takes this press (it began over UI); the
  // world then sees neither the press nor its release.
  virtual bool OnPointerDown(Vector2 screenPos) = 0;
  // The pointer went up. Called for every release, whoever took the press, so the UI can end
  // its own press (clicks, pointer-up triggers). Returns true when the UI used it.
  virtual bool OnPointerUp(Vector2 screenPos) = 0;
  // The pointer moved; `held` tells whether it is pressed.
  virtual void OnPointerMove(Vector2 /*screenPos*/, bool /*held*/) {}
};

// Implemented by components that want pointer events on their object's collider.
// Only enabled components on active objects receive them.
class MouseHandler {
 public:
  virtual ~MouseHandler() = default;
  // Pressed over this object's collider.
  virtual void OnMouseDown() {}
  // Released, after a press on this object's collider, wherever the pointer is now.
  virtual void OnMouseUp() {}
  // Released over the same collider the press was on: a tap.
  virtual void OnMouseUpAsButton() {}
  // Every frame after the press frame while the pointer stays pressed.
  virtual void OnMouseDrag() {}
};

class Input {
 public:
  explicit Input(Engine& e);
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // The input service of the current engine.
  static Input& Current();

  // ---- fed by the front end / tests; applied at the start of the next tick ----
  void PointerDown(Vector2 screenPos);
  void PointerUp(Vector2 screenPos);
  void PointerMove(Vector2 screenPos);
  // Press then release at the same point in one frame (tests, scripted input).
  void Tap(Vector2 screenPos) { PointerDown(screenPos); PointerUp(screenPos); }
  // Drops queued events and the pressed state (focus loss).
  void Reset();

  // ---- state of the current frame ----
  // Button 0 is the pointer; other buttons never report anything.
  bool GetMouseButtonDown(int button) const;  // pressed this frame
  bool GetMouseButtonUp(int button) const;    // released this frame
  bool GetMouseButton(int button) const;      // held now
  // Where the pointer last was (z is 0).
  Vector3 mousePosition() const { return {position_.x, position_.y, 0}; }
  Vector2 pointerPosition() const { return position_; }
  // 1 while the pointer is held, as a single touch would be.
  int touchCount() const { return held_ ? 1 : 0; }

  // ---- UI ----
  // The sink is held weakly: a destroyed event system simply stops receiving.
  void SetUiSink(std::weak_ptr<UiEventSink> sink) { sink_ = std::move(sink); }
  // Removes the sink; with an argument only when it is the one registered.
  void ClearUiSink(const UiEventSink* onlyIf = nullptr);
  UiEventSink* uiSink() const;
  // True when the UI sink reports a UI element under the pointer; false without a sink.
  bool IsPointerOverUI() const;

  // The collider the pointer path would pick at `screenPos`: a ray from the main camera, its
  // far plane as the length, the camera's layers without "Ignore Raycast" and "UI".
  std::optional<RaycastHit> RaycastWorld(Vector2 screenPos) const;

 private:
  enum class Kind { Down, Up, Move };
  struct Event {
    Kind kind;
    Vector2 pos;
  };
  void Enqueue(Kind k, Vector2 pos, const char* what);
  void Dispatch();
  void Apply(const Event& ev);
  void SendToHandlers(const Ref<Collider>& c, void (MouseHandler::*fn)());

  Engine& engine_;
  int hookId_ = 0;
  std::vector<Event> queue_;
  Vector2 position_{};
  bool held_ = false;
  bool downThisFrame_ = false;
  bool upThisFrame_ = false;
  bool pressOverUi_ = false;
  int pressFrame_ = -1;
  Ref<Collider> pressed_;
  std::weak_ptr<UiEventSink> sink_;
};

}  // namespace engine
