// The engine instance: scenes, the frame loop, time, and a registry of services.
//
// There is one current engine per process (Engine::Current()); tests make a fresh one for each
// case. Services (tweens, routines, input, physics, resources, preference store, ...) are
// created on first use with `Engine::Get<T>()` and can be replaced with `Set<T>()`, so nothing
// the game touches is a hidden global.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/log.h"
#include "engine/object.h"

namespace engine {

// Order of the phases of one tick. Services hook in with these numbers.
namespace Phase {
inline constexpr int Input = 100;          // pointer events dispatched, taps delivered
inline constexpr int Start = 190;          // Start of components that have not run it
inline constexpr int Update = 200;         // per-frame callbacks
inline constexpr int Routines = 300;       // delayed routines resumed
inline constexpr int Tweens = 400;         // tweens advanced
inline constexpr int Physics = 450;        // rigid bodies integrated
inline constexpr int LateUpdate = 500;     // after-frame callbacks
inline constexpr int EndOfFrame = 800;     // services' end-of-frame work (audio, ...)
inline constexpr int Destroy = 900;        // deferred destroys carried out
}  // namespace Phase

// Frames of `dt` it takes to cover `seconds` (a hair under a whole frame does not add one);
// 0 for nothing or nonsense, and capped, never overflowing, for huge spans.
int FramesIn(float seconds, float dt);

struct Time {
  float deltaTime = 0;            // scaled seconds of this frame
  float unscaledDeltaTime = 0;    // real seconds of this frame
  float time = 0;                 // scaled seconds since start
  float unscaledTime = 0;         // real seconds since start
  double realtimeSinceStartup = 0;
  int frameCount = 0;             // frames ticked so far (1 during the first tick)
  float timeScale = 1;
  float fixedDeltaTime = 1.0f / 60.0f;
};

// Wall clock (date and time of day). Replaceable so sign-in, consent and play-time days can be
// tested on fixed dates.
class WallClock {
 public:
  virtual ~WallClock() = default;
  // Seconds since 1970-01-01 UTC.
  virtual int64_t NowUtcSeconds() const = 0;
  // Offset of local time from UTC in seconds at that moment.
  virtual int LocalOffsetSeconds(int64_t utcSeconds) const = 0;
};

class SystemWallClock : public WallClock {
 public:
  int64_t NowUtcSeconds() const override;
  int LocalOffsetSeconds(int64_t utcSeconds) const override;
};

// A clock that stands still unless moved; the local zone is a fixed offset.
class FixedWallClock : public WallClock {
 public:
  explicit FixedWallClock(int64_t utcSeconds = 0, int localOffset = 0)
      : now_(utcSeconds), offset_(localOffset) {}
  int64_t NowUtcSeconds() const override { return now_; }
  int LocalOffsetSeconds(int64_t) const override { return offset_; }
  void Set(int64_t utc) { now_ = utc; }
  void Advance(int64_t s) { now_ += s; }
  void SetLocalOffset(int s) { offset_ = s; }
  // Midnight UTC of a civil date.
  static int64_t FromDate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

 private:
  int64_t now_;
  int offset_;
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine game code talks to. Set by the constructor of the first engine and by MakeCurrent.
  static Engine& Current();
  static Engine* CurrentOrNull();
  void MakeCurrent();

  // ---- services ----
  template <class T>
  T& Get() {
    size_t id = ServiceId<T>();
    if (id >= services_.size() || !services_[id]) {
      auto p = std::make_shared<T>(*this);
      Slot(id) = std::static_pointer_cast<void>(p);
      serviceOrder_.push_back(services_[id]);
    }
    return *static_cast<T*>(services_[id].get());
  }
  template <class T>
  T* Find() {
    size_t id = ServiceId<T>();
    return id < services_.size() ? static_cast<T*>(services_[id].get()) : nullptr;
  }
  // Replaces (or installs) a service; `Base` is the type others look it up by.
  template <class Base, class Impl>
  Impl& Set(std::shared_ptr<Impl> impl) {
    size_t id = ServiceId<Base>();
    Slot(id) = std::static_pointer_cast<void>(std::shared_ptr<Base>(impl));
    serviceOrder_.push_back(services_[id]);
    return *impl;
  }

  // Hooks a function into a phase of every tick; lower order runs first, equal orders in the
  // order they were added. Returns an id for RemoveHook.
  int AddHook(int order, std::function<void()> fn);
  void RemoveHook(int id);

  // ---- frame loop ----
  // One frame: time advances by dt real seconds (dt * timeScale game seconds), then the
  // phases run: input, start, update, routines, tweens, physics, late update, destroys.
  void Tick(float dt);
  // Runs n frames of a fixed step (default 1/60 s).
  void RunFrames(int n, float dt = 1.0f / 60.0f);
  // Runs fixed-step frames until `seconds` of real time have passed.
  void RunSeconds(float seconds, float dt = 1.0f / 60.0f);
  bool insideTick() const { return inTick_; }

  Time& time() { return time_; }
  const Time& time() const { return time_; }

  WallClock& clock() { return *clock_; }
  void SetClock(std::shared_ptr<WallClock> c) { clock_ = std::move(c); }

