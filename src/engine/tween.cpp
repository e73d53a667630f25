/*
 * Animates values over time. Once a frame the Tweens service gives each running tween its delta
 * time; Advance takes off the delay and hands the position to GotoTime. A plain tweener eases that
 * position and applies it, while a Sequence drives its nested tweens itself, so the service skips
 * those. Setters and callbacks run in the middle of a step and may end the tween, which is why the
 * active state is tested again after them.
 */
#include "engine/tween.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"

namespace engine {

namespace {
// Sequence positions are floats, so the shared time tolerance is needed as a float too.
constexpr float kEps = float(kTweenTimeEpsilon);
}

// ---------------- eases ----------------

float EaseValue(Ease e, float t) {
  constexpr float kBack = 1.70158f;
  constexpr float kBackInOut = kBack * 1.525f;
  constexpr float kHalfPi = Mathf::PI / 2;
  switch (e) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - std::cos(t * kHalfPi);
    case Ease::OutSine: return std::sin(t * kHalfPi);
    case Ease::InOutSine: return -0.5f * (std::cos(Mathf::PI * t) - 1);
    case Ease::InQuad: return t * t;
    // Equals 1 - (1 - t) squared: t = 0.5 gives 0.75.
    case Ease::OutQuad: return -t * (t - 2);
    // The halves meet at t = 0.5, where both formulas give 0.5.
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: { float u = t - 1; return u * u * u + 1; }
    case Ease::InOutCubic: {
      if (t < 0.5f) return 4 * t * t * t;
      // u runs from -1 to 0 over the second half, so the curve goes on from 0.5 and ends at 1.
      float u = 2 * t - 2;
      return 0.5f * u * u * u + 1;
    }
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: { float u = t - 1; return 1 - u * u * u * u; }
    case Ease::InOutQuart: {
      if (t < 0.5f) return 8 * t * t * t * t;
      float u = t - 1;
      return 1 - 8 * u * u * u * u;
    }
    // The power never reaches 0: at t = 0 it is still 2^-10, about 0.001. The start is therefore
    // pinned, as the end is in OutExpo.
    case Ease::InExpo: return t <= 0 ? 0 : std::pow(2.0f, 10 * (t - 1));
    case Ease::OutExpo: return t >= 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo:
      if (t <= 0) return 0;
      if (t >= 1) return 1;
      return t < 0.5f ? 0.5f * std::pow(2.0f, 20 * t - 10) : 1 - 0.5f * std::pow(2.0f, -20 * t + 10);
    // Dips below 0 before rising: t = 0.5 gives 0.25 * (1.35079 - 1.70158), about -0.088. Users of
    // the result must therefore not clamp it.
    case Ease::InBack: return t * t * ((kBack + 1) * t - kBack);
    case Ease::OutBack: { float u = t - 1; return u * u * ((kBack + 1) * u + kBack) + 1; }
    case Ease::InOutBack: {
      // u covers 0 to 2, one unit for each half. Both formulas give 0.5 at the join, u = 1.
      float u = 2 * t;
      if (u < 1) return 0.5f * (u * u * ((kBackInOut + 1) * u - kBackInOut));
      u -= 2;
      return 0.5f * (u * u * ((kBackInOut + 1) * u + kBackInOut) + 2);
    }
  }
  // Reached only for a value outside the cases above, which then acts as Linear.
  return t;
}

// ---------------- Tween ----------------

TweenPtr Tween::SetEase(Ease e) {
  ease_ = e;
  return self();
}

TweenPtr Tween::SetDelay(float seconds) {
  // The comparison is false for NaN as well, so that also becomes no delay.
  delay_ = seconds > 0 ? seconds : 0;
  return self();
}

TweenPtr Tween::SetUpdate(bool unscaledTime) {
  unscaled_ = unscaledTime;
  return self();
}

TweenPtr Tween::SetTarget(const Object* target) {
  // Remembered apart from the pointers, so that a tween which never had a target can be told from
  // one whose target is gone.
  hasTarget_ = target != nullptr;
  // An object that no shared_ptr owns yields an empty weak pointer, so the tween would treat it as
  // gone.
  target_ = target ? target->weak_from_this() : std::weak_ptr<const Object>();
  targetRaw_ = target;
  return self();
}

TweenPtr Tween::OnComplete(TweenCallback cb) {
  onComplete_ = std::move(cb);
  return self();
}

