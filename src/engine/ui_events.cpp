/*
 * Turns the pointer downs, moves and releases that Input reports into pointer events on UI
 * objects. Each call reaches EventSystem through its Sink, casts through the registered
 * raycasters, takes the best hit, updates hover and then uses GetEventHandler and Execute to reach
 * components that implement PointerEventHandler. One shared PointerEventData, pointer_, carries
 * press, drag and hover state from call to call, so moves and a release act on what the last press
 * stored. Raycasters join and leave the list as they are enabled and disabled. The macros at the
 * end register the components and read their scene fields.
 */
#include "engine/ui_events.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/registry.h"
#include "engine/screen.h"

namespace engine {

ListenerId detail::NextListenerId() {
  // Incremented before it is returned, so the first id is 1 and 0 can serve as "no listener".
  // Being atomic keeps ids unique when several threads add listeners.
  static std::atomic<ListenerId> next{0};
  return ++next;
}

const char* EventTriggerTypeName(EventTriggerType t) {
  // Indexed by the enum's value, so the order must follow EventTriggerType: PointerClick is 4 and
  // names[4] is "PointerClick". ParseTriggerType matches scene data against these strings, so
  // changing one changes which entries load.
  static const char* names[] = {"PointerEnter", "PointerExit", "PointerDown", "PointerUp", "PointerClick", "Drag",
                                "Drop", "Scroll", "UpdateSelected", "Select", "Deselect", "Move",
                                "InitializePotentialDrag", "BeginDrag", "EndDrag", "Submit", "Cancel"};
  int i = int(t);
  return i >= 0 && i < int(std::size(names)) ? names[i] : "Unknown";
}

namespace {
bool ParseTriggerType(const std::string& s, EventTriggerType& out) {
  // Relies on Cancel being the last enumerator; a type added after it would not be found. The
  // match is exact, case included, and `out` stays untouched on failure.
  for (int i = 0; i <= int(EventTriggerType::Cancel); ++i)
    if (s == EventTriggerTypeName(EventTriggerType(i))) {
      out = EventTriggerType(i);
      return true;
    }
  return false;
}
}  // namespace

// ---------------- Button ----------------

Button::Button(const Button& o)
    : ComponentT<Button>(o), PointerEventHandler(), interactable(o.interactable), targetGraphic(o.targetGraphic) {}

bool Button::IsInteractable() const {
  return interactable && gameObject() && CanvasGroup::Interactable(*gameObject());
}

// Drag types are left out on purpose of dispatch: GetEventHandler passes over a button and finds a
// draggable parent, which then differs from the pressed object, so dragging past the threshold
// cancels the click.
bool Button::HandlesPointerEvent(EventTriggerType t) const {
  switch (t) {
    case EventTriggerType::PointerEnter:
    case EventTriggerType::PointerExit:
    case EventTriggerType::PointerDown:
    case EventTriggerType::PointerUp:
    case EventTriggerType::PointerClick:
      return true;
    default:
      return false;
  }
}

void Button::OnPointerEvent(EventTriggerType t, PointerEventData&) {
  switch (t) {
    case EventTriggerType::PointerEnter: hovered_ = true; break;
    case EventTriggerType::PointerExit: hovered_ = false; break;
    // A button that is not interactable still takes the event, so the press does not go on to a
    // parent; it just never shows as pressed.
    case EventTriggerType::PointerDown: pressed_ = IsInteractable(); break;
    case EventTriggerType::PointerUp: pressed_ = false; break;
    case EventTriggerType::PointerClick:
      // Checked again at the click, because the PointerUp sent just before it may have run code
      // that changed the button's state.
      if (isActiveAndEnabled() && IsInteractable()) {
        if (onAnyClick) onAnyClick(*this);
        onClick.Invoke();
      }
      break;
    default: break;
  }
}

// ---------------- EventTrigger ----------------

EventTrigger::EventTrigger(const EventTrigger& o) : ComponentT<EventTrigger>(o), PointerEventHandler() {
  // Builds each entry with an empty callback; copying `e` whole would carry its listeners into the
  // clone.
  for (auto& e : o.triggers) triggers.push_back({e.eventID, {}});
}

ListenerId EventTrigger::AddListener(EventTriggerType type, std::function<void(PointerEventData&)> fn) {
  // `fn` is moved only on the pass that returns, so it is still intact for the new entry below.
  for (auto& e : triggers)
    if (e.eventID == type) return e.callback.AddListener(std::move(fn));
  triggers.push_back({type, {}});
  return triggers.back().callback.AddListener(std::move(fn));
}

bool EventTrigger::RemoveListener(EventTriggerType type, ListenerId id) {
  bool found = false;
  // Goes through all entries without stopping at the first match. An entry whose last listener
  // goes stays in `triggers`.
  for (auto& e : triggers)
    if (e.eventID == type && e.callback.RemoveListener(id)) found = true;
  return found;
}

void EventTrigger::OnPointerEvent(EventTriggerType t, PointerEventData& data) {
  // Entries are copied: a listener may add entries while they run.
  std::vector<Event<PointerEventData&>> calls;
  // Several entries may share a type; their callbacks run in entry order. Calling them straight
  // from this loop would leave `e` dangling if a listener made `triggers` reallocate.
  for (auto& e : triggers)
    if (e.eventID == t) calls.push_back(e.callback);
  for (auto& c : calls) c.Invoke(data);
}

// ---------------- raycasters ----------------

void BaseRaycaster::OnEnable() { Engine::Current().Get<EventSystem>().AddRaycaster(*this); }

void BaseRaycaster::OnDisable() {
  // Looks the service up instead of using Get as OnEnable does, so disabling a raycaster when
  // there is no event system is a no-op.
  if (auto* es = EventSystem::current()) es->RemoveRaycaster(*this);
}

Canvas* GraphicRaycaster::canvas() const {
  return gameObject() ? gameObject()->GetComponent<Canvas>().get() : nullptr;
}

Camera* GraphicRaycaster::eventCamera() const {
  Canvas* c = canvas();
  return c ? c->renderCamera() : nullptr;
}

Canvas* GraphicRaycaster::sortingCanvas() const { return canvas(); }

// Rejects points outside the view, gathers the graphics under the point, sorts them by depth, then
// drops reversed ones and those with no usable distance. Hits are appended to `out`, which is not
// cleared here.
void GraphicRaycaster::Raycast(const PointerEventData& data, std::vector<RaycastResult>& out) {
  Canvas* c = canvas();
  if (!c || !c->isActiveAndEnabled()) return;
  std::vector<Graphic*> graphics = c->graphics();
  if (graphics.empty()) return;
  Camera* cam = eventCamera();
  Vector2 p = data.position;
  Vector2 vp;
  if (cam) {
    Vector3 v = cam->ScreenToViewportPoint({p.x, p.y, 0});
    vp = {v.x, v.y};
  } else {
    auto& screen = Engine::Current().Get<Screen>();
    vp = {p.x / float(screen.width()), p.y / float(screen.height())};
  }
  // Written as a negated "inside" test so that NaN is rejected too, as 0/0 would give with a
  // screen width of zero.
  if (!(vp.x >= 0 && vp.x <= 1 && vp.y >= 0 && vp.y <= 1)) return;

  std::vector<Graphic*> hits;
  const Ray pointerRay = RectTransformUtility::ScreenPointToRay(cam, p);
  for (Graphic* g : graphics) {
    if (!g->raycastTarget || g->culled()) continue;
    RectTransform* rt = g->rectTransform();
    if (!rt || !RectTransformUtility::RectangleContainsScreenPoint(*rt, pointerRay)) continue;
    if (cam && cam->WorldToScreenPoint(rt->position()).z > cam->farClipPlane) continue;
    if (!g->Raycast(p, cam)) continue;
    hits.push_back(g);
  }
  // The stable sort keeps graphics of equal depth in the order the canvas listed them.
  std::stable_sort(hits.begin(), hits.end(), [](Graphic* a, Graphic* b) { return a->depth() > b->depth(); });

  // Also true without a camera, so the `!overlay` branch below can use `cam` without a null check.
  bool overlay = c->rootCanvas()->renderMode == RenderMode::ScreenSpaceOverlay || !cam;
  for (Graphic* g : hits) {
    Transform& t = g->transform();
    if (ignoreReversedGraphics) {
      Vector3 dir = cam ? cam->transform().forward() : Vector3::forward();
      // For unit vectors the product is 1 when both point the same way, 0 edge-on and -1 when
      // turned half round; only positive values stay.
      if (Vector3::Dot(dir, t.forward()) <= 0) continue;
    }
    float distance = 0;
    // Intersects the pointer ray with the graphic's plane. With normal and direction (0,0,1), ray
    // origin at z -10 and graphic at z 5, the distance is 15 / 1 = 15. A ray almost parallel to
    // the plane would divide by nearly zero, and a negative result lies behind the origin; both
    // are skipped. Overlay hits keep distance 0.
    if (!overlay) {
      Ray ray = cam->ScreenPointToRay(p);
      Vector3 n = t.forward();
      float denom = Vector3::Dot(n, ray.direction);
      if (std::fabs(denom) < 1e-6f) continue;
      distance = Vector3::Dot(n, t.position() - ray.origin) / denom;
      if (distance < 0) continue;
    }
    RaycastResult r;
    r.gameObject = g->gameObject()->ref();
    r.module = Ref<BaseRaycaster>(this);
    r.distance = distance;
    r.index = float(out.size());
    r.depth = g->depth();
    r.sortingLayer = c->effectiveSortingLayer();
    r.sortingOrder = c->effectiveSortingOrder();
    r.screenPosition = p;
    r.worldNormal = -t.forward();
    RectTransformUtility::ScreenPointToWorldPointInRectangle(*g->rectTransform(), p, cam, r.worldPosition);
    out.push_back(std::move(r));
  }
}

// ---------------- EventSystem ----------------

class EventSystem::Sink : public UiEventSink {
 public:
  // Cleared by EventSystem's destructor. From then on the queries and presses answer false and
  // moves do nothing.
  EventSystem* es = nullptr;
  bool IsPointerOverUI(Vector2 p) override { return es && es->IsPointerOverGameObject(p); }
  bool OnPointerDown(Vector2 p) override { return es && es->OnPointerDown(p); }
  bool OnPointerUp(Vector2 p) override { return es && es->OnPointerUp(p); }
  void OnPointerMove(Vector2 p, bool held) override {
    if (es) es->OnPointerMove(p, held);
  }
};

EventSystem::EventSystem(Engine& e) : engine_(e), sink_(std::make_shared<Sink>()) {
  // Set before the sink is handed to Input, so a call through it finds its event system.
  sink_->es = this;
  e.Get<Input>().SetUiSink(sink_);
}

// Input was given the shared sink and may hold it longer than this object lives, so the back
// pointer must go.
EventSystem::~EventSystem() { sink_->es = nullptr; }

EventSystem* EventSystem::current() { return Engine::Current().Find<EventSystem>(); }

void EventSystem::AddRaycaster(BaseRaycaster& r) {
  Ref<BaseRaycaster> ref(&r);
  // A second entry for the same raycaster would report each of its hits twice.
  if (std::find(raycasters_.begin(), raycasters_.end(), ref) == raycasters_.end()) raycasters_.push_back(ref);
}

void EventSystem::RemoveRaycaster(BaseRaycaster& r) {
  const BaseRaycaster* p = &r;
  // Uses the chance to drop references whose raycaster is gone.
  std::erase_if(raycasters_, [&](const Ref<BaseRaycaster>& x) { return !x || x.get() == p; });
}

// Returns a separate list, so callers can loop over it while raycasters are added or removed.
std::vector<BaseRaycaster*> EventSystem::raycasters() {
  std::erase_if(raycasters_, [](const Ref<BaseRaycaster>& x) { return !x; });
  std::vector<BaseRaycaster*> out;
  for (auto& r : raycasters_)
    if (r->isActiveAndEnabled()) out.push_back(r.get());
  return out;
}

void EventSystem::RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& out) {
  out.clear();
  auto casters = raycasters();
  if (casters.empty()) return;
  for (BaseRaycaster* r : casters) {
    // A fresh list per raycaster makes `index` restart at 0 for each, and hits reported before an
    // exception are still kept.
    std::vector<RaycastResult> part;
    Guard("UI raycast", [&] { r->Raycast(data, part); });
    for (auto& h : part) {
      // The sort finds a hit's canvas through its module, so one left unset is filled in.
      if (!h.module) h.module = Ref<BaseRaycaster>(r);
      out.push_back(std::move(h));
    }
  }
  if (out.size() < 2) return;  // nothing to order: the canvases' draw order is not worked out
  std::unordered_map<const Canvas*, int> rank;
  int n = 0;
  // Canvases drawn later get higher numbers: the first drawn is 0, the third is 2. Hits without a
  // listed canvas rank -1.
  for (Canvas* c : Canvas::CanvasesInDrawOrder()) rank[c] = n++;
  auto rankOf = [&](const RaycastResult& r, const Canvas*& canvas) {
    canvas = r.module ? r.module->sortingCanvas() : nullptr;
    auto it = rank.find(canvas);
    return it == rank.end() ? -1 : it->second;
  };
  std::stable_sort(out.begin(), out.end(), [&](const RaycastResult& a, const RaycastResult& b) {
    const Canvas *ca, *cb;
    int ra = rankOf(a, ca), rb = rankOf(b, cb);
    if (ra != rb) return ra > rb;  // the canvas drawn later lies on top
    // Depth is compared only within one canvas. Different canvases share a rank only when both are
    // unlisted, and then distance decides, followed by index.
    if (ca == cb && a.depth != b.depth) return a.depth > b.depth;
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.index < b.index;
  });
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screenPos) {
  PointerEventData d;
  d.position = screenPos;
  std::vector<RaycastResult> out;
  RaycastAll(d, out);
  return out;
}

