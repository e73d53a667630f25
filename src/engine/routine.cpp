/*
 * Runs coroutine bodies step by step from the frame loop. A co_await in a body goes through an
 * await_transform overload, which describes the wait; suspending stores that description in the
 * shared RoutineState, and Update tests it once per tick until Resume can continue the body. Start
 * performs the first resume itself, and every ending goes through Finish, which destroys the
 * coroutine frame but leaves the state in the list. Compact drops ended states, and only while no
 * Update is walking the list.
 */
#include "engine/routine.h"

#include <algorithm>

#include "engine/engine.h"

namespace engine {

namespace {

void LogRoutineException(const detail::RoutineState& s, std::exception_ptr e,
                         SourceLocation at = SourceLocation::current()) {
  // Both arms yield a temporary string, a copy in the named case, which the reference keeps alive
  // to the end of the function.
  const std::string& name = s.name.empty() ? std::string("(unnamed)") : s.name;
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    Log::ErrorF("Exception in routine {}: {}{}", name, ex.what(), SourceSuffix(at));
  } catch (...) {
    Log::ErrorF("Exception in routine {}: unknown{}", name, SourceSuffix(at));
  }
}

// Runs a wait predicate; an exception is logged and reported through `failed`.
template <class F>
bool Check(const detail::RoutineState& s, F&& f, bool& failed) {
  try {
    return f();
  } catch (...) {
    LogRoutineException(s, std::current_exception());
    // Separates a predicate that threw from one that returned false: the first ends the routine,
    // the second keeps it waiting.
    failed = true;
    return false;
  }
}

}  // namespace

// ---------------- state, handle, promise ----------------

detail::RoutineState::~RoutineState() {
  // Reached with a frame still set when a routine was never started, for instance; Finish clears
  // the handle, so a frame is not destroyed twice.
  if (frame) frame.destroy();
}

void detail::WaitAwaiter::await_suspend(std::coroutine_handle<>) noexcept {
  // The awaiter lives inside the suspended frame, so the wait moves to the state, where Ready can
  // reach it. The frame number lets Update skip the tick in which the wait began.
  state->wait = std::move(wait);
  state->waitFrame = state->owner ? state->owner->frameCount() : 0;
}

bool RoutineHandle::IsRunning() const {
  auto s = state_.lock();
  return s && s->started && !s->finished;
}

void RoutineHandle::Stop() const {
  auto s = state_.lock();
  // The owner is null before Start and after the service is destroyed, so a stop then does
  // nothing.
  if (s && s->owner) s->owner->Stop(*this);
}

const std::string& RoutineHandle::name() const {
  static const std::string none;
  auto s = state_.lock();
  return s ? s->name : none;
}

Routine Routine::promise_type::get_return_object() {
  auto s = std::make_shared<detail::RoutineState>();
  // The state owns the frame, while the promise points back with a raw pointer; a shared one would
  // form a cycle and neither would be freed.
  s->frame = std::coroutine_handle<promise_type>::from_promise(*this);
  state = s.get();
  return Routine(std::move(s));
}

using detail::WaitAwaiter;
using detail::WaitKind;

WaitAwaiter Routine::promise_type::await_transform(NextFrame) {
  WaitAwaiter a{state, {}, false};
  a.wait.kind = WaitKind::NextFrame;
  return a;
}

WaitAwaiter Routine::promise_type::await_transform(WaitForSeconds w) {
  WaitAwaiter a{state, {}, false};
  a.wait.kind = WaitKind::Scaled;
  a.wait.seconds = w.seconds;
  return a;
}

WaitAwaiter Routine::promise_type::await_transform(WaitForSecondsRealtime w) {
  WaitAwaiter a{state, {}, false};
  a.wait.kind = WaitKind::Realtime;
  a.wait.seconds = w.seconds;
  return a;
}

WaitAwaiter Routine::promise_type::await_transform(WaitUntil w) {
  // A throwing predicate throws here, inside the body, and ends the routine like any error.
  bool ready = !w.predicate || w.predicate();
  WaitAwaiter a{state, {}, ready};
  a.wait.kind = WaitKind::Until;
  a.wait.predicate = std::move(w.predicate);
  return a;
}

WaitAwaiter Routine::promise_type::await_transform(WaitWhile w) {
  // An empty predicate counts as a condition already met, since calling an empty std::function
  // would throw.
  bool ready = !w.predicate || !w.predicate();
  WaitAwaiter a{state, {}, ready};
  a.wait.kind = WaitKind::While;
  a.wait.predicate = std::move(w.predicate);
  return a;
}

WaitAwaiter Routine::promise_type::await_transform(const RoutineHandle& h) {
  auto other = h.state_.lock();
  WaitAwaiter a{state, {}, !other || !other->started || other->finished};
  a.wait.kind = WaitKind::Routine;
  // Held weakly, so waiting does not keep the other routine alive; Ready treats an expired one as
  // ended.
  a.wait.other = other;
  return a;
}

