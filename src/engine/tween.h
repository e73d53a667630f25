// Tweens: values moved over time, and sequences of tweens, intervals and callbacks.
//
//   auto seq = NewSequence();
//   seq->Append(DoScale(tr, 1.2f, 0.15f))->Append(DoScale(tr, 1.0f, 0.15f))->AppendCallback(go);
//   DoMove(tr, {0, 0, 3}, 1.5f)->SetEase(Ease::Linear)->OnComplete(done);
//
// Timing. Tweens advance in Phase::Tweens. A tween made at game time T (during a tick or
// between ticks) first advances on the next tick, so a tween of d seconds completes on the
// first tick at which T + d seconds have passed (within 1e-5 s); a delay adds to that. Start
// values are read when a tween first advances (inside a sequence: when the sequence reaches
// it), so consecutive moves in a sequence chain from where the previous one ended.
// Unscaled tweens (SetUpdate(true)) run on real time and go on while the time scale is 0.
//
// Sequences. Append puts a tween at the current end, Join at the time of the last thing added
// (tween, callback or interval), Insert at a given time; callbacks and intervals likewise.
// The sequence owns what it holds; its duration is the latest end among its parts. A callback
// at time t fires on the first tick at which the sequence has reached t (one at 0 on its first
// tick). Sequences are linear unless given an ease; nested tweens keep their own eases but
// follow the sequence's clock (its delay, update mode and pause). A sequence takes no new parts
// once it has begun to play.
//
// Lifetime. The Tweens service holds every playing top-level tween; callers keep the shared
// pointer (or a weak one) to control it. A completed or killed tween is inactive and every
// operation on it is a no-op. A tween bound to an object (the transform of Do* tweens, or
// SetTarget) dies quietly, without callbacks, once that object is destroyed; inside a sequence
// such a tween just stops doing anything and the sequence goes on. Exceptions from callbacks,
// getters and setters are logged; a throwing getter or setter kills its tween, the frame goes
// on.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace engine {

class Engine;

inline constexpr double kTweenTimeEpsilon = 1e-5;

enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InExpo, OutExpo, InOutExpo,
  InBack, OutBack, InOutBack,
};

// Eased value of t in [0, 1]; back eases overshoot outside [0, 1].
float EaseValue(Ease e, float t);

// Fast turns each Euler angle the shortest way; FastBeyond360 turns through the literal
// difference between the angles given and the current ones (300 -> 360 goes up through 330).
enum class RotateMode { Fast, FastBeyond360 };

class Tween;
class Sequence;
using TweenPtr = std::shared_ptr<Tween>;
using SequencePtr = std::shared_ptr<Sequence>;
using TweenCallback = std::function<void()>;

class Tween : public std::enable_shared_from_this<Tween> {
 public:
  virtual ~Tween() = default;
  Tween(const Tween&) = delete;
  Tween& operator=(const Tween&) = delete;

  // Settings; each returns the tween for chaining.
  TweenPtr SetEase(Ease e);
  TweenPtr SetDelay(float seconds);
  TweenPtr SetUpdate(bool unscaledTime);
  // Binds the tween's life to `target` (null unbinds).
  TweenPtr SetTarget(const Object* target);
  TweenPtr OnComplete(TweenCallback cb);
  TweenPtr OnUpdate(TweenCallback cb);
  // Runs when the tween is killed or completes (after OnComplete); not when it dies with its
  // target.
  TweenPtr OnKill(TweenCallback cb);

  // Stops the tween where it is; OnComplete and pending sequence callbacks never run. With
  // `complete` it first jumps to the end, running what is left.
  void Kill(bool complete = false);
  // Jumps to the end and completes (OnComplete runs). For a sequence, `withCallbacks` also
  // runs the callbacks and completions of its parts that had not run yet.
  void Complete(bool withCallbacks = false);
  void Pause();
  void Play();

  bool IsActive() const { return !killed_ && !complete_; }
  bool IsPlaying() const { return IsActive() && !paused_; }
  bool IsComplete() const { return complete_; }
  float Duration() const { return duration_; }
  // Seconds played, delay excluded.
  float Elapsed() const { return position_; }
  float delay() const { return delay_; }
  Ease ease() const { return ease_; }
  bool unscaled() const { return unscaled_; }
  bool inSequence() const { return inSequence_; }
  // The bound object while it lives, else null.
  const Object* target() const;