// Any hit will do: the first raycaster that reports one ends the test, unsorted. The driver asks
// this every frame while it waits for a window to clear.
bool EventSystem::IsPointerOverGameObject(Vector2 screenPos) {
  PointerEventData d;
  d.position = screenPos;
  std::vector<RaycastResult> part;
  for (BaseRaycaster* r : raycasters()) {
    part.clear();
    Guard("UI raycast", [&] { r->Raycast(d, part); });
    if (!part.empty()) return true;
  }
  return false;
}

bool EventSystem::IsPointerOverGameObject() { return IsPointerOverGameObject(engine_.Get<Input>().pointerPosition()); }

bool EventSystem::Execute(GameObject* go, EventTriggerType type, PointerEventData& data) {
  if (!go || go->IsDestroyed()) return false;
  bool handled = false;
  auto comps = go->components();  // a handler may add or remove components
  for (auto& c : comps) {
    // Checked for each component in turn, since an earlier handler may have destroyed or disabled
    // a later one.
    if (c->IsDestroyed() || !c->isActiveAndEnabled()) continue;
    auto* h = dynamic_cast<PointerEventHandler*>(c.get());
    if (!h || !h->HandlesPointerEvent(type)) continue;
    // Set before the call, so a handler that throws still counts as having taken the event.
    handled = true;
    Guard(EventTriggerTypeName(type), [&] { h->OnPointerEvent(type, data); });
  }
  return handled;
}