TweenPtr Tween::OnUpdate(TweenCallback cb) {
  onUpdate_ = std::move(cb);
  return self();
}

TweenPtr Tween::OnKill(TweenCallback cb) {
  onKill_ = std::move(cb);
  return self();
}

bool Tween::TargetAlive() const {
  // Single-threaded: an unexpired weak pointer means the raw one is still good.
  return !hasTarget_ || (!target_.expired() && !targetRaw_->IsDestroyed());
}

const Object* Tween::target() const { return hasTarget_ && TargetAlive() ? targetRaw_ : nullptr; }

void Tween::Fire(const TweenCallback& cb) {
  if (!cb) return;
  TweenCallback f = cb;  // the callback may replace itself
  // The result is ignored: a callback that fails does not end the tween, whereas a failing
  // GotoTime does.
  Guard("tween callback", [&] { f(); });
}

void Tween::Kill(bool complete) {
  if (!IsActive()) return;
  if (complete) {
    // Complete fires the completion and kill callbacks itself, so onKill_ is not fired again on
    // this path.
    Complete(true);
    if (IsActive()) killed_ = true;
    return;
  }
  // Set before firing, so a Kill from inside the callback returns at the first check and does not
  // recurse.
  killed_ = true;
  Fire(onKill_);
}

// Jumps to the end from wherever the tween stands, even during its delay. The flag is handed on to
// GotoTime, where a sequence uses it for its items.
void Tween::Complete(bool withCallbacks) {
  if (!IsActive()) return;
  if (!TargetAlive()) {
    killed_ = true;
    return;
  }
  if (!Guard("tween", [&] { GotoTime(duration_, withCallbacks); })) {
    killed_ = true;
    return;
  }
  // GotoTime runs outside code that may have ended the tween already; going on would fire the
  // closing callbacks a second time.
  if (!IsActive()) return;
  position_ = duration_;
  elapsed_ = double(delay_) + duration_;
  complete_ = true;
  Fire(onComplete_);
  Fire(onKill_);
}

void Tween::Pause() { paused_ = true; }
void Tween::Play() { paused_ = false; }

// Returns true while the tween should keep running. Paused time is not added to elapsed_, so
// playing resumes from the same position.
bool Tween::Advance(double dt) {
  if (!IsActive()) return false;
  if (paused_) return true;
  if (!TargetAlive()) {  // its object is gone: die quietly
    killed_ = true;
    return false;
  }
  elapsed_ += dt;
  // The clock includes the delay: with delay 0.5 and duration 1, an elapsed time of 0.75 gives
  // position 0.25, and the end comes at 1.5. The tolerance absorbs rounding in the summed frame
  // times.
  if (elapsed_ < double(delay_) - kTweenTimeEpsilon) return true;
  const bool done = elapsed_ >= double(delay_) + double(duration_) - kTweenTimeEpsilon;
  // The last step uses duration_ itself, so a long frame cannot run past the end. The lower clamp
  // is for an elapsed time that is just short of the delay but within the tolerance.
  const float pos = done ? duration_ : std::clamp(float(elapsed_ - delay_), 0.0f, duration_);
  if (!Guard("tween", [&] { GotoTime(pos, true); })) {
    killed_ = true;
    return false;
  }
  if (!IsActive()) return false;  // killed or completed from one of its own callbacks
  position_ = pos;
  if (onUpdate_) {
    Fire(onUpdate_);
    if (!IsActive()) return false;
  }
  if (done) {
    // Set before the callbacks, so a Kill or Complete call from inside them finds the tween
    // inactive and does nothing.
    complete_ = true;
    Fire(onComplete_);
    Fire(onKill_);
    return false;
  }
  return true;
}

// Startup waits for the first step, so start values are those found once the delay is over, not
// those at creation.
void Tweener::GotoTime(float t, bool) {
  if (!started_) {
    started_ = true;
    Startup();
  }
  // A zero duration goes straight to the end value and avoids dividing by zero. Otherwise t = 0.5
  // of 2 seconds is the fraction 0.25, which OutQuad turns into 0.4375.
  Apply(EaseValue(ease_, duration_ > 0 ? t / duration_ : 1.0f));
}

// ---------------- Sequence ----------------

bool Sequence::Locked(const char* what) {
  // GotoTime sorts the items once and then walks them by index and reference, so the list must not
  // change after the first step.
  if (!started_ && IsActive()) return false;
  Log::ErrorF("Sequence: cannot {} once the sequence has begun to play", what);
  return true;
}

