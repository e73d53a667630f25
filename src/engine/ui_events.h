// Pointer events on the UI: raycasters find what lies under the pointer, the event system
// (the input path's UI sink) turns presses, moves and releases into pointer events on the
// first handler up the hierarchy of the hit object, and buttons and event triggers turn those
// into listener calls.
//
// Order of a tap, as the engine this stands in for does it: PointerDown goes to the first
// object up from the hit that handles it (or, when none does, the first that handles clicks
// becomes the pressed object); PointerUp goes to the pressed object on release; PointerClick
// follows when the release is over the same click handler. A drag that starts on an object
// other than the pressed one cancels the click.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/ui.h"

namespace engine {

class Engine;
class BaseRaycaster;

// ---------------------------------------------------------------------------------------------
// Listener lists

using ListenerId = uint64_t;

namespace detail {
ListenerId NextListenerId();
}

// A list of listeners. AddListener returns a token (unique in the process) that removes it
// again; invoking calls a copy of the list, so listeners may add or remove listeners, and an
// exception in one is logged and the others still run.
template <class... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;

  ListenerId AddListener(Listener fn) {
    ListenerId id = detail::NextListenerId();
    if (fn) list_.push_back({id, std::move(fn)});
    return id;
  }
  bool RemoveListener(ListenerId id) {
    auto n = list_.size();
    std::erase_if(list_, [&](const Entry& e) { return e.id == id; });
    return list_.size() != n;
  }
  void RemoveAllListeners() { list_.clear(); }
  int listenerCount() const { return int(list_.size()); }
  bool HasListener(ListenerId id) const {
    for (auto& e : list_)
      if (e.id == id) return true;
    return false;
  }
  void Invoke(Args... args) const {
    auto copy = list_;
    for (auto& e : copy) Guard("event listener", [&] { e.fn(args...); });
  }

 private:
  struct Entry {
    ListenerId id;
    Listener fn;
  };
  std::vector<Entry> list_;
};

// ---------------------------------------------------------------------------------------------
// Event data

enum class EventTriggerType {
  PointerEnter = 0,
  PointerExit = 1,
  PointerDown = 2,
  PointerUp = 3,
  PointerClick = 4,
  Drag = 5,
  Drop = 6,
  Scroll = 7,
  UpdateSelected = 8,
  Select = 9,
  Deselect = 10,
  Move = 11,
  InitializePotentialDrag = 12,
  BeginDrag = 13,
  EndDrag = 14,
  Submit = 15,
  Cancel = 16,
};
const char* EventTriggerTypeName(EventTriggerType t);

struct RaycastResult {
  Ref<GameObject> gameObject;
  Ref<BaseRaycaster> module;
  float distance = 0;
  float index = 0;  // position among the hits its raycaster reported
  int depth = 0;
  int sortingLayer = 0;
  int sortingOrder = 0;
  Vector3 worldPosition;
  Vector3 worldNormal;
  Vector2 screenPosition;
  bool isValid() const { return bool(gameObject); }
};

struct PointerEventData {
  Vector2 position;
  Vector2 delta;
  Vector2 pressPosition;
  Ref<GameObject> pointerEnter;     // object under the pointer
  Ref<GameObject> pointerPress;     // object that took the press (gets PointerUp / Click)
  Ref<GameObject> rawPointerPress;  // object hit at the press
  Ref<GameObject> pointerDrag;      // object that gets the drag events
  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;
  std::vector<Ref<GameObject>> hovered;
  bool eligibleForClick = false;
  bool dragging = false;
  bool useDragThreshold = true;
  int clickCount = 0;
  bool used = false;
  void Use() { used = true; }
};

// Components that want pointer events implement this (Button and EventTrigger do). Only
// enabled components on active objects receive them.
class PointerEventHandler {
 public:
  virtual ~PointerEventHandler() = default;
  virtual bool HandlesPointerEvent(EventTriggerType type) const = 0;
  virtual void OnPointerEvent(EventTriggerType type, PointerEventData& data) = 0;
};

// ---------------------------------------------------------------------------------------------
// Widgets

class Button : public ComponentT<Button>, public PointerEventHandler {
 public:
  Button() = default;
  // Listeners added by code stay with the original.
  Button(const Button& o);
  const char* TypeName() const override { return "Button"; }

  bool interactable = true;
  Ref<Graphic> targetGraphic;
  Event<> onClick;
  // Called before the listeners of every button's click (the game's button sound).
  static inline std::function<void(Button&)> onAnyClick;

  // Interactable, and every canvas group above allows interaction.
  bool IsInteractable() const;
  bool isPressed() const { return pressed_; }
  bool isHighlighted() const { return hovered_; }