GameObject* EventSystem::GetEventHandler(GameObject* go, EventTriggerType type) {
  if (!go) return nullptr;
  for (Transform* t = &go->transform(); t; t = t->parent()) {
    GameObject* g = t->gameObject();
    // A destroyed object is passed over, but the climb goes on to its parents.
    if (g->IsDestroyed()) continue;
    for (auto& c : g->components()) {
      if (c->IsDestroyed() || !c->isActiveAndEnabled()) continue;
      auto* h = dynamic_cast<PointerEventHandler*>(c.get());
      if (h && h->HandlesPointerEvent(type)) return g;
    }
  }
  return nullptr;
}

GameObject* EventSystem::ExecuteHierarchy(GameObject* go, EventTriggerType type, PointerEventData& data) {
  GameObject* h = GetEventHandler(go, type);
  if (h) Execute(h, type, data);
  return h;
}

void EventSystem::UpdateHover(GameObject* target) {
  GameObject* old = pointer_.pointerEnter.get();
  if (old == target) return;
  // Objects from the old target up to the first ancestor it shares with the new one leave,
  // those from the new target up to it enter.
  auto chain = [](GameObject* g) {
    std::vector<GameObject*> v;
    for (Transform* t = g ? &g->transform() : nullptr; t; t = t->parent()) v.push_back(t->gameObject());
    return v;
  };
  // A null object gives an empty chain, so leaving the UI exits the whole old chain and enters
  // nothing. Moving from a button to an icon in the same panel exits the button and enters the
  // icon; the panel gets neither event.
  auto oldChain = chain(old), newChain = chain(target);
  auto inChain = [](const std::vector<GameObject*>& v, GameObject* g) { return std::find(v.begin(), v.end(), g) != v.end(); };
  for (GameObject* g : oldChain) {
    if (inChain(newChain, g)) break;
    std::erase_if(pointer_.hovered, [&](const Ref<GameObject>& h) { return !h || h.get() == g; });
    Execute(g, EventTriggerType::PointerExit, pointer_);
  }
  // Switched between the two passes: exit handlers still see the old target, enter handlers the
  // new one.
  pointer_.pointerEnter = target ? target->ref() : Ref<GameObject>();
  std::vector<GameObject*> entering;
  for (GameObject* g : newChain) {
    if (inChain(oldChain, g)) break;
    entering.push_back(g);
  }
  for (GameObject* g : entering) {
    pointer_.hovered.push_back(g->ref());
    Execute(g, EventTriggerType::PointerEnter, pointer_);
  }
}

