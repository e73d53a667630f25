// Scene objects, transforms, components and checked handles.
//
// Ownership: a scene owns its root objects, a transform owns its children, an object owns its
// components, all through shared_ptr. Everybody else holds a Ref<T>: a weak handle that turns
// false once the object has been destroyed (destroy is deferred to the end of the frame, as the
// game expects: a destroyed object still answers until then, but `IsDestroyed` is set at once
// and Ref reports it gone from that moment, so "does it still exist" checks are reliable).
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <cstdint>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/math.h"

namespace engine {

class GameObject;
class Component;
class Transform;
class Scene;
class Engine;

// Bumped by every change to what is live in the scenes or in what order: objects made, moved,
// re-ordered, switched on or off, tagged or destroyed, components added, enabled or disabled.
// Caches of scene walks (update lists, cameras, canvases) compare it instead of walking again.
inline uint64_t g_hierarchyVersion = 1;
inline uint64_t HierarchyVersion() { return g_hierarchyVersion; }
// The part of those changes that can touch the frame loop's update lists: most changes in a
// game (effects taken from a pool and put back, tiles switched) involve nothing with an Update
// or LateUpdate, and walking the whole scene again for them is what made big boards slow.
inline uint64_t g_updatersVersion = 1;
inline uint64_t UpdatersVersion() { return g_updatersVersion; }
// Likewise the part that can touch which cameras and which colliders are live, their order
// and the cameras' tags: a tap looks for the main camera and casts rays right after the board
// has switched things that hold neither.
inline uint64_t g_camerasVersion = 1;
inline uint64_t CamerasVersion() { return g_camerasVersion; }
inline uint64_t g_collidersVersion = 1;
inline uint64_t CollidersVersion() { return g_collidersVersion; }
inline void HierarchyChanged() {
  ++g_hierarchyVersion;
  ++g_updatersVersion;
  ++g_camerasVersion;
  ++g_collidersVersion;
}
// A change confined to `go` and its descendants, or to one component.
void HierarchyChanged(const GameObject& go);
void HierarchyChanged(const Component& c);

namespace detail {
// `c` as a T, or null: a dynamic_cast the first time a dynamic type meets T, then the answer
// from a small per-T table (look-ups by type run for every GetComponent of every frame).
template <class T, class C>
T* ComponentAs(C* c) {
  if constexpr (std::is_base_of_v<T, C>) {
    return c;
  } else if constexpr (!std::is_base_of_v<C, T>) {
    return dynamic_cast<T*>(c);
  } else {
    struct Seen {
      const std::type_info* type;
      bool is;
    };
    // Direct-mapped by the type's address, open addressing; a full table just casts.
    static thread_local Seen seen[64];
    const std::type_info* dyn = &typeid(*c);
    const size_t h = size_t(reinterpret_cast<uintptr_t>(dyn) >> 4);
    for (size_t k = 0; k < 64; ++k) {
      Seen& e = seen[(h + k) & 63];
      if (e.type == dyn) return e.is ? static_cast<T*>(c) : nullptr;
      if (!e.type) {
        T* t = dynamic_cast<T*>(c);
        e = {dyn, t != nullptr};
        return t;
      }
    }
    T* t = dynamic_cast<T*>(c);
    return t;
  }
}
}  // namespace detail

// Thrown when a dead or empty Ref is dereferenced; caught at the callback boundary and logged,
// the way the engine the game was written for reports a null reference.
class NullReferenceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A dead or empty Ref was dereferenced. In debug builds this is a fault in the game and asserts
// (unless a test that provokes it on purpose switched that off); otherwise it throws
// NullReferenceError, which the callback boundary logs.
[[noreturn]] void DeadReference(const char* type);
// Whether debug builds assert on a dead dereference; returns the previous setting.
bool SetDeadReferenceAsserts(bool on);

class Object : public std::enable_shared_from_this<Object> {
 public:
  virtual ~Object() = default;
  // Set by Destroy (immediately, even though the release is deferred to the end of the frame).
  bool IsDestroyed() const { return destroyed_; }
  uint64_t InstanceId() const { return id_; }