// Marks the tween as owned by this sequence. From then on the service neither advances nor keeps
// it, and the handle in items_ holds it alive.
bool Sequence::Adopt(const TweenPtr& t) {
  if (!t || t.get() == this) {
    Log::Error("Sequence: no tween to add");
    return false;
  }
  // The elapsed time also rules out a tween that the service has been counting through its delay
  // but has not started yet.
  if (t->inSequence_ || t->started_ || t->elapsed_ > 0 || !t->IsActive()) {
    Log::Error("Sequence: a tween can be added to one sequence only, before it has begun to play");
    return false;
  }
  t->inSequence_ = true;
  return true;
}

void Sequence::Shift(float by) {
  for (auto& it : items_) {
    it.start += by;
    it.end += by;
  }
}

SequencePtr Sequence::Insert(float at, const TweenPtr& t) {
  // Locked is tested first, so a refused tween is not marked as adopted.
  if (Locked("insert a tween") || !Adopt(t)) return me();
  // Worked through: inserted at 1 with delay 0.5 and duration 2, the item spans 1.5 to 3.5. The
  // delay is then zeroed because the position already contains it.
  const float pos = std::max(0.0f, at) + t->delay_;  // a nested tween's delay moves it
  t->delay_ = 0;
  lastInsert_ = pos;
  items_.push_back({pos, pos + t->duration_, t, nullptr, false});
  // A tween that fits inside the present length leaves it unchanged.
  duration_ = std::max(duration_, pos + t->duration_);
  return me();
}

SequencePtr Sequence::Append(const TweenPtr& t) { return Insert(duration_, t); }

// Starts together with the item added last, after that item's own delay if it was inserted with
// one.
SequencePtr Sequence::Join(const TweenPtr& t) { return Insert(lastInsert_, t); }

SequencePtr Sequence::Prepend(const TweenPtr& t) {
  if (Locked("prepend a tween") || !Adopt(t)) return me();
  const float len = t->delay_ + t->duration_;
  t->delay_ = 0;
  // Everything already present makes room first: with delay 0.5 and duration 1 the old items move
  // by 1.5 and the new one spans 0.5 to 1.5.
  Shift(len);
  items_.insert(items_.begin(), Item{len - t->duration_, len, t, nullptr, false});
  duration_ += len;
  lastInsert_ = 0;
  return me();
}

SequencePtr Sequence::InsertCallback(float at, TweenCallback cb) {
  if (Locked("insert a callback")) return me();
  at = std::max(0.0f, at);
  lastInsert_ = at;
  // Start and end are equal, so a callback takes up no time. The null tween marks the item as a
  // callback in GotoTime.
  items_.push_back({at, at, nullptr, std::move(cb), false});
  duration_ = std::max(duration_, at);
  return me();
}

SequencePtr Sequence::AppendCallback(TweenCallback cb) { return InsertCallback(duration_, std::move(cb)); }

SequencePtr Sequence::PrependCallback(TweenCallback cb) {
  if (Locked("prepend a callback")) return me();
  // Nothing is shifted; being first in the list is enough, as the stable sort keeps the order of
  // items with equal starts.
  items_.insert(items_.begin(), Item{0, 0, nullptr, std::move(cb), false});
  lastInsert_ = 0;
  return me();
}

SequencePtr Sequence::AppendInterval(float seconds) {
  if (Locked("append an interval")) return me();
  // A Join after the interval starts where the interval began, while an Append starts after it.
  lastInsert_ = duration_;
  duration_ += std::max(0.0f, seconds);
  return me();
}

SequencePtr Sequence::PrependInterval(float seconds) {
  if (Locked("prepend an interval")) return me();
  seconds = std::max(0.0f, seconds);
  Shift(seconds);
  duration_ += seconds;
  lastInsert_ = 0;
  return me();
}