bool EventSystem::OnPointerDown(Vector2 pos) {
  PointerEventData& p = pointer_;
  // Must come before `position` is overwritten: from (100,50) to (104,50) the delta is (4,0).
  p.delta = pos - p.position;
  p.position = pos;
  p.pressPosition = pos;
  p.used = false;
  p.eligibleForClick = true;
  p.dragging = false;
  // Reset for each press, before InitializePotentialDrag goes out, so a handler of that event can
  // turn the threshold off for this press alone.
  p.useDragThreshold = true;
  auto hits = RaycastAll(pos);
  RaycastResult first = hits.empty() ? RaycastResult{} : hits.front();
  p.pointerCurrentRaycast = p.pointerPressRaycast = first;
  GameObject* target = first.gameObject.get();
  // Hover comes before the press, so a touch with no earlier move still sends PointerEnter ahead
  // of PointerDown.
  UpdateHover(target);
  p.pointerPress = p.rawPointerPress = p.pointerDrag = {};
  if (!target) return false;
  GameObject* press = ExecuteHierarchy(target, EventTriggerType::PointerDown, p);
  if (!press) press = GetEventHandler(target, EventTriggerType::PointerClick);
  p.pointerPress = press ? press->ref() : Ref<GameObject>();
  p.rawPointerPress = target->ref();
  p.clickCount = 1;
  // Searched apart from the press target, so the two may be different objects, such as a button
  // and the list around it.
  if (GameObject* drag = GetEventHandler(target, EventTriggerType::Drag)) {
    p.pointerDrag = drag->ref();
    Execute(drag, EventTriggerType::InitializePotentialDrag, p);
  }
  return true;
}

