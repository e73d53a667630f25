/*
 * Builds and edits the object tree: components and child objects hang off game objects, whose
 * roots belong to scenes. A structural edit changes the owning lists first, drops the cached poses
 * and active states below the changed spot, and bumps the global version counters through
 * HierarchyChanged. Methods that can switch an object on or off compare whether it was live (in a
 * scene and active in its hierarchy) before and after the edit, and ask the engine to activate or
 * deactivate it only when that differs. World poses and hierarchy state are worked out lazily and
 * kept until invalidated. Copies are made detached from any scene, remapped, linked in, and only
 * then activated.
 */
#include "engine/object.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "engine/engine.h"
#include "engine/physics.h"

namespace engine {

namespace {
std::atomic<uint64_t> g_nextObjectId{0};
#ifdef NDEBUG
std::atomic<bool> g_assertDead{false};
#else
std::atomic<bool> g_assertDead{true};
#endif
}  // namespace

// Aborts while asserts are on, so a debug build stops at the bad access; otherwise throws
// NullReferenceError, which a caller can catch. The default follows NDEBUG: throw with it, abort
// without.
void DeadReference(const char* type) {
  std::string what = std::string("dead reference to ") + type;
  if (g_assertDead.load()) {
    std::fprintf(stderr, "Assertion failed: %s\n", what.c_str());
    std::abort();
  }
  throw NullReferenceError(what);
}

// Returns the previous setting, so a test can switch asserts off and put the old value back
// afterwards. With NDEBUG the argument is ignored and dead references go on throwing.
bool SetDeadReferenceAsserts(bool on) {
#ifdef NDEBUG
  (void)on;
  return false;
#else
  return g_assertDead.exchange(on);
#endif
}

// The increment comes first, so the first id is 1. The counter is atomic, which keeps ids distinct
// even when objects are built on several threads.
Object::Object() : id_(++g_nextObjectId) {}

// ---------------- Component ----------------

Transform& Component::transform() const {
  if (!owner_) throw NullReferenceError("component is not attached to an object");
  return owner_->transform();
}

Ref<GameObject> Component::gameObjectRef() const { return owner_ ? owner_->ref() : Ref<GameObject>(); }


namespace {
// What the frame loop learnt of each component type: no Update, no LateUpdate of its own.
// Direct-mapped by the type's address, open addressing; a full table learns nothing more.
struct TypeUpdates {
  // Null marks a free slot. The table is zero-initialised, so every slot starts out free.
  const std::type_info* type;
  bool noUpdate, noLate;
};
thread_local TypeUpdates g_typeUpdates[128];

// Looks up the entry of the component's dynamic type, claiming a free slot when `add` is set.
// Entries are never removed, so the first free slot proves the type is absent. A type_info at
// 0x1010 gives 0x101, which masks to slot 1; if another type sits there, slot 2 is tried, wrapping
// after 127. Null means unknown or a full table, and callers must cope with both.
TypeUpdates* TypeEntry(const Component& c, bool add) {
  const std::type_info* dyn = &typeid(c);
  const size_t h = size_t(reinterpret_cast<uintptr_t>(dyn) >> 4);
  for (size_t k = 0; k < 128; ++k) {
    TypeUpdates& e = g_typeUpdates[(h + k) & 127];
    if (e.type == dyn) return &e;
    if (!e.type) {
      if (!add) return nullptr;
      e = {dyn, false, false};
      return &e;
    }
  }
  return nullptr;
}

bool SubtreeMayUpdate(const GameObject& go) {
  const auto& comps = go.components();
  for (size_t i = 1; i < comps.size(); ++i)  // [0] is the transform
    if (comps[i]->MayUpdate()) return true;
  for (auto& ch : go.transform().children())
    if (SubtreeMayUpdate(*ch)) return true;
  return false;
}
}  // namespace

// Reaching this body means the type has no override, so the instance and its whole type are
// marked. An override must not call this base version, or its type would be recorded as having no
// Update.
void Component::Update() {
  noUpdate_ = true;
  if (auto* e = TypeEntry(*this, true)) e->noUpdate = true;
}

void Component::LateUpdate() {
  noLateUpdate_ = true;
  if (auto* e = TypeEntry(*this, true)) e->noLate = true;
}

// Answers true until both base bodies are known to be reached, so a type not yet run counts as
// updating. What the type table knows is copied into the instance, and once both flags are set
// later calls skip the lookup.
bool Component::MayUpdate() const {
  if (noUpdate_ && noLateUpdate_) return false;
  if (const auto* e = TypeEntry(*this, false)) {
    noUpdate_ = noUpdate_ || e->noUpdate;
    noLateUpdate_ = noLateUpdate_ || e->noLate;
  }
  return !(noUpdate_ && noLateUpdate_);
}

namespace {
// Bit flags: a subtree holding both kinds gives 3, the value at which the search stops.
constexpr unsigned kHasCamera = 1, kHasCollider = 2;

unsigned Kinds(const Component& c) {
  Component* p = const_cast<Component*>(&c);
  return (detail::ComponentAs<Camera>(p) ? kHasCamera : 0u) | (detail::ComponentAs<Collider>(p) ? kHasCollider : 0u);
}

// Which of cameras and colliders the subtree holds; the walk stops once it has found both.
unsigned SubtreeKinds(const GameObject& go, unsigned found = 0) {
  const auto& comps = go.components();
  for (size_t i = 1; i < comps.size() && found != (kHasCamera | kHasCollider); ++i) found |= Kinds(*comps[i]);
  for (auto& ch : go.transform().children()) {
    if (found == (kHasCamera | kHasCollider)) break;
    // `found` is handed down and back, so each branch looks only for what earlier ones lacked.
    found = SubtreeKinds(*ch, found);
  }
  return found;
}

// The two counters are separate, so adding a collider leaves whatever was built for the camera
// version valid.
void BumpKinds(unsigned kinds) {
  if (kinds & kHasCamera) ++g_camerasVersion;
  if (kinds & kHasCollider) ++g_collidersVersion;
}
}  // namespace

// Walks the subtree from `go` downwards, so it works equally well while the object is linked to no
// parent or scene.
void HierarchyChanged(const GameObject& go) {
  ++g_hierarchyVersion;
  if (SubtreeMayUpdate(go)) ++g_updatersVersion;
  BumpKinds(SubtreeKinds(go));
}

void HierarchyChanged(const Component& c) {
  ++g_hierarchyVersion;
  if (c.MayUpdate()) ++g_updatersVersion;
  BumpKinds(Kinds(c));
}

// The flag and versions change even for a component outside a live object; callbacks run only for
// one that is live and not destroyed.
void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  HierarchyChanged(*this);
  if (!owner_ || !owner_->inScene() || !owner_->activeInHierarchy() || destroyed_) return;
  auto& e = Engine::Current();
  if (on)
    e.ActivateComponent(*this);
  else if (enableCalled_) {
    // Cleared before the callback, so OnDisable runs once per enabling, even if the callback
    // toggles the component again. A component that was never enabled gets no OnDisable.
    enableCalled_ = false;
    Guard("OnDisable", [&] { OnDisable(); });
  }
}

