#include "engine/engine.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>
#include <atomic>

#include "engine/random.h"

namespace engine {

namespace {
Engine* g_current = nullptr;
}

int64_t SystemWallClock::NowUtcSeconds() const {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

int SystemWallClock::LocalOffsetSeconds(int64_t utcSeconds) const {
  std::time_t t = std::time_t(utcSeconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  return int(tm.tm_gmtoff);
}

int64_t FixedWallClock::FromDate(int y, int m, int d, int hh, int mm, int ss) {
  // Days from civil (Howard Hinnant).
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  int64_t days = int64_t(era) * 146097 + int64_t(doe) - 719468;
  return days * 86400 + hh * 3600 + mm * 60 + ss;
}

Engine::Engine() : clock_(std::make_shared<SystemWallClock>()) {
  HierarchyChanged();  // caches keyed by an engine's address must not outlive it
  scenes_.push_back(std::make_unique<Scene>("Main"));
  dontDestroy_ = std::make_unique<Scene>("DontDestroyOnLoad");
  previous_ = g_current;
  g_current = this;
  AddHook(Phase::Start, [this] { CallStarts(); });
  AddHook(Phase::Update, [this] { CallUpdates(false); });
  AddHook(Phase::LateUpdate, [this] { CallUpdates(true); });
  AddHook(Phase::Destroy, [this] { RunDestroys(); });
}

Engine::~Engine() {
  Engine* saved = g_current;
  g_current = this;  // objects released below may still ask for the engine
  destroyQueue_.clear();
  for (auto& s : scenes_) s->loaded = false;
  dontDestroy_->loaded = false;
  scenes_.clear();
  dontDestroy_.reset();
  hooks_.clear();
  runScratch_.clear();
  runList_.clear();
  ++hooksVersion_;
  while (!serviceOrder_.empty()) serviceOrder_.pop_back();
  // Later types last in, first out; those still here stay reachable while the others go.
  for (size_t i = services_.size(); i-- > 0;) services_[i].reset();
  services_.clear();
  g_current = (saved == this) ? previous_ : saved;
}

Engine& Engine::Current() {
  if (!g_current) {
    // Pure code (tools, unit tests of pure pieces) may log or make objects without an engine:
    // give them one for the process.
    static Engine fallback;
    return fallback;
  }
  return *g_current;
}
Engine* Engine::CurrentOrNull() { return g_current; }

size_t Engine::NextServiceId() {
  static std::atomic<size_t> next{0};
  return next++;
}
void Engine::MakeCurrent() { g_current = this; }

int Engine::AddHook(int order, std::function<void()> fn) {
  int id = ++nextHookId_;
  auto h = std::make_unique<Hook>(Hook{order, id, std::move(fn)});
  auto it = std::upper_bound(hooks_.begin(), hooks_.end(), order,
                             [](int o, const std::unique_ptr<Hook>& b) { return o < b->order; });
  hooks_.insert(it, std::move(h));
  ++hooksVersion_;
  return id;
}

void Engine::RemoveHook(int id) {
  auto it = std::find_if(hooks_.begin(), hooks_.end(), [&](const auto& h) { return h->id == id; });
  if (it == hooks_.end()) return;
  (*it)->removed = true;
  hookRemoved_ = true;
  if (tickDepth_ == 0) EraseRemovedHooks();
}

void Engine::EraseRemovedHooks() {
  // Nearly every frame ends with nothing to erase: the flag spares a walk of every hook.
  if (!hookRemoved_) return;
  hookRemoved_ = false;
  std::erase_if(hooks_, [](const std::unique_ptr<Hook>& h) { return h->removed; });
  ++hooksVersion_;
}

void Engine::Tick(float dt) {
  if (!(dt >= 0)) dt = 0;  // NaN or negative frame times never move the clock backwards
  inTick_ = true;
  ++tickDepth_;
  time_.unscaledDeltaTime = dt;
  time_.deltaTime = dt * time_.timeScale;
  time_.time += time_.deltaTime;
  time_.unscaledTime += dt;
  time_.realtimeSinceStartup += dt;
  time_.frameCount++;
  // This frame's hooks are those there now: a service created mid-frame (first tween made in
  // LateUpdate, say) inserts its hook in phase order, and it runs from the next tick on.
  // Removed ones are skipped at once. Hooks are erased only between ticks, and every change to
  // the list bumps its version, so the outermost tick's list is the same as a fresh one.
  auto runAll = [](const std::vector<Hook*>& run) {
    for (Hook* h : run) {
      if (h->removed || !h->fn) continue;
      Guard("frame hook", [&] { h->fn(); });
    }
  };
  auto collect = [this](std::vector<Hook*>& run) {
    run.clear();
    for (auto& h : hooks_)
      if (!h->removed) run.push_back(h.get());
  };
  if (tickDepth_ == 1) {
    if (runListVersion_ != hooksVersion_) {
      collect(runList_);
      runListVersion_ = hooksVersion_;
    }
    runAll(runList_);
  } else {
    std::vector<Hook*> run;
    run.swap(runScratch_);
    collect(run);
    runAll(run);
    run.clear();
    if (runScratch_.capacity() < run.capacity()) runScratch_.swap(run);
  }
  if (--tickDepth_ == 0) EraseRemovedHooks();
  inTick_ = false;
}

void Engine::RunFrames(int n, float dt) {
  for (int i = 0; i < n; ++i) Tick(dt);
}

// A count beyond int's range has no defined conversion, so it is held at the largest one (a run
// that long never ends either way).
int FramesIn(float seconds, float dt) {
  float n = std::ceil(seconds / dt - 1e-4f);
  if (!(n > 0)) return 0;
  return n < 2147483648.0f ? int(n) : INT_MAX;
}

void Engine::RunSeconds(float seconds, float dt) { RunFrames(FramesIn(seconds, dt), dt); }

int Engine::RandomRange(int lo, int hi) {
  if (hi <= lo) return lo;
  if (scriptedPos_ < scripted_.size()) {
    double v = scripted_[scriptedPos_++];
    return int(std::clamp<double>(v, lo, hi - 1));
  }
  return int(int64_t(lo) + int64_t(DrawBelow(rng_, uint32_t(int64_t(hi) - int64_t(lo)))));
}

float Engine::RandomRange(float lo, float hi) {
  if (hi < lo) std::swap(lo, hi);
  if (scriptedPos_ < scripted_.size()) return float(std::clamp<double>(scripted_[scriptedPos_++], lo, hi));
  return lo + (hi - lo) * DrawUnitFloat(rng_);
}

float Engine::RandomValue() { return RandomRange(0.0f, 1.0f); }

std::vector<Scene*> Engine::loadedScenes() {
  std::vector<Scene*> out;
  for (auto& s : scenes_)
    if (s->loaded) out.push_back(s.get());
  out.push_back(dontDestroy_.get());
  return out;
}

Scene& Engine::ReplaceActiveScene(const std::string& name) {
  auto old = std::move(scenes_.front());
  for (auto& r : old->roots()) GameObject::Destroy(r.get());
  RunDestroys();
  old->loaded = false;
  HierarchyChanged();
  scenes_.front() = std::make_unique<Scene>(name);
  return *scenes_.front();
}

void Engine::ForEachObject(const std::function<void(GameObject&)>& fn, bool includeInactive) {
  std::function<void(GameObject&)> walk = [&](GameObject& g) {
    if (g.IsDestroyed()) return;
    if (!includeInactive && !g.activeSelf()) return;
    fn(g);
    auto kids = g.transform().children();
    for (auto& k : kids) walk(*k);
  };
  for (Scene* s : loadedScenes()) {
    auto roots = s->roots();
    for (auto& r : roots) walk(*r);
  }
}

void Engine::CollectBehaviours(std::vector<std::weak_ptr<Component>>& out) {
  std::function<void(GameObject&)> walk = [&](GameObject& g) {
    if (g.IsDestroyed() || !g.activeSelf()) return;
    for (size_t i = 1; i < g.components_.size(); ++i) {
      auto& c = g.components_[i];
      if (c->enabled_ && !c->destroyed_) out.push_back(c);
    }
    for (auto& k : g.transform().children_) walk(*k);
  };
  for (Scene* s : loadedScenes())
    for (auto& r : s->roots()) walk(*r);
}

void Engine::QueueStart(Component& c) {
  if (c.inStartQueue_ || c.started_ || c.destroyed_) return;
  if (c.owner_ && c.owner_->components_.front().get() == &c) return;  // transforms have no Start
  c.inStartQueue_ = true;
  startQueue_.push_back(std::weak_ptr<Component>(std::static_pointer_cast<Component>(c.shared_from_this())));
}

void Engine::CallStarts() {
  if (startQueue_.empty()) return;
  // Those waiting now start in scene order; ones made by these Starts wait for the next frame.
  std::vector<std::shared_ptr<Component>> waiting;
  for (auto& w : startQueue_)
    if (auto c = w.lock()) {
      c->inStartQueue_ = false;
      if (!c->destroyed_ && !c->started_) waiting.push_back(std::move(c));
    }
  startQueue_.clear();
  std::vector<std::weak_ptr<Component>> list;
  if (waiting.size() == 1) {
    list.push_back(waiting.front());
  } else if (!waiting.empty()) {
    // Marked, they are picked out in scene order by a walk that stops once it has them all.
    for (auto& c : waiting) c->inStartQueue_ = true;
    size_t left = waiting.size();
    auto walk = [&](auto& self, GameObject& g) -> void {
      if (g.IsDestroyed() || !g.activeSelf()) return;
      for (size_t i = 1; i < g.components_.size() && left > 0; ++i) {
        Component* c = g.components_[i].get();
        if (c->inStartQueue_ && c->enabled_ && !c->destroyed_) {
          c->inStartQueue_ = false;
          --left;
          list.push_back(g.components_[i]);
        }
      }
      for (auto& k : g.transform().children_) {
        if (left == 0) return;
        self(self, *k);
      }
    };
    for (Scene* sc : loadedScenes())
      for (auto& r : sc->roots()) {
        if (left == 0) break;
        walk(walk, *r);
      }
    for (auto& c : waiting) c->inStartQueue_ = false;
  }
  for (auto& w : list) {
    auto c = w.lock();
    if (!c || c->destroyed_ || c->started_ || !c->awoken_ || !c->isActiveAndEnabled()) continue;
    c->started_ = true;
    Guard("Start", [&] { c->Start(); });
  }
}

void Engine::RefreshUpdateLists() {
  // Rebuilt only when something with an Update or LateUpdate came, went or moved.
  if (listsVersion_ == UpdatersVersion()) return;
  listsVersion_ = UpdatersVersion();
  updateList_.clear();
  lateList_.clear();
  std::function<void(GameObject&)> walk = [&](GameObject& g) {
    if (g.IsDestroyed() || !g.activeSelf()) return;
    for (size_t i = 1; i < g.components_.size(); ++i) {
      Component* c = g.components_[i].get();
      if (!c->enabled_ || c->destroyed_ || !c->MayUpdate()) continue;
      if (!c->noUpdate_) updateList_.push_back(c);
      if (!c->noLateUpdate_) lateList_.push_back(c);
    }
    for (auto& k : g.transform().children_) walk(*k);
  };
  for (Scene* s : loadedScenes())
    for (auto& r : s->roots()) walk(*r);
}

void Engine::CallUpdates(bool late) {
  RefreshUpdateLists();
  auto& list = late ? lateList_ : updateList_;
  // The list is walked in place: what these calls make waits for the next frame's list, what
  // they destroy stays allocated until the walk is over.
  const size_t n = list.size();
  const uint64_t version = listsVersion_;
  bool dropped = false;
  ++walking_;
  for (size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    if (c->destroyed_ || !c->started_ || !c->isActiveAndEnabled()) continue;
    if (late) {
      Guard("LateUpdate", [&] { c->LateUpdate(); });
      dropped = dropped || c->noLateUpdate_;
    } else {
      Guard("Update", [&] { c->Update(); });
      dropped = dropped || c->noUpdate_;
    }
  }
  --walking_;
  // Components found to have nothing to do leave the list (the order of the rest stays).
  if (dropped && version == listsVersion_)
    std::erase_if(list, [late](Component* c) { return late ? c->noLateUpdate_ : c->noUpdate_; });
  ReleaseAfterWalk();
}

void Engine::ReleaseAfterWalk() {
  if (walking_ == 0 && !released_.empty()) {
    auto gone = std::move(released_);
    released_.clear();
  }
}

void Engine::ActivateComponent(Component& c) {
  if (c.destroyed_) return;
  if (!c.awoken_) {
    c.awoken_ = true;
    Guard("Awake", [&] { c.Awake(); });
  }
  if (c.enabled_ && !c.enableCalled_ && !c.destroyed_ && c.owner_ && c.owner_->activeInHierarchy()) {
    c.enableCalled_ = true;
    Guard("OnEnable", [&] { c.OnEnable(); });
  }
  if (c.enabled_ && !c.started_ && !c.destroyed_) QueueStart(c);
}

void Engine::DeactivateComponent(Component& c) {
  if (c.enableCalled_) {
    c.enableCalled_ = false;
    Guard("OnDisable", [&] { c.OnDisable(); });
  }
}

void Engine::Activate(GameObject& go) {
  if (!go.activeSelf()) return;
  auto comps = go.components_;
  for (auto& c : comps) ActivateComponent(*c);
  auto kids = go.transform().children_;
  for (auto& k : kids)
    if (k->activeSelf()) Activate(*k);
}

void Engine::Deactivate(GameObject& go) {
  auto comps = go.components_;
  for (auto& c : comps) DeactivateComponent(*c);
  auto kids = go.transform().children_;
  for (auto& k : kids)
    if (k->activeSelf()) Deactivate(*k);
}

void Engine::QueueDestroy(std::shared_ptr<Object> o) { destroyQueue_.push_back(std::move(o)); }

void Engine::RunDestroys() {
  while (!destroyQueue_.empty()) {
    auto queue = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (auto& o : queue) {
      if (auto go = std::dynamic_pointer_cast<GameObject>(o)) {
        // Disable and destroy callbacks, children first, then detach from the tree.
        std::function<void(GameObject&)> finish = [&](GameObject& g) {
          auto kids = g.transform().children_;
          for (auto& k : kids) finish(*k);
          for (auto& c : g.components_) {
            if (c->enableCalled_) {
              c->enableCalled_ = false;
              Guard("OnDisable", [&] { c->OnDisable(); });
            }
            if (c->awoken_) Guard("OnDestroy", [&] { c->OnDestroy(); });
          }
        };
        finish(*go);
        Transform& t = go->transform();
        if (t.parent_) {
          auto& v = t.parent_->children_;
          v.erase(std::remove(v.begin(), v.end(), go), v.end());
          t.parent_ = nullptr;
          t.InvalidatePose();
          go->InvalidateHierarchy();
          HierarchyChanged(*go);
        } else if (go->scene_) {
          go->scene_->RemoveRoot(go.get());
        }
      } else if (auto c = std::dynamic_pointer_cast<Component>(o)) {
        if (c->enableCalled_) {
          c->enableCalled_ = false;
          Guard("OnDisable", [&] { c->OnDisable(); });
        }
        if (c->awoken_) Guard("OnDestroy", [&] { c->OnDestroy(); });
        if (c->owner_) c->owner_->RemoveComponent(c.get());
      }
    }
    // A phase in the middle of its walk still points at these.
    if (walking_ > 0) released_.insert(released_.end(), queue.begin(), queue.end());
  }
}

void Engine::SendFocus(bool focus) {
  std::vector<std::weak_ptr<Component>> list;
  CollectBehaviours(list);
  for (auto& w : list)
    if (auto c = w.lock(); c && c->isActiveAndEnabled()) Guard("OnApplicationFocus", [&] { c->OnApplicationFocus(focus); });
}
void Engine::SendPause(bool pause) {
  std::vector<std::weak_ptr<Component>> list;
  CollectBehaviours(list);
  for (auto& w : list)
    if (auto c = w.lock(); c && c->isActiveAndEnabled()) Guard("OnApplicationPause", [&] { c->OnApplicationPause(pause); });
}
void Engine::SendQuit() {
  std::vector<std::weak_ptr<Component>> list;
  CollectBehaviours(list);
  for (auto& w : list)
    if (auto c = w.lock(); c && c->isActiveAndEnabled()) Guard("OnApplicationQuit", [&] { c->OnApplicationQuit(); });
  quitRequested_ = true;
}

namespace {
std::vector<std::function<void()>>& resets() {
  static std::vector<std::function<void()>> r;
  return r;
}
}  // namespace
void ResetRegistry::Add(std::function<void()> fn) { resets().push_back(std::move(fn)); }
void ResetRegistry::ResetAll() {
  for (auto& f : resets()) Guard("reset", [&] { f(); });
}

}  // namespace engine