 protected:
  Object();
  friend class Engine;
  friend class GameObject;
  bool destroyed_ = false;
  uint64_t id_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(const std::shared_ptr<T>& p) : p_(p), raw_(p.get()) {}
  explicit Ref(T* raw) {
    if (raw) {
      p_ = std::static_pointer_cast<T>(std::shared_ptr<Object>(raw->shared_from_this()));
      raw_ = raw;
    }
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : p_(o.weak()), raw_(o.weak().expired() ? nullptr : o.raw()) {}

  // Null when empty or destroyed. The pointer kept beside the weak one spares a lock (two
  // atomic counts) on every look: objects live on the main thread, and the weak pointer still
  // tells whether the object is there.
  T* get() const {
    if (!raw_ || p_.expired() || raw_->IsDestroyed()) return nullptr;
    return raw_;
  }
  std::shared_ptr<T> lock() const {
    auto s = p_.lock();
    if (!s || s->IsDestroyed()) return nullptr;
    return s;
  }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const {
    T* t = get();
    if (!t) DeadReference(typeid(T).name());
    return t;
  }
  T& operator*() const { return *operator->(); }
  bool operator==(const Ref& o) const { return !p_.owner_before(o.p_) && !o.p_.owner_before(p_); }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  const std::weak_ptr<T>& weak() const { return p_; }
  // The pointer as it was set, alive or not (for conversions; look through get()).
  T* raw() const { return raw_; }
  void reset() {
    p_.reset();
    raw_ = nullptr;
  }

  template <class U>
  Ref<U> As() const {
    return Ref<U>(std::dynamic_pointer_cast<U>(p_.lock()));
  }

 private:
  std::weak_ptr<T> p_;
  T* raw_ = nullptr;
};

// Maps objects of a template to their copies while instantiating, so that components can
// re-point references that stay inside the copied hierarchy.
class CloneMap {
 public:
  void Add(const Object* from, std::shared_ptr<Object> to) { map_[from] = std::move(to); }
  template <class T>
  Ref<T> Remap(const Ref<T>& r) const {
    T* t = r.get();
    if (!t) return r;
    auto it = map_.find(t);
    if (it == map_.end()) return r;
    return Ref<T>(std::dynamic_pointer_cast<T>(it->second));
  }

 private:
  std::unordered_map<const Object*, std::shared_ptr<Object>> map_;
};

class Component : public Object {
 public:
  ~Component() override = default;

  GameObject* gameObject() const { return owner_; }
  Transform& transform() const;
  Ref<GameObject> gameObjectRef() const;

  // Behaviours can be switched off; plain components are always enabled.
  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool isActiveAndEnabled() const;

  // Lifecycle, in the order the engine calls them. The empty Update and LateUpdate mark the
  // component as having none, so the frame loop stops calling it (an override must not call
  // these base versions).
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update();
  virtual void LateUpdate();
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationFocus(bool /*focus*/) {}
  virtual void OnApplicationPause(bool /*pause*/) {}
  virtual void OnApplicationQuit() {}

  // Deep copy for Instantiate. Components made with ComponentT<> get it for free.
  virtual std::shared_ptr<Component> Clone() const = 0;
  // After a whole hierarchy was copied: re-point references into it.
  virtual void OnCloned(const CloneMap&) {}
  // Type name used by prefabs and logs.
  virtual const char* TypeName() const { return typeid(*this).name(); }

  bool awoken() const { return awoken_; }
  bool started() const { return started_; }
  // False once the component's type is known to have neither an Update nor a LateUpdate of its
  // own (learnt from the first of its kind the frame loop called).
  bool MayUpdate() const;

 protected:
  Component() = default;
  Component(const Component& o) : Object(), enabled_(o.enabled_) {}

 private:
  friend class GameObject;
  friend class Engine;
  friend class Transform;
  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enableCalled_ = false;  // OnEnable ran and OnDisable has not
  mutable bool noUpdate_ = false;      // the type has no Update of its own
  mutable bool noLateUpdate_ = false;  // nor a LateUpdate
  bool inStartQueue_ = false;  // waiting in the engine's queue for its Start
};

// CRTP helper: Clone by copy constructor.
template <class T, class Base = Component>
class ComponentT : public Base {
 public:
  std::shared_ptr<Component> Clone() const override {
    return std::make_shared<T>(static_cast<const T&>(*this));
  }
};

class Transform : public Component {
 public:
  Transform() = default;
  Transform(const Transform& o);
  std::shared_ptr<Component> Clone() const override { return std::make_shared<Transform>(*this); }
  const char* TypeName() const override { return "Transform"; }

  // Local pose.
  Vector3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 p);
  Quaternion localRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion q);
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(Vector3 s);