// ---------------- Transform ----------------

Transform::Transform(const Transform& o)
    : Component(o), localPosition_(o.localPosition_), localRotation_(o.localRotation_), localScale_(o.localScale_) {}

void Transform::SetLocalPosition(Vector3 p) {
  localPosition_ = p;
  // The cached pose goes before the notification, so a handler that reads the world position gets
  // the new one.
  InvalidatePose();
  OnTransformChanged();
}
void Transform::SetLocalRotation(Quaternion q) {
  localRotation_ = q.normalized();
  InvalidatePose();
  OnTransformChanged();
}
void Transform::SetLocalScale(Vector3 s) {
  localScale_ = s;
  InvalidatePose();
  OnTransformChanged();
}

// The same sums, in the same order, as composing the parent's pose on every call.
void Transform::RefreshPose() const {
  if (parent_) {
    const Transform& p = *parent_;
    // Ancestors are refreshed first, up to the nearest one with a valid pose. That order is what
    // lets InvalidatePose stop at the first invalid transform.
    if (!p.poseValid_) p.RefreshPose();
    // A parent at x = 10 with scale 2 and no rotation puts a child at local x = 1 at 10 + 2 * 1 =
    // 12.
    worldPosition_ = p.worldPosition_ + p.worldRotation_ * Vector3::Scale(p.worldScale_, localPosition_);
    worldRotation_ = (p.worldRotation_ * localRotation_).normalized();
    // Scales multiply per axis and ignore rotation, so skew from a rotated child under an uneven
    // scale is not represented.
    worldScale_ = Vector3::Scale(p.worldScale_, localScale_);
  } else {
    worldPosition_ = localPosition_;
    worldRotation_ = localRotation_;
    worldScale_ = localScale_;
  }
  poseValid_ = true;
}

