// Delayed routines: C++20 coroutines resumed by the frame loop.
//
//   Routine Blink(Ref<GameObject> go) {
//     for (int i = 0; i < 3; ++i) {
//       go->SetActive(false);
//       co_await WaitForSeconds{0.2f};
//       go->SetActive(true);
//       co_await NextFrame{};
//     }
//   }
//   Engine::Current().Get<Coroutines>().Start(host, Blink(obj), "Blink");
//
// A routine runs on a host component. Start runs the body at once, up to its first wait, and
// the Coroutines service resumes it in Phase::Routines of the ticks that follow. It ends when
// the body returns, when it is stopped, when its host is destroyed or when the host's object
// is no longer active in the hierarchy. An exception leaving the body is logged and ends that
// routine only.
//
// Waits (each is resumed on a later tick than the one it began in, never the same one):
//   co_await NextFrame{}                    the next tick
//   co_await WaitForSeconds{s}              game time (scaled; frozen while the time scale is 0):
//                                           the first tick at which s seconds of game time have
//                                           passed since the wait began (within 1e-5 s)
//   co_await WaitForSecondsRealtime{s}      the same on unscaled time
//   co_await WaitUntil{pred}                the first tick at which pred() is true
//   co_await WaitWhile{pred}                the first tick at which pred() is false
//   co_await handle                         (RoutineHandle) another routine has ended
//   co_await op                             (AsyncOperationPtr) the operation reports isDone()
//   co_await Body()                         (Routine) starts Body on the same host and waits
//                                           for it to end
// Predicates are checked each tick after the per-frame updates. A condition that already holds
// when the wait is reached (a true WaitUntil, an ended routine, a finished or null operation)
// does not suspend: the body goes straight on.
//
// Lambdas that are coroutines must not capture: the captures live in the lambda object, which
// is usually gone by the time the body resumes. Pass what the body needs as parameters.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/async_operation.h"
#include "engine/object.h"

namespace engine {

class Engine;
class Coroutines;
class Routine;
class RoutineHandle;

// Waits that accumulate time allow this much slack, so that 18 steps of 1/60 s reach 0.3 s.
inline constexpr double kRoutineTimeEpsilon = 1e-5;

struct NextFrame {};
struct WaitForSeconds {
  float seconds = 0;
};
struct WaitForSecondsRealtime {
  float seconds = 0;
};
struct WaitUntil {
  std::function<bool()> predicate;
};
struct WaitWhile {
  std::function<bool()> predicate;
};

namespace detail {

enum class WaitKind { None, NextFrame, Scaled, Realtime, Until, While, Routine, Async };

struct RoutineWait {
  WaitKind kind = WaitKind::None;
  double seconds = 0;   // Scaled / Realtime: length of the wait
  double elapsed = 0;   // time gathered since the wait began
  std::function<bool()> predicate;
  std::weak_ptr<struct RoutineState> other;
  AsyncOperationPtr op;
};

struct RoutineState {
  ~RoutineState();
  std::coroutine_handle<> frame;
  Coroutines* owner = nullptr;
  std::weak_ptr<Object> host;
  const Component* hostKey = nullptr;  // read only while `host` has not expired
  bool hosted = false;
  std::string name;
  bool started = false;
  bool running = false;        // inside resume() right now
  bool finished = false;
  bool stopRequested = false;  // Stop from inside its own body: ends at the next wait
  int waitFrame = 0;           // frame count when the current wait began
  RoutineWait wait;
  std::exception_ptr error;
};

// Awaiter every wait turns into: records what to wait for and suspends unless it already holds.
struct WaitAwaiter {
  RoutineState* state;
  RoutineWait wait;
  bool ready;
  bool await_ready() const noexcept { return ready; }
  void await_suspend(std::coroutine_handle<>) noexcept;
  void await_resume() const noexcept {}
};

}  // namespace detail

// Handle of a started routine. Empty when default-made or when Start refused the routine.
// `operator bool` tells whether the handle refers to a routine at all (running or not);
// IsRunning whether that routine is still going.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  bool IsRunning() const;
  bool empty() const { return !everSet_; }
  explicit operator bool() const { return everSet_; }
  void reset() { state_.reset(); everSet_ = false; }
  // Stops the routine if it is still running.
  void Stop() const;
  const std::string& name() const;
  bool operator==(const RoutineHandle& o) const {
    return !state_.owner_before(o.state_) && !o.state_.owner_before(state_) && everSet_ == o.everSet_;
  }