  // World pose.
  Vector3 position() const {
    if (!poseValid_) RefreshPose();
    return worldPosition_;
  }
  void SetPosition(Vector3 p);
  Quaternion rotation() const {
    if (!poseValid_) RefreshPose();
    return worldRotation_;
  }
  void SetRotation(Quaternion q);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
  Vector3 lossyScale() const {
    if (!poseValid_) RefreshPose();
    return worldScale_;
  }

  Vector3 forward() const { return rotation() * Vector3::forward(); }
  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }
  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
  Vector3 InverseTransformDirection(Vector3 d) const { return rotation().inverse() * d; }

  // Hierarchy.
  Transform* parent() const { return parent_; }
  // Moves this object under `p` (null: to the scene root). With worldPositionStays the world
  // pose is kept, else the local pose is.
  void SetParent(Transform* p, bool worldPositionStays = true);
  int childCount() const { return int(children_.size()); }
  Transform* GetChild(int i) const;
  // Finds a descendant by a slash path of names ("CharacterRoot/Character_02"); null if absent.
  Transform* Find(const std::string& path) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int i);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  bool IsChildOf(const Transform* p) const;
  Transform* root();
  const std::vector<std::shared_ptr<GameObject>>& children() const { return children_; }
  // Called whenever the pose of this transform changes (UI layout hooks into it).
  virtual void OnTransformChanged() {}

 private:
  friend class GameObject;
  friend class Engine;
  friend class Scene;
  Vector3 localPosition_{};
  Quaternion localRotation_{};
  Vector3 localScale_{1, 1, 1};
  Transform* parent_ = nullptr;
  std::vector<std::shared_ptr<GameObject>> children_;

  // The world pose, worked out from the parent's when asked and kept until this transform or
  // one above it moves or is re-parented (a transform with a valid pose has a parent with one).
  void RefreshPose() const;
  void InvalidatePose();
  mutable bool poseValid_ = false;
  mutable Vector3 worldPosition_{};
  mutable Quaternion worldRotation_{};
  mutable Vector3 worldScale_{1, 1, 1};
};

class GameObject : public Object {
 public:
  // Makes an object. When `scene` is null it becomes a root of the active scene of the current
  // engine; use CreateTemplate for objects that live outside every scene (prefab templates).
  static Ref<GameObject> Create(const std::string& name, Transform* parent = nullptr);
  // An object outside every scene: its components are never called. Prefab loading builds these.
  static std::shared_ptr<GameObject> CreateTemplate(const std::string& name);
  // Same, with a transform of a subclass (a RectTransform for UI).
  static Ref<GameObject> Create(const std::string& name, std::shared_ptr<Transform> t, Transform* parent);
  static std::shared_ptr<GameObject> CreateTemplate(const std::string& name, std::shared_ptr<Transform> t);

  // Copies `tmpl` (components and children) into the active scene, under `parent` if given.
  // The copies get their creation and enable callbacks during this call.
  static Ref<GameObject> Instantiate(const GameObject& tmpl, Transform* parent = nullptr,
                                     bool worldPositionStays = false);
  static Ref<GameObject> Instantiate(const GameObject& tmpl, Vector3 pos, Quaternion rot,
                                     Transform* parent = nullptr);

  // Destroys an object (with its children) or a component at the end of the frame.
  static void Destroy(Object* obj);
  static void Destroy(const Ref<GameObject>& obj) { Destroy(obj.get()); }
  template <class T>
  static void Destroy(const Ref<T>& c) { Destroy(static_cast<Object*>(c.get())); }
  // Keeps a root object alive across scene loads.
  static void DontDestroyOnLoad(GameObject* obj);

  // First object with this name in the loaded scenes (active ones only, as the engine does).
  static Ref<GameObject> Find(const std::string& name);
  template <class T>
  static Ref<T> FindObjectOfType(bool includeInactive = false);

  ~GameObject() override;
  const std::string& name() const { return name_; }
  void SetName(const std::string& n) { name_ = n; }
  Transform& transform() const { return *transform_; }
  Ref<GameObject> ref() { return Ref<GameObject>(std::static_pointer_cast<GameObject>(shared_from_this())); }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void SetActive(bool on);

  int layer() const { return layer_; }
  void SetLayer(int l) { layer_ = l; }
  const std::string& tag() const { return tag_; }
  void SetTag(const std::string& t) {
    tag_ = t;
    // The main camera is found by tag; update lists do not care.
    ++g_hierarchyVersion;
    ++g_camerasVersion;
  }

  // True for objects that belong to a loaded scene (not templates).
  bool inScene() const;
  Scene* scene() const;