void Transform::InvalidatePose() {
  // Below a transform without a valid pose none is valid: stop there.
  if (!poseValid_) return;
  poseValid_ = false;
  for (auto& ch : children_) ch->transform_->InvalidatePose();
}

void Transform::SetPosition(Vector3 p) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p); }
// Takes the parent's turn out: under a parent turned 90 degrees, a wanted world turn of 90 about
// the same axis becomes no local turn.
void Transform::SetRotation(Quaternion q) { SetLocalRotation(parent_ ? parent_->rotation().inverse() * q : q); }

Vector3 Transform::TransformPoint(Vector3 local) const {
  return position() + rotation() * Vector3::Scale(lossyScale(), local);
}

// Undoes TransformPoint in reverse order: move, rotation, then scale.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  Vector3 v = rotation().inverse() * (world - position());
  Vector3 s = lossyScale();
  // An axis scaled to zero has no inverse; it yields 0 rather than infinity or NaN.
  auto div = [](float a, float b) { return std::fabs(b) < 1e-12f ? 0.0f : a / b; };
  return {div(v.x, s.x), div(v.y, s.y), div(v.z, s.z)};
}

Transform* Transform::GetChild(int i) const {
  if (i < 0 || i >= int(children_.size())) return nullptr;
  return &children_[i]->transform();
}

// Walks one path part per round: "Body/Arm" takes "Body" from the children, then "Arm" from that
// child's children. Empty parts stay where they are, so "a//b" equals "a/b". Inactive children are
// found too. Only the first child of a matching name is followed; if it lacks the rest of the
// path, the result is null even when a later namesake has it.
Transform* Transform::Find(const std::string& path) const {
  const Transform* cur = this;
  size_t start = 0;
  while (cur) {
    size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const Transform* next = nullptr;
    if (part.empty()) {
      next = cur;
    } else {
      for (auto& ch : cur->children_)
        if (!ch->IsDestroyed() && ch->name() == part) {
          next = &ch->transform();
          break;
        }
    }
    cur = next;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return const_cast<Transform*>(cur);
}

// The list that holds this object: the parent's children, or the scene's roots. Null for an object
// with neither, such as a template's root.
static std::vector<std::shared_ptr<GameObject>>* siblingList(Transform* t) {
  if (t->parent()) return const_cast<std::vector<std::shared_ptr<GameObject>>*>(&t->parent()->children());
  Scene* s = t->gameObject()->scene();
  if (!s) return nullptr;
  return const_cast<std::vector<std::shared_ptr<GameObject>>*>(&s->roots());
}

// Also 0 when the object is in no list, so 0 alone doesn't prove it comes first.
int Transform::GetSiblingIndex() const {
  auto* list = siblingList(const_cast<Transform*>(this));
  if (!list) return 0;
  for (size_t i = 0; i < list->size(); ++i)
    if ((*list)[i].get() == gameObject()) return int(i);
  return 0;
}

void Transform::SetSiblingIndex(int i) {
  auto* list = siblingList(this);
  if (!list) return;
  auto it = std::find_if(list->begin(), list->end(), [&](auto& g) { return g.get() == gameObject(); });
  if (it == list->end()) return;
  // Holds a reference over the erase, since the list's pointer may be the last one.
  auto keep = *it;
  list->erase(it);
  // Clamped after the removal, so the index counts the other siblings: moving A to 2 in [A, B, C]
  // erases it, then inserts at the end of [B, C].
  i = std::clamp(i, 0, int(list->size()));
  list->insert(list->begin() + i, keep);
  HierarchyChanged(*keep);
}

void Transform::SetAsLastSibling() {
  auto* list = siblingList(this);
  if (list) SetSiblingIndex(int(list->size()));
}

// True for the transform itself as well, which is how SetParent refuses both self-parenting and
// cycles with one test.
bool Transform::IsChildOf(const Transform* p) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == p) return true;
  return false;
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