WaitAwaiter Routine::promise_type::await_transform(AsyncOperationPtr op) {
  WaitAwaiter a{state, {}, !op || op->isDone()};
  a.wait.kind = WaitKind::Async;
  a.wait.op = std::move(op);
  return a;
}

// Start runs the nested body at once, so one that ends without waiting lets the outer body go
// straight on. So does a refused start, because its handle is empty. The nested routine is a
// separate, unnamed entry in the list: stopping the outer one does not stop it.
WaitAwaiter Routine::promise_type::await_transform(Routine r) {
  Component* host = nullptr;
  std::shared_ptr<Object> keep;
  if (state->hosted) {
    // Keeps the host object alive while Start uses the raw pointer.
    keep = state->host.lock();
    host = static_cast<Component*>(keep.get());
  }
  RoutineHandle h;
  if (state->owner && (!state->hosted || host)) h = state->owner->Start(host, std::move(r));
  return await_transform(h);
}

// ---------------- service ----------------

Coroutines::Coroutines(Engine& engine) : engine_(engine) {
  hook_ = engine_.AddHook(Phase::Routines, [this] { Update(); });
}

Coroutines::~Coroutines() {
  // Done first so that the frame loop can't call Update on a service being torn down.
  engine_.RemoveHook(hook_);
  // Frames are destroyed with the states; locals of a body may still call back into Stop,
  // which then finds nothing.
  auto all = std::move(routines_);
  routines_.clear();
  for (auto& s : all) {
    s->finished = true;
    // Handles and Routine copies can outlive the service and must not reach it through this
    // pointer.
    s->owner = nullptr;
  }
}

int Coroutines::frameCount() const { return engine_.time().frameCount; }

RoutineHandle Coroutines::Start(Component* host, Routine r, std::string name) {
  auto s = r.state_;
  if (!s) {
    Log::Error("StartCoroutine: empty routine");
    return {};
  }
  // The flag is never reset, so a body runs at most once, whichever copy of the Routine is passed.
  if (s->started) {
    Log::ErrorF("StartCoroutine: routine {} was already started", s->name);
    return {};
  }
  if (host) {
    GameObject* go = host->gameObject();
    if (host->IsDestroyed() || !go || go->IsDestroyed() || !go->inScene() || !go->activeInHierarchy()) {
      Log::ErrorF("Coroutine '{}' couldn't be started because the game object '{}' is inactive!", name,
                  go ? go->name() : std::string());
      return {};
    }
    s->host = host->weak_from_this();
    s->hostKey = host;
    s->hosted = true;
  }
  s->owner = this;
  s->name = std::move(name);
  s->started = true;
  // Listed and marked started before the first resume, so the body can already be found, counted
  // and stopped while it runs.
  routines_.push_back(s);
  RoutineHandle h(s);
  Resume(s);
  if (!updating_) Compact();
  return h;
}

void Coroutines::Resume(const std::shared_ptr<detail::RoutineState>& s) {
  // Resuming a coroutine that is already running is undefined behaviour, hence the check on
  // `running`.
  if (s->finished || s->running || !s->frame) return;
  // Cleared before the resume, because the body stores its next wait during it.
  s->wait = {};
  s->running = true;
  s->frame.resume();
  s->running = false;
  if (s->frame.done()) {
    if (s->error) {
      auto e = s->error;
      s->error = nullptr;
      LogRoutineException(*s, e);
    }
    Finish(*s);
  } else if (s->stopRequested) {
    Finish(*s);
  }
}

void Coroutines::Finish(detail::RoutineState& s) {
  if (s.finished) return;
  if (s.running) {  // stopping itself: the body ends at its next wait
    s.stopRequested = true;
    return;
  }
  // Destroying the frame runs the destructors of the body's locals, which may call Stop again.
  // With the flag set and the handle cleared beforehand, that inner call returns early.
  s.finished = true;
  s.wait = {};
  auto f = s.frame;
  s.frame = nullptr;
  if (f) f.destroy();
}

bool Coroutines::HostAlive(const detail::RoutineState& s) const {
  if (!s.hosted) return true;
  // Single-threaded: an unexpired weak pointer means the raw one is still good.
  if (s.host.expired() || s.hostKey->IsDestroyed()) return false;
  GameObject* go = s.hostKey->gameObject();
  return go && !go->IsDestroyed() && go->inScene() && go->activeInHierarchy();
}