  // Seedable generator every random draw of the game goes through.
  std::mt19937& rng() { return rng_; }
  void Seed(uint32_t s) { rng_.seed(s); }
  // Whole number in [min, max) as the engine's integer random range does.
  int RandomRange(int minInclusive, int maxExclusive);
  // Float in [min, max].
  float RandomRange(float minInclusive, float maxInclusive);
  float RandomValue();  // [0, 1]
  // Tests replace the draws with a script: each call takes the next value, which is clamped
  // into the requested range.
  void ScriptRandom(std::vector<double> draws) { scripted_ = std::move(draws); scriptedPos_ = 0; }

  // ---- scenes ----
  Scene& activeScene() { return *scenes_.front(); }
  Scene& dontDestroyScene() { return *dontDestroy_; }
  // Loaded scenes, the persistent one last.
  std::vector<Scene*> loadedScenes();
  // Replaces the active scene with a new empty one named `name` (objects kept across scene
  // loads survive). Scene contents are built by the caller (see scene loader).
  Scene& ReplaceActiveScene(const std::string& name);
  // Every live object of every loaded scene, depth first.
  void ForEachObject(const std::function<void(GameObject&)>& fn, bool includeInactive = true);

  // ---- application events ----
  void SendFocus(bool focus);
  void SendPause(bool pause);
  void SendQuit();
  bool quitRequested() const { return quitRequested_; }
  void RequestQuit() { quitRequested_ = true; }

  // ---- used by GameObject/Component ----
  void QueueDestroy(std::shared_ptr<Object> o);
  void RunDestroys();
  uint64_t NextId() { return ++nextId_; }
  // Lifecycle entry points: awake+enable for a newly live hierarchy, disable for a leaving one.
  void Activate(GameObject& go);
  void Deactivate(GameObject& go);
  void ActivateComponent(Component& c);
  void DeactivateComponent(Component& c);
  // Puts a component that just became active and enabled in line for its Start.
  void QueueStart(Component& c);

 private:
  // A small number per service type, handed out on first use: services are found by index.
  static size_t NextServiceId();
  template <class T>
  static size_t ServiceId() {
    static const size_t id = NextServiceId();
    return id;
  }
  std::shared_ptr<void>& Slot(size_t id) {
    if (id >= services_.size()) services_.resize(id + 1);
    return services_[id];
  }

  void CallStarts();
  void CallUpdates(bool late);
  void CollectBehaviours(std::vector<std::weak_ptr<Component>>& out);
  // The components the update phases call, in scene order, made again only when the scenes
  // changed since (see HierarchyVersion).
  void RefreshUpdateLists();
  void ReleaseAfterWalk();

  std::vector<std::shared_ptr<void>> services_;  // by ServiceId
  std::vector<std::shared_ptr<void>> serviceOrder_;  // destroyed in reverse creation order
  struct Hook {
    int order;
    int id;
    std::function<void()> fn;
    bool removed = false;
  };
  // Each hook in a box of its own: a tick runs them through pointers taken at its start, which
  // stay good while hooks are added; removed ones are erased only when no tick is running.
  std::vector<std::unique_ptr<Hook>> hooks_;
  std::vector<Hook*> runScratch_;
  // The outermost tick's list, kept until a hook is added or erased (`hooksVersion_`); a tick
  // inside a hook takes its own copy in `runScratch_`.
  std::vector<Hook*> runList_;
  uint64_t hooksVersion_ = 1, runListVersion_ = 0;
  int tickDepth_ = 0;
  bool hookRemoved_ = false;  // a hook is marked removed and still in hooks_
  void EraseRemovedHooks();
  int nextHookId_ = 0;
  Time time_;
  std::shared_ptr<WallClock> clock_;
  std::mt19937 rng_{12345};
  std::vector<double> scripted_;
  size_t scriptedPos_ = 0;
  std::vector<std::unique_ptr<Scene>> scenes_;
  std::unique_ptr<Scene> dontDestroy_;
  std::vector<std::shared_ptr<Object>> destroyQueue_;
  // Components that became active and enabled and have not had their Start: the start phase
  // has nothing to do (and walks nothing) while it is empty.
  std::vector<std::weak_ptr<Component>> startQueue_;
  // Raw pointers: nothing is released while a phase walks them (walking_ holds releases back
  // in released_ until the walk is over).
  std::vector<Component*> updateList_, lateList_;
  uint64_t listsVersion_ = 0;
  int walking_ = 0;
  std::vector<std::shared_ptr<Object>> released_;
  uint64_t nextId_ = 0;
  bool inTick_ = false;
  bool quitRequested_ = false;
  Engine* previous_ = nullptr;
};

// Short ways to reach the current engine.
inline Engine& engine() { return Engine::Current(); }
inline Time& time() { return Engine::Current().time(); }

// Class-wide state of the game (singletons, caches, static flags) registers how to reset itself
// here, so a test can boot a fresh game in the same process. The game itself never resets.
class ResetRegistry {
 public:
  static void Add(std::function<void()> fn);
  static void ResetAll();
};

// Registers a reset at static-initialisation time: `static engine::AutoReset r([]{ ... });`
struct AutoReset {
  explicit AutoReset(std::function<void()> fn) { ResetRegistry::Add(std::move(fn)); }
};

template <class T>
Ref<T> GameObject::FindObjectOfType(bool includeInactive) {
  Ref<T> found;
  Engine::Current().ForEachObject(
      [&](GameObject& g) {
        if (found) return;
        if (!includeInactive && !g.activeInHierarchy()) return;
        if (auto c = g.GetComponent<T>()) found = c;
      },
      includeInactive);
  return found;
}

}  // namespace engine