void EventSystem::OnPointerMove(Vector2 pos, bool held) {
  PointerEventData& p = pointer_;
  p.delta = pos - p.position;
  p.position = pos;
  auto hits = RaycastAll(pos);
  p.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
  UpdateHover(p.pointerCurrentRaycast.gameObject.get());
  if (!held || !p.pointerDrag) return;
  // Measures the straight line from the press point, not the path travelled. With a threshold of
  // 10, a press at (100,100) starts a drag at (106,108), where the offset (6,8) has length 10, but
  // not at (106,107).
  if (!p.dragging && (!p.useDragThreshold || (pos - p.pressPosition).magnitude() >= pixelDragThreshold)) {
    Execute(p.pointerDrag.get(), EventTriggerType::BeginDrag, p);
    // Set after BeginDrag, so its handlers still see `dragging` as false. The first Drag follows
    // in this same move.
    p.dragging = true;
    // A drag handled elsewhere than the press ends the press without a click.
    if (p.pointerPress != p.pointerDrag) {
      Execute(p.pointerPress.get(), EventTriggerType::PointerUp, p);
      p.eligibleForClick = false;
      p.pointerPress = p.rawPointerPress = {};
    }
  }
  // Tested again because a BeginDrag or PointerUp handler may have cleared the drag target.
  if (p.dragging && p.pointerDrag) Execute(p.pointerDrag.get(), EventTriggerType::Drag, p);
}