// Timed waits add the tick's delta on each call, so this must run at most once per tick for them.
// With 0.05 s ticks, a 0.2 s wait gathers 0.05, 0.10, 0.15 and is ready on the fourth tick after
// the one it began in. A zero wait is ready on the next tick.
bool Coroutines::Ready(detail::RoutineState& s, bool& failed) {
  const Time& t = engine_.time();
  auto& w = s.wait;
  switch (w.kind) {
    case WaitKind::None:
    case WaitKind::NextFrame:
      return true;
    case WaitKind::Scaled:
      w.elapsed += t.deltaTime;
      return w.elapsed >= w.seconds - kRoutineTimeEpsilon;
    case WaitKind::Realtime:
      w.elapsed += t.unscaledDeltaTime;
      return w.elapsed >= w.seconds - kRoutineTimeEpsilon;
    case WaitKind::Until:
      return Check(s, [&] { return w.predicate(); }, failed);
    case WaitKind::While:
      return Check(s, [&] { return !w.predicate(); }, failed);
    case WaitKind::Routine: {
      auto o = w.other.lock();
      return !o || o->finished;
    }
    case WaitKind::Async:
      return Check(s, [&] { return !w.op || w.op->isDone(); }, failed);
  }
  return true;
}

void Coroutines::Update() {
  // A body or predicate that calls Update from inside a tick gets no nested pass.
  if (updating_) return;
  updating_ = true;
  const int frame = frameCount();
  bool anyEnded = false;
  auto step = [&](const std::shared_ptr<detail::RoutineState>& s, bool onlyRoutineWaits) {
    if (s->finished || s->running) return;
    if (!HostAlive(*s)) {
      Finish(*s);
      anyEnded = true;
      return;
    }
    // A wait begun in frame 10 is first tested in frame 11, even if Start ran earlier in frame 10.
    if (s->waitFrame >= frame) return;  // began waiting during this tick
    // Repeat passes leave other kinds alone; testing them again would add the delta twice or call
    // a predicate twice.
    if (onlyRoutineWaits && s->wait.kind != WaitKind::Routine) return;
    bool failed = false;
    if (Ready(*s, failed)) {
      Resume(s);
    } else if (failed) {
      Finish(*s);
    }
    if (s->finished) anyEnded = true;
  };
  // The count is fixed up front, so routines started during the pass are left for later. The
  // pointer is copied because such a start may reallocate the vector.
  for (size_t i = 0, n = routines_.size(); i < n; ++i) {
    auto s = routines_[i];
    step(s, false);
  }
  // A routine waiting on one that ended during this tick goes on in the same tick.
  while (anyEnded) {
    anyEnded = false;
    for (size_t i = 0, n = routines_.size(); i < n; ++i) {
      auto s = routines_[i];
      step(s, true);
    }
  }
  updating_ = false;
  Compact();
}

void Coroutines::Compact() {
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](auto& s) { return s->finished; }),
                  routines_.end());
}

void Coroutines::Stop(const RoutineHandle& h) {
  auto s = h.state_.lock();
  // Also ignores a routine that was never started, whose owner is still null.
  if (!s || s->owner != this) return;
  Finish(*s);
  if (!updating_) Compact();
}

void Coroutines::Stop(const Routine& r) {
  auto s = r.state_;
  if (!s || s->owner != this) return;
  Finish(*s);
  if (!updating_) Compact();
}

void Coroutines::Stop(const Component* host, std::string_view name) {
  for (size_t i = 0; i < routines_.size(); ++i) {
    auto s = routines_[i];
    // The host pointer is only compared, not followed, so a destroyed host is harmless here. A
    // null host matches nothing, since hostless routines have `hosted` false.
    if (!s->finished && s->hosted && s->hostKey == host && s->name == name) Finish(*s);
  }
  if (!updating_) Compact();
}

void Coroutines::StopAll(const Component* host) {
  for (size_t i = 0; i < routines_.size(); ++i) {
    auto s = routines_[i];
    if (!s->finished && s->hosted && s->hostKey == host) Finish(*s);
  }
  if (!updating_) Compact();
}

void Coroutines::StopAll() {
  for (size_t i = 0; i < routines_.size(); ++i) {
    auto s = routines_[i];
    // Reaches hostless routines too; one that is running now is only flagged and ends at its next
    // wait.
    Finish(*s);
  }
  if (!updating_) Compact();
}

int Coroutines::Count(const Component* host) const {
  int n = 0;
  for (auto& s : routines_)
    if (!s->finished && s->hosted && s->hostKey == host && HostAlive(*s)) ++n;
  return n;
}

int Coroutines::Count() const {
  int n = 0;
  for (auto& s : routines_)
    if (!s->finished && HostAlive(*s)) ++n;
  return n;
}

// ---------------- short forms ----------------

RoutineHandle StartCoroutine(Component* host, Routine r, std::string name) {
  return Engine::Current().Get<Coroutines>().Start(host, std::move(r), std::move(name));
}
void StopCoroutine(const RoutineHandle& h) { h.Stop(); }
void StopCoroutine(const Routine& r) { Engine::Current().Get<Coroutines>().Stop(r); }
void StopCoroutine(const Component* host, std::string_view name) {
  Engine::Current().Get<Coroutines>().Stop(host, name);
}
void StopAllCoroutines(const Component* host) { Engine::Current().Get<Coroutines>().StopAll(host); }

}  // namespace engine