void Sequence::GotoTime(float t, bool fireCallbacks) {
  if (!started_) {
    started_ = true;
    // Stable, so items with the same start run in list order. The early break in the loop below
    // depends on this sort.
    std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return a.start < b.start; });
  }
  float pos = t;
  // With a linear ease the position only moves forward as time does. Other eases may swing back or
  // overshoot, so the loop may not stop early for them.
  const bool monotonic = ease_ == Ease::Linear || duration_ <= 0;
  // The ease bends the sequence's whole timeline: with duration 4 and InQuad, t = 2 gives position
  // 1.
  if (!monotonic) pos = duration_ * EaseValue(ease_, t / duration_);
  while (firstPending_ < items_.size() && items_[firstPending_].done) ++firstPending_;
  for (size_t i = firstPending_; i < items_.size(); ++i) {
    if (!IsActive()) return;  // a callback killed the sequence
    Item& it = items_[i];
    if (it.done) continue;
    if (pos < it.start - kEps) {
      if (monotonic) break;  // sorted by start: nothing later is reached either
      continue;
    }
    if (!it.tween) {
      // Marked before firing: if the callback completes the sequence, the nested walk finds this
      // item done and does not fire it again. With callbacks off, it is passed over for good.
      it.done = true;
      if (fireCallbacks) Fire(it.callback);
      continue;
    }
    // The nested tween is stepped through GotoTime and not Advance, so its own clock, pause state
    // and delay play no part here.
    Tween& tw = *it.tween;
    if (!tw.IsActive() || !tw.TargetAlive()) {  // killed on its own, or its object is gone
      if (tw.IsActive()) tw.killed_ = true;
      it.done = true;
      continue;
    }
    const bool end = pos >= it.end - kEps;
    // Local time counts from the item's start: position 2 in an item that starts at 1.5 is 0.5. At
    // the end the exact duration is used, so the final value is reached.
    const float local = end ? tw.duration_ : std::clamp(pos - it.start, 0.0f, tw.duration_);
    if (!Guard("tween", [&] { tw.GotoTime(local, fireCallbacks); })) {
      // Only the failing item is dropped; the rest of the sequence plays on.
      tw.killed_ = true;
      it.done = true;
      continue;
    }
    tw.position_ = local;
    if (fireCallbacks && tw.onUpdate_) tw.Fire(tw.onUpdate_);
    if (end) {
      it.done = true;
      // Its setter or update callback may have killed it a moment ago, and then it must not count
      // as completed.
      if (tw.IsActive()) {
        tw.complete_ = true;
        if (fireCallbacks) {
          tw.Fire(tw.onComplete_);
          tw.Fire(tw.onKill_);
        }
      }
    }
  }
}

// ---------------- transform tweens ----------------

namespace {

// Any index other than 0 or 1 means z, so callers must sort out the -1 for all axes beforehand.
float& Axis(Vector3& v, int a) { return a == 0 ? v.x : (a == 1 ? v.y : v.z); }

// Moves one vector property of a transform from the value found at the first step to a fixed end
// value.
class TransformVectorTween : public Tweener {
 public:
  enum class Prop { Position, LocalPosition, LocalScale };
  // axis -1 tweens all three components, 0/1/2 only x/y/z.
  TransformVectorTween(Transform& t, Prop p, int axis, Vector3 end, float duration)
      : t_(t), prop_(p), axis_(axis), end_(end) {
    duration_ = duration;
  }

 protected:
  void Startup() override { start_ = Read(); }
  void Apply(float e) override {
    // Unclamped, so that Back eases can pass the end value and return.
    Vector3 v = Vector3::LerpUnclamped(start_, end_, e);
    if (axis_ >= 0) {
      // The other components are read afresh on each step, so separate tweens on x and y of one
      // transform do not overwrite each other.
      Vector3 cur = Read();
      Axis(cur, axis_) = Axis(v, axis_);
      v = cur;
    }
    Write(v);
  }

 private:
  Vector3 Read() const {
    switch (prop_) {
      case Prop::Position: return t_.position();
      case Prop::LocalPosition: return t_.localPosition();
      case Prop::LocalScale: return t_.localScale();
    }
    return {};
  }
  void Write(Vector3 v) {
    switch (prop_) {
      case Prop::Position: t_.SetPosition(v); break;
      case Prop::LocalPosition: t_.SetLocalPosition(v); break;
      case Prop::LocalScale: t_.SetLocalScale(v); break;
    }
  }
  Transform& t_;  // valid while the tween's target lives; checked before every step
  Prop prop_;
  int axis_;
  Vector3 start_{}, end_;
};

// Turns by interpolating Euler angles, adding a share of a change that is fixed at the first step.
class RotateTween : public Tweener {
 public:
  RotateTween(Transform& t, bool local, Vector3 end, RotateMode mode, float duration)
      : t_(t), local_(local), mode_(mode), end_(end) {
    duration_ = duration;
  }