bool EventSystem::OnPointerUp(Vector2 pos) {
  PointerEventData& p = pointer_;
  p.delta = pos - p.position;
  p.position = pos;
  auto hits = RaycastAll(pos);
  p.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
  GameObject* over = p.pointerCurrentRaycast.gameObject.get();
  // Taken before the state is cleared; a press that began on the UI makes the release count as
  // handled even when it ends over nothing.
  bool hadPress = p.pointerPress || p.rawPointerPress || p.pointerDrag;
  Ref<GameObject> press = p.pointerPress;
  if (press) Execute(press.get(), EventTriggerType::PointerUp, p);
  // Looked up after PointerUp, so a handler disabled by that event no longer gets the click.
  GameObject* upHandler = GetEventHandler(over, EventTriggerType::PointerClick);
  // Compares click handlers, not hit objects: pressing a button's label and releasing on its
  // background both lead to the button and click it. Drop is sent only when no click was, so an
  // object that is both pressed and dragged, then released over itself, is clicked instead.
  if (press && press.get() == upHandler && p.eligibleForClick)
    Execute(press.get(), EventTriggerType::PointerClick, p);
  else if (p.pointerDrag && p.dragging && over)
    ExecuteHierarchy(over, EventTriggerType::Drop, p);
  // Comes after Drop, and before the reset below, so EndDrag handlers still see the drag's state.
  if (p.pointerDrag && p.dragging) Execute(p.pointerDrag.get(), EventTriggerType::EndDrag, p);
  p.pointerPress = p.rawPointerPress = p.pointerDrag = {};
  p.eligibleForClick = false;
  p.dragging = false;
  // Done last, so the up, click, drop and end events run before any exit or enter this release
  // causes.
  UpdateHover(over);
  return hadPress || over != nullptr;
}

// ---------------- registry ----------------

// Scenes written for the engine this stands in for carry these two objects' components; the
// event system itself is a service, so they only make sure it exists.
class EventSystemComponent : public ComponentT<EventSystemComponent> {
 public:
  const char* TypeName() const override { return "EventSystem"; }
  void Awake() override { Engine::Current().Get<EventSystem>(); }
};
class StandaloneInputModule : public ComponentT<StandaloneInputModule> {
 public:
  const char* TypeName() const override { return "StandaloneInputModule"; }
};

HEXODUS_COMPONENT(Button, [](Button& b, FieldReader& f) {
  b.interactable = f.Bool("interactable", b.interactable);
  f.ObjectRef("targetGraphic", [&b](GameObject* go) { b.targetGraphic = go->GetComponent<Graphic>(); });
});

HEXODUS_COMPONENT(EventTrigger, [](EventTrigger& t, FieldReader& f) {
  // An unknown name is logged and skipped while the rest still load. Entries start without
  // listeners; a name given twice makes two entries, and AddListener fills the first.
  for (auto& name : f.Strings("entries")) {
    EventTriggerType type;
    if (ParseTriggerType(name, type))
      t.triggers.push_back({type, {}});
    else
      Log::Warning(fmt::format("EventTrigger: unknown event type \"{}\"", name));
  }
});

HEXODUS_COMPONENT(GraphicRaycaster, [](GraphicRaycaster& r, FieldReader& f) {
  r.ignoreReversedGraphics = f.Bool("ignoreReversedGraphics", r.ignoreReversedGraphics);
});

// Registered under the name its TypeName returns, since the class name EventSystem belongs to the
// service.
HEXODUS_COMPONENT_NAMED(EventSystemComponent, "EventSystem");
HEXODUS_COMPONENT(StandaloneInputModule);

}  // namespace engine