 private:
  friend class Coroutines;
  friend class Routine;
  explicit RoutineHandle(const std::shared_ptr<detail::RoutineState>& s) : state_(s), everSet_(true) {}
  std::weak_ptr<detail::RoutineState> state_;
  bool everSet_ = false;
};

// Return type of a routine body. Copies share the same body (like holding the same enumerator),
// so a copy kept by the caller can later stop the routine it started. A routine that is never
// started is discarded without running.
class Routine {
 public:
  struct promise_type {
    detail::RoutineState* state = nullptr;
    Routine get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { state->error = std::current_exception(); }

    detail::WaitAwaiter await_transform(NextFrame);
    detail::WaitAwaiter await_transform(WaitForSeconds w);
    detail::WaitAwaiter await_transform(WaitForSecondsRealtime w);
    detail::WaitAwaiter await_transform(WaitUntil w);
    detail::WaitAwaiter await_transform(WaitWhile w);
    detail::WaitAwaiter await_transform(const RoutineHandle& h);
    detail::WaitAwaiter await_transform(AsyncOperationPtr op);
    detail::WaitAwaiter await_transform(Routine r);
  };

  Routine() = default;
  bool valid() const { return state_ != nullptr; }
  bool operator==(const Routine& o) const { return state_ == o.state_; }

 private:
  friend class Coroutines;
  explicit Routine(std::shared_ptr<detail::RoutineState> s) : state_(std::move(s)) {}
  std::shared_ptr<detail::RoutineState> state_;
};

// The service that owns and resumes routines. One per engine:
// `Engine::Current().Get<Coroutines>()`.
class Coroutines {
 public:
  explicit Coroutines(Engine& engine);
  ~Coroutines();
  Coroutines(const Coroutines&) = delete;
  Coroutines& operator=(const Coroutines&) = delete;

  // Starts `r` on `host` and runs it at once up to its first wait. `name` is what Stop by name
  // matches. A null host makes a routine that only ends by itself or by a stop. Refused (error
  // logged, empty handle) when the host is dead or inactive, or when `r` was already started.
  RoutineHandle Start(Component* host, Routine r, std::string name = "");

  void Stop(const RoutineHandle& h);
  // Stops the routine that `r` (a copy of what was started) refers to.
  void Stop(const Routine& r);
  // Stops every routine on `host` started under `name`.
  void Stop(const Component* host, std::string_view name);
  void StopAll(const Component* host);
  void StopAll();

  // Routines still running (on `host`, or all).
  int Count(const Component* host) const;
  int Count() const;

  // Phase::Routines: ends routines whose host died or went inactive, resumes the ready ones.
  void Update();

 private:
  friend struct detail::WaitAwaiter;
  friend struct Routine::promise_type;
  void Resume(const std::shared_ptr<detail::RoutineState>& s);
  void Finish(detail::RoutineState& s);
  bool HostAlive(const detail::RoutineState& s) const;
  bool Ready(detail::RoutineState& s, bool& failed);
  void Compact();
  int frameCount() const;

  Engine& engine_;
  int hook_ = 0;
  bool updating_ = false;
  std::vector<std::shared_ptr<detail::RoutineState>> routines_;
};

// Short forms on the current engine's service.
RoutineHandle StartCoroutine(Component* host, Routine r, std::string name = "");
void StopCoroutine(const RoutineHandle& h);
void StopCoroutine(const Routine& r);
void StopCoroutine(const Component* host, std::string_view name);
void StopAllCoroutines(const Component* host);

// Base for components that run routines, so the body of such a component can write
// `StartCoroutine(Body())`. Use as `class X : public ComponentT<X, RoutineBehaviour>`.
class RoutineBehaviour : public Component {
 public:
  RoutineHandle StartCoroutine(Routine r, std::string name = "") {
    return engine::StartCoroutine(this, std::move(r), std::move(name));
  }
  void StopCoroutine(const RoutineHandle& h) { engine::StopCoroutine(h); }
  void StopCoroutine(const Routine& r) { engine::StopCoroutine(r); }
  void StopCoroutine(std::string_view name) { engine::StopCoroutine(this, name); }
  void StopAllCoroutines() { engine::StopAllCoroutines(this); }

 protected:
  RoutineBehaviour() = default;
  RoutineBehaviour(const RoutineBehaviour& o) : Component(o) {}
};

}  // namespace engine