 protected:
  void Startup() override {
    start_ = local_ ? t_.localEulerAngles() : t_.eulerAngles();
    if (mode_ == RotateMode::Fast) {
      // DeltaAngle takes the short way round on each axis: from 350 to 10 is a turn of 20. The
      // other branch uses the plain difference, -340.
      change_ = {Mathf::DeltaAngle(start_.x, end_.x), Mathf::DeltaAngle(start_.y, end_.y),
                 Mathf::DeltaAngle(start_.z, end_.z)};
    } else {
      change_ = end_ - start_;
    }
  }
  void Apply(float e) override {
    Quaternion q = Quaternion::Euler(start_ + change_ * e);
    if (local_)
      t_.SetLocalRotation(q);
    else
      t_.SetRotation(q);
  }

 private:
  Transform& t_;
  bool local_;
  RotateMode mode_;
  Vector3 end_, start_{}, change_{};
};

// Goes out from the start through a list of offsets and back to the start, one equal slice of
// time per offset (the last offset is zero).
class PathTween : public Tweener {
 protected:
  PathTween(Transform& t, float duration) : t_(t) {
    duration_ = duration;
    // Linear by default, so that the slices really take equal time; a later SetEase can still
    // replace it.
    ease_ = Ease::Linear;
  }
  Vector3 OffsetAt(float e) const {
    const int n = int(points_.size());
    if (n == 0) return {};
    e = Mathf::Clamp01(e);
    // With four points, e = 0.375 gives s = 1.5: slice 1, half done, midway between points 0 and
    // 1.
    float s = e * float(n);
    // At e = 1 the slice number would equal n, one past the end. The limit keeps it in the last
    // slice with frac 1, which is the last point.
    int i = std::min(int(s), n - 1);
    float frac = s - float(i);
    Vector3 from = i == 0 ? Vector3{} : points_[size_t(i - 1)];
    return Vector3::LerpUnclamped(from, points_[size_t(i)], frac);
  }
  // At least two slices are needed, one out and one back. Vibrato 10 over 0.5 seconds gives 5.
  static int Steps(int vibrato, float duration) { return std::max(2, int(float(vibrato) * duration)); }
  Transform& t_;
  std::vector<Vector3> points_;
};

class ShakeRotationTween : public PathTween {
 public:
  ShakeRotationTween(Transform& t, float duration, Vector3 strength, int vibrato, float randomness, bool fadeOut)
      : PathTween(t, duration), strength_(strength), vibrato_(vibrato), randomness_(randomness), fadeOut_(fadeOut) {}

 protected:
  void Startup() override {
    // The angles serve as the base for the offsets; the quaternion is kept so the end can restore
    // the exact rotation without converting from angles.
    startEuler_ = t_.localEulerAngles();
    startRot_ = t_.localRotation();
    const int n = Steps(vibrato_, duration_);
    auto& eng = Engine::Current();
    const float spread = Mathf::Clamp(randomness_, 0.0f, 180.0f);
    // Each turn heads roughly opposite the previous one, off by up to `spread` degrees.
    float ang = eng.RandomRange(0.0f, 360.0f);
    points_.assign(size_t(n), Vector3{});
    // Stops before the last point, which stays zero and brings the shake back to its start.
    for (int i = 0; i < n - 1; ++i) {
      if (i > 0) ang = ang - 180.0f + eng.RandomRange(-spread, spread);
      // The tilt is half as wide as the spread: a spread of 90 degrees tilts up to 45 either way.
      const float tilt = eng.RandomRange(-spread, spread) * 0.5f * Mathf::Deg2Rad;
      const float a = ang * Mathf::Deg2Rad;
      const Vector3 dir{std::cos(a) * std::cos(tilt), std::sin(a) * std::cos(tilt), std::sin(tilt)};
      // Fading with five steps gives 1, 0.8, 0.6 and 0.4 before the final zero.
      const float fade = fadeOut_ ? 1.0f - float(i) / float(n) : 1.0f;
      points_[size_t(i)] = Vector3::Scale(strength_, dir) * fade;
    }
  }
  void Apply(float e) override {
    if (e >= 1.0f) {
      t_.SetLocalRotation(startRot_);
      return;
    }
    t_.SetLocalRotation(Quaternion::Euler(startEuler_ + OffsetAt(e)));
  }