  bool HandlesPointerEvent(EventTriggerType t) const override;
  void OnPointerEvent(EventTriggerType t, PointerEventData& data) override;
  void OnCloned(const CloneMap& map) override { targetGraphic = map.Remap(targetGraphic); }
  void OnDisable() override { pressed_ = hovered_ = false; }

 private:
  bool pressed_ = false;
  bool hovered_ = false;
};

// Calls listeners per event type. Like the engine it stands in for, it takes every pointer
// event type, entries or not, so a click on it does not reach a button above it.
class EventTrigger : public ComponentT<EventTrigger>, public PointerEventHandler {
 public:
  struct Entry {
    EventTriggerType eventID = EventTriggerType::PointerClick;
    Event<PointerEventData&> callback;
  };
  EventTrigger() = default;
  // The copy keeps the entries but not the listeners code added.
  EventTrigger(const EventTrigger& o);
  const char* TypeName() const override { return "EventTrigger"; }

  std::vector<Entry> triggers;

  // Adds `fn` to the first entry for `type`, making one when there is none.
  ListenerId AddListener(EventTriggerType type, std::function<void(PointerEventData&)> fn);
  // Removes the listener from every entry for `type`; true when one was found.
  bool RemoveListener(EventTriggerType type, ListenerId id);

  bool HandlesPointerEvent(EventTriggerType) const override { return true; }
  void OnPointerEvent(EventTriggerType t, PointerEventData& data) override;
};

// ---------------------------------------------------------------------------------------------
// Raycasters

// A hit tester of the event system. Subclasses that override OnEnable/OnDisable must call
// these, which register the raycaster with the event system.
class BaseRaycaster : public Component {
 public:
  virtual void Raycast(const PointerEventData& data, std::vector<RaycastResult>& out) = 0;
  virtual Camera* eventCamera() const { return nullptr; }
  // The canvas whose draw order ranks this raycaster's hits; null ranks them below every canvas.
  virtual Canvas* sortingCanvas() const { return nullptr; }
  void OnEnable() override;
  void OnDisable() override;

 protected:
  BaseRaycaster() = default;
  BaseRaycaster(const BaseRaycaster& o) : Component(o) {}
};

// The default hit rule for a canvas: every drawn hit-target graphic whose rect contains the
// point and whose own test passes, topmost (greatest depth) first.
class GraphicRaycaster : public ComponentT<GraphicRaycaster, BaseRaycaster> {
 public:
  const char* TypeName() const override { return "GraphicRaycaster"; }
  // Graphics facing away from the camera take no hits.
  bool ignoreReversedGraphics = true;

  void Raycast(const PointerEventData& data, std::vector<RaycastResult>& out) override;
  Camera* eventCamera() const override;
  Canvas* sortingCanvas() const override;
  Canvas* canvas() const;
};

// ---------------------------------------------------------------------------------------------
// Event system

// The UI's side of the pointer path; a per-engine service that registers itself with Input on
// creation (any enabled raycaster creates it). Engine::Current().Get<EventSystem>().
class EventSystem {
 public:
  explicit EventSystem(Engine& e);
  ~EventSystem();
  EventSystem(const EventSystem&) = delete;
  EventSystem& operator=(const EventSystem&) = delete;

  // The current engine's event system, or null when there is none.
  static EventSystem* current();

  // Pixels the pointer must travel while pressed before a drag begins.
  float pixelDragThreshold = 10;

  // Hits of every enabled raycaster, best first: canvas draw order (topmost canvas first),
  // then depth, distance and index.
  void RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& out);
  std::vector<RaycastResult> RaycastAll(Vector2 screenPos);
  // A UI element lies under the pointer (its current position, or `screenPos`).
  bool IsPointerOverGameObject();
  bool IsPointerOverGameObject(Vector2 screenPos);

  // The pointer path (Input calls these through the UI sink).
  bool OnPointerDown(Vector2 pos);
  bool OnPointerUp(Vector2 pos);
  void OnPointerMove(Vector2 pos, bool held);

  const PointerEventData& pointer() const { return pointer_; }

  // Sends `type` to the handlers on `go` only; true when one took it.
  static bool Execute(GameObject* go, EventTriggerType type, PointerEventData& data);
  // Sends `type` to the first object from `go` upwards that handles it; that object, or null.
  static GameObject* ExecuteHierarchy(GameObject* go, EventTriggerType type, PointerEventData& data);
  // The first object from `go` upwards with a handler for `type`, or null.
  static GameObject* GetEventHandler(GameObject* go, EventTriggerType type);

  void AddRaycaster(BaseRaycaster& r);
  void RemoveRaycaster(BaseRaycaster& r);
  std::vector<BaseRaycaster*> raycasters();

 private:
  class Sink;
  void UpdateHover(GameObject* target);
  Engine& engine_;
  std::shared_ptr<Sink> sink_;
  std::vector<Ref<BaseRaycaster>> raycasters_;
  PointerEventData pointer_;
};

}  // namespace engine