void Transform::SetParent(Transform* p, bool worldPositionStays) {
  GameObject* me = gameObject();
  if (p == parent_) return;
  if (p && p->IsChildOf(this)) {
    Log::Error("SetParent: cannot parent an object under itself or its own child");
    return;
  }
  // The world pose must be read before the links change; afterwards it would be computed from the
  // new parent.
  Vector3 wp = position();
  Quaternion wr = rotation();
  Vector3 ws = lossyScale();
  bool wasLive = me->inScene() && me->activeInHierarchy();
  Scene* oldScene = me->scene();

  std::shared_ptr<GameObject> keep;
  if (parent_) {
    auto& v = parent_->children_;
    auto it = std::find_if(v.begin(), v.end(), [&](auto& g) { return g.get() == me; });
    if (it != v.end()) {
      keep = *it;
      v.erase(it);
    }
  } else if (me->scene_) {
    keep = me->scene_->RemoveRoot(me);
  }
  // Neither list held it, as with a template's root, so the reference comes from the object
  // itself.
  if (!keep) keep = std::static_pointer_cast<GameObject>(me->shared_from_this());
  me->scene_ = nullptr;
  // Both caches are dropped before the new parent is set. Nothing between here and the new link
  // may read the pose or active state, or a value computed from the old links would be cached
  // again.
  me->InvalidateHierarchy();
  InvalidatePose();
  HierarchyChanged(*me);

  if (p) {
    parent_ = p;
    p->children_.push_back(keep);
  } else {
    parent_ = nullptr;
    // A detached child stays in the scene it was in; one that had no scene goes to the active one.
    Scene* s = oldScene ? oldScene : &Engine::Current().activeScene();
    s->AddRoot(keep);
  }
  if (worldPositionStays) {
    SetPosition(wp);
    SetRotation(wr);
    Vector3 ps = parent_ ? parent_->lossyScale() : Vector3::one();
    // World scale 2 under a parent scale of 4 gives local 0.5. Where the parent's axis is zero no
    // local value can restore it, so the world value is kept.
    auto div = [](float a, float b) { return std::fabs(b) < 1e-12f ? a : a / b; };
    SetLocalScale({div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)});
  } else {
    // No setter runs on this path, yet the world pose may have changed, so the notification is
    // sent here.
    OnTransformChanged();
  }
  bool nowLive = me->inScene() && me->activeInHierarchy();
  // Moving between two live parents triggers neither call, so components aren't disabled and
  // enabled again by a plain move.
  if (!wasLive && nowLive) Engine::Current().Activate(*me);
  if (wasLive && !nowLive) Engine::Current().Deactivate(*me);
}

// ---------------- GameObject ----------------

GameObject::GameObject(const std::string& name, std::shared_ptr<Transform> t) : name_(name), transform_(std::move(t)) {}
GameObject::~GameObject() = default;

// Sets up the invariant that components_[0] is the transform, which loops starting at index 1 rely
// on. The object is in no scene yet, and nothing is activated.
std::shared_ptr<GameObject> GameObject::Make(const std::string& name, std::shared_ptr<Transform> t) {
  if (!t) t = std::make_shared<Transform>();
  std::shared_ptr<GameObject> go(new GameObject(name, t));
  t->owner_ = go.get();
  go->components_.push_back(t);
  return go;
}

std::shared_ptr<GameObject> GameObject::CreateTemplate(const std::string& name) { return Make(name, nullptr); }
std::shared_ptr<GameObject> GameObject::CreateTemplate(const std::string& name, std::shared_ptr<Transform> t) {
  return Make(name, std::move(t));
}

Ref<GameObject> GameObject::Create(const std::string& name, Transform* parent) { return Create(name, nullptr, parent); }

Ref<GameObject> GameObject::Create(const std::string& name, std::shared_ptr<Transform> t, Transform* parent) {
  auto go = Make(name, std::move(t));
  if (parent) {
    go->transform_->parent_ = parent;
    parent->children_.push_back(go);
    HierarchyChanged(*go);
  } else {
    Engine::Current().activeScene().AddRoot(go);
  }
  if (go->inScene() && go->activeInHierarchy()) Engine::Current().Activate(*go);
  // The scene or the parent's child list keeps the object alive; the caller gets only a Ref to it.
  return Ref<GameObject>(go);
}

// An object is active only if it and all its ancestors are, and its scene is that of its root;
// only roots use their own scene_.
void GameObject::RefreshHierarchy() const {
  const Transform* p = transform_->parent();
  if (p) {
    const GameObject* up = p->gameObject();
    activeCached_ = activeSelf_ && up->activeInHierarchy();
    sceneCached_ = up->scene();
  } else {
    activeCached_ = activeSelf_;
    sceneCached_ = scene_;
  }
  hierarchyValid_ = true;
}