 private:
  Vector3 strength_;
  int vibrato_;
  float randomness_;
  bool fadeOut_;
  Vector3 startEuler_{};
  Quaternion startRot_{};
};

class PunchScaleTween : public PathTween {
 public:
  PunchScaleTween(Transform& t, Vector3 punch, float duration, int vibrato, float elasticity)
      : PathTween(t, duration), punch_(punch), vibrato_(vibrato), elasticity_(Mathf::Clamp01(elasticity)) {}

 protected:
  void Startup() override {
    start_ = t_.localScale();
    const int n = Steps(vibrato_, duration_);
    points_.assign(size_t(n), Vector3{});
    for (int i = 0; i < n - 1; ++i) {
      const float decay = 1.0f - float(i) / float(n);
      // Even steps go out by the punch, odd ones swing back by the elastic share, both shrinking.
      // Four steps at elasticity 0.5 give the factors 1, -0.375, 0.5 and the final 0.
      points_[size_t(i)] = punch_ * (decay * (i % 2 == 0 ? 1.0f : -elasticity_));
    }
  }
  void Apply(float e) override { t_.SetLocalScale(start_ + OffsetAt(e)); }

 private:
  Vector3 punch_;
  int vibrato_;
  float elasticity_;
  Vector3 start_{};
};

// Negative and NaN durations become 0, which makes a tween jump to its end on its first step.
float Dur(float d) { return d > 0 ? d : 0; }

// Makes a tween and ties it to the transform. The tweens hold the transform by plain reference, so
// the target must be set for them to stop once it is gone.
template <class T, class... A>
TweenPtr Bound(Transform& t, A&&... args) {
  auto tw = MakeTween<T>(t, std::forward<A>(args)...);
  tw->SetTarget(&t);
  return tw;
}

using Prop = TransformVectorTween::Prop;

}  // namespace

TweenPtr DoMove(Transform& t, Vector3 to, float d) {
  return Bound<TransformVectorTween>(t, Prop::Position, -1, to, Dur(d));
}
TweenPtr DoMoveX(Transform& t, float to, float d) {
  // The zeros are placeholders; with an axis given, only that component of the end value is used.
  return Bound<TransformVectorTween>(t, Prop::Position, 0, Vector3{to, 0, 0}, Dur(d));
}
TweenPtr DoMoveY(Transform& t, float to, float d) {
  return Bound<TransformVectorTween>(t, Prop::Position, 1, Vector3{0, to, 0}, Dur(d));
}
TweenPtr DoMoveZ(Transform& t, float to, float d) {
  return Bound<TransformVectorTween>(t, Prop::Position, 2, Vector3{0, 0, to}, Dur(d));
}
TweenPtr DoLocalMove(Transform& t, Vector3 to, float d) {
  return Bound<TransformVectorTween>(t, Prop::LocalPosition, -1, to, Dur(d));
}
TweenPtr DoLocalMoveX(Transform& t, float to, float d) {
  return Bound<TransformVectorTween>(t, Prop::LocalPosition, 0, Vector3{to, 0, 0}, Dur(d));
}
TweenPtr DoLocalMoveY(Transform& t, float to, float d) {
  return Bound<TransformVectorTween>(t, Prop::LocalPosition, 1, Vector3{0, to, 0}, Dur(d));
}
TweenPtr DoLocalMoveZ(Transform& t, float to, float d) {
  return Bound<TransformVectorTween>(t, Prop::LocalPosition, 2, Vector3{0, 0, to}, Dur(d));
}
TweenPtr DoRotate(Transform& t, Vector3 euler, float d, RotateMode mode) {
  return Bound<RotateTween>(t, false, euler, mode, Dur(d));
}
TweenPtr DoLocalRotate(Transform& t, Vector3 euler, float d, RotateMode mode) {
  return Bound<RotateTween>(t, true, euler, mode, Dur(d));
}
TweenPtr DoScale(Transform& t, Vector3 to, float d) {
  return Bound<TransformVectorTween>(t, Prop::LocalScale, -1, to, Dur(d));
}
TweenPtr DoScale(Transform& t, float to, float d) { return DoScale(t, Vector3{to, to, to}, d); }
TweenPtr DoShakeRotation(Transform& t, float d, Vector3 strength, int vibrato, float randomness, bool fadeOut) {
  return Bound<ShakeRotationTween>(t, Dur(d), strength, vibrato, randomness, fadeOut);
}
TweenPtr DoShakeRotation(Transform& t, float d, float strength, int vibrato, float randomness, bool fadeOut) {
  return DoShakeRotation(t, d, Vector3{strength, strength, strength}, vibrato, randomness, fadeOut);
}
TweenPtr DoPunchScale(Transform& t, Vector3 punch, float d, int vibrato, float elasticity) {
  return Bound<PunchScaleTween>(t, punch, Dur(d), vibrato, elasticity);
}