 protected:
  Tween() = default;
  // Brings the tween to local time t (0 .. duration). Simple tweens read their start values on
  // the first call.
  virtual void GotoTime(float t, bool fireCallbacks) = 0;
  bool TargetAlive() const;
  TweenPtr self() { return shared_from_this(); }

  float duration_ = 0;
  Ease ease_ = Ease::OutQuad;
  bool started_ = false;

 private:
  friend class Tweens;
  friend class Sequence;
  // Top-level step; false when the tween is over.
  bool Advance(double dt);
  void Fire(const TweenCallback& cb);
  void FinishKilled(bool fireOnKill);

  float delay_ = 0;
  float position_ = 0;
  double elapsed_ = 0;  // delay included
  bool unscaled_ = false;
  bool paused_ = false;
  bool killed_ = false;
  bool complete_ = false;
  bool inSequence_ = false;
  bool hasTarget_ = false;
  int createdFrame_ = 0;
  std::weak_ptr<const Object> target_;
  const Object* targetRaw_ = nullptr;  // read only while target_ has not expired
  TweenCallback onComplete_, onUpdate_, onKill_;
};

// A tween of one value from its start (read at startup) to an end, eased.
class Tweener : public Tween {
 protected:
  void GotoTime(float t, bool fireCallbacks) override;
  virtual void Startup() = 0;
  virtual void Apply(float eased) = 0;
};

class Sequence : public Tween {
 public:
  SequencePtr Append(const TweenPtr& t);
  SequencePtr Prepend(const TweenPtr& t);
  SequencePtr Join(const TweenPtr& t);
  SequencePtr Insert(float at, const TweenPtr& t);
  SequencePtr AppendCallback(TweenCallback cb);
  SequencePtr PrependCallback(TweenCallback cb);
  SequencePtr InsertCallback(float at, TweenCallback cb);
  SequencePtr AppendInterval(float seconds);
  SequencePtr PrependInterval(float seconds);

  // Same as the Tween settings, keeping the sequence type for chaining.
  SequencePtr SetEase(Ease e) { Tween::SetEase(e); return me(); }
  SequencePtr SetDelay(float s) { Tween::SetDelay(s); return me(); }
  SequencePtr SetUpdate(bool unscaledTime) { Tween::SetUpdate(unscaledTime); return me(); }
  SequencePtr SetTarget(const Object* o) { Tween::SetTarget(o); return me(); }
  SequencePtr OnComplete(TweenCallback cb) { Tween::OnComplete(std::move(cb)); return me(); }
  SequencePtr OnUpdate(TweenCallback cb) { Tween::OnUpdate(std::move(cb)); return me(); }
  SequencePtr OnKill(TweenCallback cb) { Tween::OnKill(std::move(cb)); return me(); }

  Sequence() { ease_ = Ease::Linear; }

 protected:
  void GotoTime(float t, bool fireCallbacks) override;

 private:
  struct Item {
    float start = 0, end = 0;
    TweenPtr tween;  // null for a callback
    TweenCallback callback;
    bool done = false;
  };
  SequencePtr me() { return std::static_pointer_cast<Sequence>(shared_from_this()); }
  bool Locked(const char* what);
  bool Adopt(const TweenPtr& t);
  void Shift(float by);
  std::vector<Item> items_;
  size_t firstPending_ = 0;  // items before this one are done
  float lastInsert_ = 0;
};

// The service that advances tweens (Phase::Tweens). One per engine.
class Tweens {
 public:
  explicit Tweens(Engine& engine);
  ~Tweens();
  Tweens(const Tweens&) = delete;
  Tweens& operator=(const Tweens&) = delete;

  // Registers a new tween; it first advances on the next tick.
  void Add(const TweenPtr& t);
  // Kills the top-level tweens bound to `target`; returns how many.
  int KillTweensOf(const Object* target, bool complete = false);
  void KillAll(bool complete = false);
  // Active top-level tweens.
  int Count() const;
  void Update();