void GameObject::InvalidateHierarchy() {
  // Descendants of an object without a valid cache have none either: stop there.
  if (!hierarchyValid_) return;
  hierarchyValid_ = false;
  for (auto& ch : transform_->children_) ch->InvalidateHierarchy();
}


void GameObject::SetActive(bool on) {
  if (activeSelf_ == on) return;
  // Read before the flag changes. Under an inactive parent both readings are false, so only the
  // flag is stored and no callbacks run.
  bool wasLive = inScene() && activeInHierarchy();
  activeSelf_ = on;
  InvalidateHierarchy();
  HierarchyChanged(*this);
  bool nowLive = inScene() && activeInHierarchy();
  if (!wasLive && nowLive) Engine::Current().Activate(*this);
  if (wasLive && !nowLive) {
    // Disable callbacks see the object as inactive already, as the engine does.
    Engine::Current().Deactivate(*this);
  }
}

void GameObject::AttachComponent(std::shared_ptr<Component> c) {
  c->owner_ = this;
  components_.push_back(c);
  HierarchyChanged(*c);
  if (inScene() && activeInHierarchy()) Engine::Current().ActivateComponent(*c);
}

void GameObject::RemoveComponent(Component* c) {
  auto it = std::find_if(components_.begin(), components_.end(), [&](auto& p) { return p.get() == c; });
  if (it == components_.end()) return;
  // Must come before the erase, which may drop the last reference to the component and invalidates
  // the iterator.
  HierarchyChanged(**it);
  components_.erase(it);
}

void GameObject::ForEachInHierarchy(const std::function<void(GameObject&)>& fn) {
  fn(*this);
  auto kids = transform_->children_;  // callbacks may reparent
  for (auto& ch : kids) ch->ForEachInHierarchy(fn);
}

// Marks at once, frees later: the whole subtree and its components count as destroyed when this
// returns, while the engine's queue holds a reference until it handles them. A second call on the
// same object does nothing.
void GameObject::Destroy(Object* obj) {
  if (!obj || obj->IsDestroyed()) return;
  if (auto* go = dynamic_cast<GameObject*>(obj)) {
    HierarchyChanged(*go);
    go->ForEachInHierarchy([](GameObject& x) {
      x.destroyed_ = true;
      for (auto& c : x.components_) c->destroyed_ = true;
    });
    Engine::Current().QueueDestroy(go->shared_from_this());
    return;
  }
  if (auto* c = dynamic_cast<Component*>(obj)) {
    // A game object can't exist without its transform at index 0, so this request is refused.
    if (dynamic_cast<Transform*>(c)) {
      Log::Error("Destroying the transform component is not permitted; destroy the object instead");
      return;
    }
    HierarchyChanged(*c);
    c->destroyed_ = true;
    Engine::Current().QueueDestroy(c->shared_from_this());
    return;
  }
  HierarchyChanged();
}

// Moves the whole tree that `obj` belongs to, since only roots are held by a scene. Already being
// there is a no-op.
void GameObject::DontDestroyOnLoad(GameObject* obj) {
  if (!obj) return;
  Transform* root = obj->transform_->root();
  GameObject* r = root->gameObject();
  auto& dd = Engine::Current().dontDestroyScene();
  if (r->scene_ == &dd) return;
  std::shared_ptr<GameObject> keep;
  if (r->scene_) keep = r->scene_->RemoveRoot(r);
  if (!keep) keep = std::static_pointer_cast<GameObject>(r->shared_from_this());
  dd.AddRoot(keep);  // tells the caches
}

Ref<GameObject> GameObject::Find(const std::string& name) {
  Ref<GameObject> found;
  // With a slash, the first part must name an active root and the rest is resolved below it:
  // "UI/Panel/Close" looks for "Panel/Close" under "UI". If one root lacks the path, the next root
  // of that name is tried. Without a slash, the name is matched at any depth.
  if (name.find('/') != std::string::npos) {
    std::string first = name.substr(0, name.find('/'));
    std::string rest = name.substr(name.find('/') + 1);
    for (Scene* s : Engine::Current().loadedScenes())
      for (auto& r : s->roots())
        if (!found && r->name() == first && r->activeInHierarchy() && !r->IsDestroyed())
          if (auto* t = r->transform().Find(rest))
            if (t->gameObject()->activeInHierarchy()) found = t->gameObject()->ref();
    return found;
  }
  Engine::Current().ForEachObject(
      [&](GameObject& g) {
        if (!found && g.name() == name && g.activeInHierarchy()) found = g.ref();
      },
      false);
  return found;
}