// ---------------- value tweens ----------------

template <>
void ValueTween<float>::Apply(float e) {
  set_(start_ + (end_ - start_) * e);
}
template <>
void ValueTween<int>::Apply(float e) {
  // Rounds to the nearest integer: from 0 to 10, e = 0.26 gives 3 where a cast would give 2.
  // Doubles are used because float cannot hold large ints exactly.
  set_(int(std::lround(double(start_) + double(end_ - start_) * double(e))));
}
template <>
void ValueTween<Vector3>::Apply(float e) {
  set_(Vector3::LerpUnclamped(start_, end_, e));
}
template <>
void ValueTween<Color>::Apply(float e) {
  set_(Color::LerpUnclamped(start_, end_, e));
}

// These must follow the specialisations above, since a specialisation has to be declared before
// its first instantiation.
template class ValueTween<float>;
template class ValueTween<int>;
template class ValueTween<Vector3>;
template class ValueTween<Color>;

SequencePtr NewSequence() { return MakeTween<Sequence>(); }

int KillTweensOf(const Object* target, bool complete) {
  return Engine::Current().Get<Tweens>().KillTweensOf(target, complete);
}

void detail::RegisterTween(const TweenPtr& t) { Engine::Current().Get<Tweens>().Add(t); }

// ---------------- service ----------------

Tweens::Tweens(Engine& engine) : engine_(engine) {
  hook_ = engine_.AddHook(Phase::Tweens, [this] { Update(); });
}

Tweens::~Tweens() {
  engine_.RemoveHook(hook_);
  // The handles move to a local, so anything that runs while the tweens are destroyed finds the
  // service's list empty.
  auto all = std::move(tweens_);
  tweens_.clear();
}

void Tweens::Add(const TweenPtr& t) {
  if (!t) return;
  // Update compares this stamp with the current frame, so a tween never advances in the frame that
  // created it.
  t->createdFrame_ = engine_.time().frameCount;
  tweens_.push_back(t);
}

void Tweens::Update() {
  // A callback that leads back here must not advance tweens twice or erase from the list during
  // the outer walk.
  if (updating_) return;
  updating_ = true;
  const Time& tm = engine_.time();
  const int frame = tm.frameCount;
  // Plain pointers: nothing leaves the list before the walk is over (tweens made meanwhile are
  // appended, and the list's handles keep every one alive).
  for (size_t i = 0, n = tweens_.size(); i < n; ++i) {
    Tween* t = tweens_[i].get();
    if (!t->IsActive() || t->inSequence_) continue;
    if (t->createdFrame_ >= frame) continue;  // made during this tick: starts on the next
    t->Advance(t->unscaled_ ? tm.unscaledDeltaTime : tm.deltaTime);
  }
  updating_ = false;
  // Ended tweens leave here, and so do those adopted by a sequence, which holds its own handles to
  // them.
  tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(),
                               [](const TweenPtr& t) { return !t->IsActive() || t->inSequence_; }),
                tweens_.end());
}

int Tweens::KillTweensOf(const Object* target, bool complete) {
  if (!target) return 0;
  int n = 0;
  // The size is read again on each turn because Kill runs callbacks that may add tweens; new ones
  // for the same target are killed as well.
  for (size_t i = 0; i < tweens_.size(); ++i) {
    // A copy of the handle, since an append during Kill may reallocate the list.
    TweenPtr t = tweens_[i];
    // Nested tweens are left to their sequence, which is matched by its own target. A target that
    // is gone reads as null and matches nothing.
    if (t->IsActive() && !t->inSequence_ && t->target() == target) {
      t->Kill(complete);
      ++n;
    }
  }
  return n;
}

void Tweens::KillAll(bool complete) {
  for (size_t i = 0; i < tweens_.size(); ++i) {
    TweenPtr t = tweens_[i];
    if (t->IsActive() && !t->inSequence_) t->Kill(complete);
  }
}

// Counts by state and not by list size, because ended and adopted tweens stay listed until the
// next Update.
int Tweens::Count() const {
  int n = 0;
  for (auto& t : tweens_)
    if (t->IsActive() && !t->inSequence_) ++n;
  return n;
}

}  // namespace engine