 private:
  Engine& engine_;
  int hook_ = 0;
  bool updating_ = false;
  std::vector<TweenPtr> tweens_;
};

// Makes a tween of type T and registers it with the current engine.
template <class T, class... A>
std::shared_ptr<T> MakeTween(A&&... args);

// ---- transform tweens (bound to the transform) ----
TweenPtr DoMove(Transform& t, Vector3 to, float duration);
TweenPtr DoMoveX(Transform& t, float to, float duration);
TweenPtr DoMoveY(Transform& t, float to, float duration);
TweenPtr DoMoveZ(Transform& t, float to, float duration);
TweenPtr DoLocalMove(Transform& t, Vector3 to, float duration);
TweenPtr DoLocalMoveX(Transform& t, float to, float duration);
TweenPtr DoLocalMoveY(Transform& t, float to, float duration);
TweenPtr DoLocalMoveZ(Transform& t, float to, float duration);
TweenPtr DoRotate(Transform& t, Vector3 euler, float duration, RotateMode mode = RotateMode::Fast);
TweenPtr DoLocalRotate(Transform& t, Vector3 euler, float duration, RotateMode mode = RotateMode::Fast);
TweenPtr DoScale(Transform& t, Vector3 to, float duration);
TweenPtr DoScale(Transform& t, float to, float duration);
// Shakes the local rotation around where it was and comes back to it: about `vibrato` turns a
// second, each axis within its `strength` (degrees); `randomness` (0 .. 180) spreads the
// direction of each turn; `fadeOut` makes the turns die down. Linear unless given an ease.
// Draws come from the engine's generator.
TweenPtr DoShakeRotation(Transform& t, float duration, Vector3 strength, int vibrato = 10,
                         float randomness = 90, bool fadeOut = true);
TweenPtr DoShakeRotation(Transform& t, float duration, float strength = 90, int vibrato = 10,
                         float randomness = 90, bool fadeOut = true);
// Punches the local scale by `punch` and springs back to where it was, `vibrato` swings a
// second; `elasticity` (0 .. 1) is how far each swing goes back past the start.
TweenPtr DoPunchScale(Transform& t, Vector3 punch, float duration, int vibrato = 10, float elasticity = 1);

// ---- value tweens: DoTo(getter, setter, end, duration) ----
// The getter's return type picks the kind: float, int (rounded), Vector3 or Color.
template <class T>
class ValueTween : public Tweener {
 public:
  ValueTween(std::function<T()> get, std::function<void(T)> set, T end, float duration)
      : get_(std::move(get)), set_(std::move(set)), end_(end) {
    duration_ = duration;
  }

 protected:
  void Startup() override { start_ = get_(); }
  void Apply(float e) override;

 private:
  std::function<T()> get_;
  std::function<void(T)> set_;
  T start_{};
  T end_;
};

template <class G, class S>
TweenPtr DoTo(G getter, S setter, std::decay_t<std::invoke_result_t<G&>> end, float duration) {
  using T = std::decay_t<std::invoke_result_t<G&>>;
  static_assert(std::is_same_v<T, float> || std::is_same_v<T, int> || std::is_same_v<T, Vector3> ||
                    std::is_same_v<T, Color>,
                "DoTo tweens float, int, Vector3 or Color");
  return MakeTween<ValueTween<T>>(std::function<T()>(std::move(getter)), std::function<void(T)>(std::move(setter)),
                                  end, duration);
}

SequencePtr NewSequence();
// Kills the top-level tweens bound to `target` in the current engine.
int KillTweensOf(const Object* target, bool complete = false);

// ---- templates ----

namespace detail {
void RegisterTween(const TweenPtr& t);
}

template <class T, class... A>
std::shared_ptr<T> MakeTween(A&&... args) {
  auto t = std::make_shared<T>(std::forward<A>(args)...);
  detail::RegisterTween(t);
  return t;
}

template <> void ValueTween<float>::Apply(float e);
template <> void ValueTween<int>::Apply(float e);
template <> void ValueTween<Vector3>::Apply(float e);
template <> void ValueTween<Color>::Apply(float e);
extern template class ValueTween<float>;
extern template class ValueTween<int>;
extern template class ValueTween<Vector3>;
extern template class ValueTween<Color>;

}  // namespace engine