  template <class T, class... A>
  Ref<T> AddComponent(A&&... args) {
    auto c = std::make_shared<T>(std::forward<A>(args)...);
    AttachComponent(c);
    return Ref<T>(c);
  }
  void AttachComponent(std::shared_ptr<Component> c);

  template <class T>
  Ref<T> GetComponent() const {
    for (auto& c : components_)
      if (!c->IsDestroyed())
        if (T* t = detail::ComponentAs<T>(c.get())) return Ref<T>(std::shared_ptr<T>(c, t));
    return {};
  }
  template <class T>
  std::vector<Ref<T>> GetComponents() const {
    std::vector<Ref<T>> out;
    for (auto& c : components_)
      if (!c->IsDestroyed())
        if (T* t = detail::ComponentAs<T>(c.get())) out.push_back(Ref<T>(std::shared_ptr<T>(c, t)));
    return out;
  }
  // The first live component that is a T, without making a handle; null if none.
  template <class T>
  T* FindComponent() const {
    for (auto& c : components_)
      if (!c->IsDestroyed())
        if (T* t = detail::ComponentAs<T>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  Ref<T> GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<Ref<T>> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  Ref<T> GetComponentInParent() const;
  const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

  // Visits this object and every descendant, depth first, parents before children.
  void ForEachInHierarchy(const std::function<void(GameObject&)>& fn);

 private:
  friend class Engine;
  friend class Transform;
  friend class Scene;
  GameObject(const std::string& name, std::shared_ptr<Transform> t);
  static std::shared_ptr<GameObject> Make(const std::string& name, std::shared_ptr<Transform> t);
  static std::shared_ptr<GameObject> CloneTree(const GameObject& src, CloneMap& map);
  void RemoveComponent(Component* c);

  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  // Marks this object and its descendants for a fresh look at their parents.
  void InvalidateHierarchy();
  void RefreshHierarchy() const;

  bool activeSelf_ = true;
  Scene* scene_ = nullptr;  // set on roots; children ask their root
  // activeInHierarchy and scene, kept until the object is re-parented or an ancestor switched
  // (an object with a valid cache always has a parent with one).
  mutable bool hierarchyValid_ = false;
  mutable bool activeCached_ = false;
  mutable Scene* sceneCached_ = nullptr;
  std::shared_ptr<Transform> transform_;
  std::vector<std::shared_ptr<Component>> components_;  // components_[0] is the transform
};

class Scene {
 public:
  explicit Scene(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  const std::vector<std::shared_ptr<GameObject>>& roots() const { return roots_; }
  void AddRoot(std::shared_ptr<GameObject> go);
  std::shared_ptr<GameObject> RemoveRoot(GameObject* go);
  bool loaded = true;  // set only by the engine, which tells the caches

 private:
  std::string name_;
  std::vector<std::shared_ptr<GameObject>> roots_;
};

// ---- templates ----

template <class T>
Ref<T> GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return {};
  if (auto c = GetComponent<T>()) return c;
  for (auto& ch : transform_->children())
    if (includeInactive || ch->activeSelf())
      if (auto c = ch->GetComponentInChildren<T>(includeInactive)) return c;
  return {};
}

template <class T>
std::vector<Ref<T>> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<Ref<T>> out;
  std::function<void(const GameObject&)> walk = [&](const GameObject& g) {
    if (!includeInactive && !g.activeSelf()) return;
    for (auto& c : g.GetComponents<T>()) out.push_back(c);
    for (auto& ch : g.transform_->children()) walk(*ch);
  };
  if (includeInactive || activeInHierarchy()) walk(*this);
  return out;
}

template <class T>
Ref<T> GameObject::GetComponentInParent() const {
  for (const Transform* t = transform_.get(); t; t = t->parent())
    if (auto c = t->gameObject()->GetComponent<T>()) return c;
  return {};
}

inline bool GameObject::activeInHierarchy() const {
  if (!hierarchyValid_) RefreshHierarchy();
  return activeCached_;
}

inline Scene* GameObject::scene() const {
  if (!hierarchyValid_) RefreshHierarchy();
  return sceneCached_;
}

// Inline: every phase and every hit test asks these of every component it meets.
inline bool GameObject::inScene() const {
  Scene* s = scene();
  return s && s->loaded && !destroyed_;
}

inline bool Component::isActiveAndEnabled() const {
  return enabled_ && owner_ && owner_->inScene() && owner_->activeInHierarchy() && !destroyed_;
}

}  // namespace engine