// Copies the tree without touching any scene, and records each original with its copy in `map` so
// OnCloned can redirect references. Destroyed components and children are left out.
std::shared_ptr<GameObject> GameObject::CloneTree(const GameObject& src, CloneMap& map) {
  auto tr = std::static_pointer_cast<Transform>(src.transform_->Clone());
  auto go = Make(src.name_, tr);
  go->activeSelf_ = src.activeSelf_;
  go->layer_ = src.layer_;
  go->tag_ = src.tag_;
  map.Add(&src, go);
  map.Add(src.transform_.get(), tr);
  for (size_t i = 1; i < src.components_.size(); ++i) {
    auto& c = src.components_[i];
    if (c->IsDestroyed()) continue;
    auto copy = c->Clone();
    copy->owner_ = go.get();
    // The source may already have run, so the copy's lifecycle flags are cleared and it goes
    // through its own start-up callbacks.
    copy->awoken_ = copy->started_ = copy->enableCalled_ = false;
    go->components_.push_back(copy);
    map.Add(c.get(), copy);
  }
  for (auto& ch : src.transform_->children_) {
    if (ch->IsDestroyed()) continue;
    auto cc = CloneTree(*ch, map);
    cc->transform_->parent_ = tr.get();
    tr->children_.push_back(cc);
  }
  return go;
}

Ref<GameObject> GameObject::Instantiate(const GameObject& tmpl, Transform* parent, bool worldPositionStays) {
  CloneMap map;
  auto go = CloneTree(tmpl, map);
  go->name_ = tmpl.name_ + "(Clone)";
  // Runs after the whole tree is copied, so the map already holds every object a component may
  // refer to.
  go->ForEachInHierarchy([&](GameObject& g) {
    for (auto& c : g.components_) Guard("OnCloned", [&] { c->OnCloned(map); });
  });
  // The template's local values, not its world pose. With `worldPositionStays` they are applied as
  // world position and rotation under the new parent; the local scale is left alone.
  Vector3 lp = go->transform_->localPosition_;
  Quaternion lr = go->transform_->localRotation_;
  if (parent) {
    go->transform_->parent_ = parent;
    parent->children_.push_back(go);
    HierarchyChanged(*go);
    if (worldPositionStays) {
      go->transform_->SetPosition(lp);
      go->transform_->SetRotation(lr);
    }
  } else {
    Engine::Current().activeScene().AddRoot(go);
  }
  go->transform_->OnTransformChanged();
  if (go->inScene() && go->activeInHierarchy()) Engine::Current().Activate(*go);
  return Ref<GameObject>(go);
}

Ref<GameObject> GameObject::Instantiate(const GameObject& tmpl, Vector3 pos, Quaternion rot, Transform* parent) {
  CloneMap map;
  auto go = CloneTree(tmpl, map);
  go->name_ = tmpl.name_ + "(Clone)";
  go->ForEachInHierarchy([&](GameObject& g) {
    for (auto& c : g.components_) Guard("OnCloned", [&] { c->OnCloned(map); });
  });
  if (parent) {
    go->transform_->parent_ = parent;
    parent->children_.push_back(go);
    HierarchyChanged(*go);
  } else {
    Engine::Current().activeScene().AddRoot(go);
  }
  // World space, even under a parent. Set before activation, so start-up callbacks already see the
  // final place.
  go->transform_->SetPosition(pos);
  go->transform_->SetRotation(rot);
  if (go->inScene() && go->activeInHierarchy()) Engine::Current().Activate(*go);
  return Ref<GameObject>(go);
}

// ---------------- Scene ----------------

void Scene::AddRoot(std::shared_ptr<GameObject> go) {
  go->scene_ = this;
  go->transform_->parent_ = nullptr;
  go->transform_->InvalidatePose();
  go->InvalidateHierarchy();
  // Needs `go`, so it has to precede the move into the list.
  HierarchyChanged(*go);
  roots_.push_back(std::move(go));
}

// Hands ownership to the caller, who must keep the result or the object may die. Null when `go`
// isn't a root of this scene. No deactivation happens here.
std::shared_ptr<GameObject> Scene::RemoveRoot(GameObject* go) {
  auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& g) { return g.get() == go; });
  if (it == roots_.end()) return nullptr;
  auto keep = *it;
  roots_.erase(it);
  keep->scene_ = nullptr;
  keep->InvalidateHierarchy();
  HierarchyChanged(*keep);
  return keep;
}

}  // namespace engine
