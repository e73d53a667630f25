/*
 * Checks tween and sequence playback by ticking an engine at a fixed 60 steps per second and
 * comparing values, log lines and the frame numbers at which callbacks ran. A test builds tweens
 * on a Transform or on getter and setter lambdas, advances the engine, then reads the result;
 * nothing moves between ticks. Durations therefore become tick counts: seconds times 60, counted
 * from the frame in which the tween was made. Many callbacks write to locals captured by
 * reference, so those locals must outlive the ticks that can run them.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/engine.h"
#include "engine/tween.h"
#include "support/fault_watch.h"

using namespace engine;

namespace {

// One tick is 1/60 s, so 0.3 s is 18 ticks. The frame numbers expected below are worked out from
// this value and change with it.
constexpr float kTweenDt = 1.0f / 60.0f;

// Members are built in order of declaration, so the engine exists before the object is created and
// is destroyed after it. `tr` refers into `go`, which has to stay held for as long as `tr` is
// used.
struct TweenFixture : ::testing::Test {
  Engine e;
  ScopedLogCapture log;
  Ref<GameObject> go = GameObject::Create("obj");
  Transform& tr = go->transform();
  int frame() const { return e.time().frameCount; }
  // Ticks until `done` is true (at most `limit` ticks); returns the frame it became true.
  template <class F>
  int RunUntil(F&& done, int limit = 600) {
    // The condition is tested before a tick, so one that already holds costs no frame.
    for (int i = 0; i < limit && !done(); ++i) e.Tick(kTweenDt);
    // The predicate is called once more here and must give the same answer when asked twice. A
    // result of -1 means the limit ran out, after 10 s of engine time by default.
    return done() ? frame() : -1;
  }
};

// The character's tap pulse: 1.2 and back to 1 in 0.15 s each, then the prepared move.
SequencePtr Pulse(Transform& t, int* firedAt) {
  auto seq = NewSequence();
  // Two scalings of 0.15 s put the callback at 0.3 s, or 18 ticks. The frame is read through
  // Engine::Current() because the caller may be running its own engine instead of the fixture's,
  // and `firedAt` must stay valid until then.
  seq->Append(DoScale(t, 1.2f, 0.15f))->Append(DoScale(t, 1.0f, 0.15f))->AppendCallback([firedAt] {
    *firedAt = Engine::Current().time().frameCount;
  });
  return seq;
}

float Yaw(const Transform& t) { return t.eulerAngles().y; }

}  // namespace

using Tweening = TweenFixture;

TEST_F(Tweening, PulseThenCallbackOnTheFrameThatReachesItsTime) {
  // Made between ticks, or from a per-frame callback during a tick: the callback comes on the
  // 18th tick after the one in which the sequence was made.
  struct Tapper : ComponentT<Tapper> {
    int madeAt = -1;
    int* firedAt = nullptr;
    void Update() override {
      // Update runs again on later ticks; the -1 marker limits this to one pulse, made in the
      // middle of a tick.
      if (madeAt < 0) {
        madeAt = Engine::Current().time().frameCount;
        Pulse(transform(), firedAt);
      }
    }
  };
  for (bool duringTick : {false, true}) {
    SCOPED_TRACE(duringTick ? "made during a tick" : "made between ticks");
    Engine local;
    auto g = GameObject::Create("c");
    // Playback begins at a frame other than zero, so the expectations must be relative to
    // `madeAt`: made between ticks at frame 11, the callback is due at 29; made during the next
    // tick at 12, it is due at 30.
    local.RunFrames(11, kTweenDt);
    int fired = -1, madeAt = local.time().frameCount;
    if (duringTick) {
      auto tap = g->AddComponent<Tapper>();
      // Has to be set before the tick, since Update hands the pointer on to Pulse.
      tap->firedAt = &fired;
      local.Tick(kTweenDt);
      madeAt = tap->madeAt;
    } else {
      Pulse(g->transform(), &fired);
    }
    while (local.time().frameCount < madeAt + 9) local.Tick(kTweenDt);
    // Nine ticks are 0.15 s, the peak between the two scalings.
    EXPECT_NEAR(g->transform().localScale().x, 1.2f, 1e-4f);
    while (local.time().frameCount < madeAt + 17) local.Tick(kTweenDt);
    EXPECT_EQ(fired, -1);
    local.Tick(kTweenDt);
    EXPECT_EQ(fired, madeAt + 18);
    EXPECT_EQ(g->transform().localScale(), Vector3::one());
    EXPECT_EQ(local.Get<Tweens>().Count(), 0);
  }
}

TEST_F(Tweening, SequencePartsAtTheirTimes) {
  // The hammer's timetable: callbacks at given times, the first on the first tick.
  const std::pair<float, int> at[] = {{0, 1}, {0.25f, 15}, {0.5f, 30}, {0.7f, 42}, {1.5f, 90}, {2.0f, 120}, {3.5f, 210}};
  std::vector<int> fired(std::size(at), -1);
  auto seq = NewSequence();
  // The index is captured by value because it changes as the loop goes on; by reference, the
  // callbacks would all see a dead variable.
  for (size_t i = 0; i < std::size(at); ++i)
    seq->InsertCallback(at[i].first, [&, i] { fired[i] = frame(); });
  // A callback has no length, yet the last one still sets where the sequence ends.
  EXPECT_FLOAT_EQ(seq->Duration(), 3.5f);
  RunUntil([&] { return !seq->IsActive(); });
  for (size_t i = 0; i < std::size(at); ++i) EXPECT_EQ(fired[i], at[i].second) << "callback at " << at[i].first;

  // Join, intervals and prepending: A at 0, an interval to 0.5, two tweens joined at 0.5,
  // B after them; everything pushed back 0.25 by a prepended interval.
  int a = -1, b = -1, done = -1;
  auto other = GameObject::Create("other");
  auto s2 = NewSequence();
  // Worked through: A moves from 0 to 0.25 s, which is tick 15. The two tweens start together at
  // 0.75 s and end at 1.0 and 1.25 s. B is appended after the longer one, so it comes at 1.25 s,
  // tick 75, in the same tick as completion.
  s2->AppendCallback([&] { a = frame(); })
      ->AppendInterval(0.5f)
      ->Append(DoMoveX(tr, 1, 0.25f))
      ->Join(DoMoveX(other->transform(), 1, 0.5f))
      ->AppendCallback([&] { b = frame(); })
      ->PrependInterval(0.25f)
      ->OnComplete([&] { done = frame(); });
  EXPECT_FLOAT_EQ(s2->Duration(), 1.25f);
  // The first sequence has already used up frames, so this part counts from here.
  const int start = frame();
  RunUntil([&] { return done >= 0; });
  EXPECT_EQ(a - start, 15);
  EXPECT_EQ(b - start, 75);
  EXPECT_EQ(done - start, 75);
  EXPECT_FLOAT_EQ(other->transform().position().x, 1.0f);
}

TEST_F(Tweening, MovesInASequenceStartWhereThePreviousEnded) {
  auto seq = NewSequence();
  seq->Append(DoMove(tr, {2, 0, 0}, 0.5f)->SetEase(Ease::Linear))
      ->AppendInterval(0.5f)
      ->Append(DoMove(tr, {2, 0, 4}, 0.5f)->SetEase(Ease::Linear));
  // 75 ticks are 1.25 s, and the second move runs from 1.0 to 1.5 s. x stays at 2 because that
  // move takes its start when its turn comes; a start taken at creation, from x = 0, would give 1
  // here.
  e.RunFrames(75, kTweenDt);  // halfway through the second move
  EXPECT_NEAR(tr.position().x, 2.0f, 1e-4f);
  EXPECT_NEAR(tr.position().z, 2.0f, 1e-3f);
  // A single-axis move leaves the other axes to whoever else moves them.
  auto g = GameObject::Create("y");
  DoMoveY(g->transform(), 3, 0.5f);
  e.RunFrames(10, kTweenDt);
  // Writes x while keeping the y the tween has reached. The move needs 30 ticks and gets 40, so it
  // ends with y at 3 and x still at 5.
  g->transform().SetPosition({5, g->transform().position().y, 0});
  e.RunFrames(30, kTweenDt);
  EXPECT_EQ(g->transform().position(), (Vector3{5, 3, 0}));
}

TEST_F(Tweening, KillDropsWhatIsLeft) {
  for (bool complete : {false, true}) {
    SCOPED_TRACE(complete ? "kill with complete" : "kill");
    std::vector<std::string> calls;
    auto seq = NewSequence();
    seq->Append(DoScale(tr, 2.0f, 1.0f)->SetEase(Ease::Linear))
        ->InsertCallback(0.1f, [&] { calls.push_back("0.1"); })
        ->InsertCallback(0.5f, [&] { calls.push_back("0.5"); })
        ->OnComplete([&] { calls.push_back("complete"); })
        ->OnKill([&] { calls.push_back("kill"); });
    // The previous pass leaves the object scaled, so the scale is put back before the new sequence
    // gets its first tick.
    tr.SetLocalScale(Vector3::one());
    // 12 ticks are 0.2 s: the callback at 0.1 has run and the one at 0.5 is still waiting, so the
    // two kinds of kill give different call lists.
    e.RunFrames(12, kTweenDt);
    const float scaleAtKill = tr.localScale().x;
    seq->Kill(complete);
    seq->Kill(complete);  // a second kill is a no-op
    e.RunFrames(60, kTweenDt);
    EXPECT_FALSE(seq->IsActive());
    // Killing with complete jumps to the end: the waiting callback runs, then completion, then the
    // kill callback, and the scale lands on 2. A plain kill runs the kill callback alone and
    // leaves the scale where it was.
    if (complete) {
      EXPECT_EQ(calls, (std::vector<std::string>{"0.1", "0.5", "complete", "kill"}));
      EXPECT_FLOAT_EQ(tr.localScale().x, 2.0f);
    } else {
      EXPECT_EQ(calls, (std::vector<std::string>{"0.1", "kill"}));
      EXPECT_FLOAT_EQ(tr.localScale().x, scaleAtKill);
    }
  }
}

TEST_F(Tweening, RotationModes) {
  struct Case {
    const char* what;
    RotateMode mode;
    bool local;
    float from, to, mid, end;  // yaw; mid is after half the time
  };
  // From 300 to 480, FastBeyond360 turns the full 180 degrees: halfway is 390, read as 30, and the
  // end is 480, read as 120. Fast takes the smaller turn, so 350 to 10 is 20 degrees up through 0,
  // and 10 to 350 is 20 degrees back through it.
  const Case cases[] = {
      {"beyond 360 turns up through 330", RotateMode::FastBeyond360, false, 300, 360, 330, 0},
      {"beyond 360 item turn past 360", RotateMode::FastBeyond360, true, 300, 480, 30, 120},
      {"beyond 360 takes the long way", RotateMode::FastBeyond360, false, 0, 350, 175, 350},
      {"shortest way across 0", RotateMode::Fast, false, 350, 10, 0, 10},
      {"shortest way backwards", RotateMode::Fast, true, 10, 350, 0, 350},
      {"shortest way 300 to 360", RotateMode::Fast, false, 300, 360, 330, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tr.SetEulerAngles({0, c.from, 0});
    auto t = c.local ? DoLocalRotate(tr, {0, c.to, 0}, 1.0f, c.mode) : DoRotate(tr, {0, c.to, 0}, 1.0f, c.mode);
    t->SetEase(Ease::Linear);
    e.RunFrames(30, kTweenDt);
    // DeltaAngle compares around the circle, so a yaw read as 359.99 still matches 0.
    EXPECT_NEAR(Mathf::DeltaAngle(Yaw(tr), c.mid), 0, 0.05f);
    e.RunFrames(30, kTweenDt);
    EXPECT_FALSE(t->IsActive());
    EXPECT_NEAR(Mathf::DeltaAngle(Yaw(tr), c.end), 0, 0.05f);
  }
}

TEST_F(Tweening, UnscaledRunsWhileTimeIsStopped) {
  e.time().timeScale = 0;
  auto g = GameObject::Create("window");
  int openedAt = -1;
  const int start = frame();
  // SetUpdate(true) makes this tween run on unscaled time, so it finishes after 18 ticks although
  // timeScale is 0. The plain tween below stays active at its starting scale.
  DoScale(g->transform(), 0.0f, 0.3f)->SetUpdate(true)->OnComplete([&] { openedAt = frame(); });
  auto scaled = DoScale(tr, 3.0f, 0.3f);
  e.RunFrames(40, kTweenDt);
  EXPECT_EQ(openedAt - start, 18);
  EXPECT_EQ(g->transform().localScale(), Vector3::zero());
  EXPECT_EQ(tr.localScale(), Vector3::one());
  EXPECT_TRUE(scaled->IsActive());
}

TEST_F(Tweening, DelayedTweenStartsFromWhereItIsWhenTheDelayEnds) {
  int doneAt = -1;
  const int start = frame();
  DoMoveX(tr, 10, 0.5f)->SetDelay(0.5f)->SetEase(Ease::Linear)->OnComplete([&] { doneAt = frame(); });
  e.RunFrames(29, kTweenDt);
  tr.SetPosition({5, 0, 0});  // moved during the delay: the tween goes on from here
  e.RunFrames(16, kTweenDt);
  // The delay ends at tick 30 and this is tick 45, halfway through the move. From 5 to 10 that is
  // 7.5; a start taken at creation would give 5.
  EXPECT_NEAR(tr.position().x, 7.5f, 1e-3f);
  RunUntil([&] { return doneAt >= 0; });
  EXPECT_EQ(doneAt - start, 60);
}

TEST_F(Tweening, DeadTargetDiesQuietly) {
  int calls = 0;
  auto victim = GameObject::Create("victim");
  auto move = DoMove(victim->transform(), {1, 1, 1}, 1.0f)
                  ->OnUpdate([&] { ++calls; })
                  ->OnComplete([&] { ++calls; })
                  ->OnKill([&] { ++calls; });
  float value = 0;
  // A tween made of lambdas has no object of its own, so SetTarget ties its life to the victim.
  auto bound = DoTo([&] { return value; }, [&](float v) { value = v; }, 1.0f, 1.0f)->SetTarget(victim.get());
  // Inside a sequence only the dead object's tween stops; the rest plays on.
  int after = -1;
  auto seq = NewSequence();
  seq->Append(DoScale(victim->transform(), 2.0f, 0.5f))->Join(DoScale(tr, 2.0f, 0.5f))->AppendCallback([&] {
    after = frame();
  });
  e.RunFrames(5, kTweenDt);
  // Clears the updates counted while the victim was alive. From here on even the kill callback
  // must stay silent.
  calls = 0;
  GameObject::Destroy(victim);
  e.RunFrames(60, kTweenDt);
  EXPECT_FALSE(move->IsActive());
  EXPECT_FALSE(bound->IsActive());
  EXPECT_EQ(calls, 0);
  // Five ticks of the default ease bring the value to about 0.16; had the tween gone on, it would
  // have reached 1.
  EXPECT_LT(value, 0.5f);
  EXPECT_EQ(after, 30);
  EXPECT_EQ(tr.localScale(), (Vector3{2, 2, 2}));
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(Tweening, ExceptionsAreLoggedAndTheFrameGoesOn) {
  testsupport::ExpectError("Exception in tween: dead label");
  testsupport::ExpectError("Exception in tween callback: boom");
  testsupport::ExpectError("Exception in tween callback: done boom");
  int later = -1;
  auto seq = NewSequence();
  seq->InsertCallback(0.1f, [] { throw std::runtime_error("boom"); })->InsertCallback(0.2f, [&] { later = frame(); });
  auto loud = DoScale(tr, 2.0f, 0.1f)->OnComplete([] { throw std::runtime_error("done boom"); });
  int calls = 0;
  // A throwing setter ends its tween after a single call, whereas a throwing callback leaves its
  // sequence playing, so the callback at 0.2 s still runs on frame 12.
  auto badSetter = DoTo([] { return 0; }, [&](int) { ++calls; throw NullReferenceError("dead label"); }, 10, 1.0f);
  auto other = GameObject::Create("other");
  auto steady = DoMoveX(other->transform(), 1.0f, 0.5f);
  e.RunFrames(30, kTweenDt);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Exception in tween callback: boom"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Exception in tween callback: done boom"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "dead label"));
  EXPECT_EQ(later, 12);
  EXPECT_TRUE(loud->IsComplete());
  EXPECT_FALSE(badSetter->IsActive());
  EXPECT_EQ(calls, 1);
  EXPECT_FLOAT_EQ(other->transform().position().x, 1.0f);
}

TEST_F(Tweening, EasesAndValueKinds) {
  const std::tuple<Ease, float> mids[] = {
      {Ease::Linear, 0.5f}, {Ease::OutQuad, 0.75f}, {Ease::InCubic, 0.125f},
      {Ease::InSine, 1 - std::cos(Mathf::PI / 4)}, {Ease::OutSine, std::sin(Mathf::PI / 4)},
      {Ease::InBack, -0.0876975f}, {Ease::OutBack, 1.0876975f},
  };
  for (auto [ease, mid] : mids) {
    EXPECT_NEAR(EaseValue(ease, 0), 0, 1e-6f);
    EXPECT_NEAR(EaseValue(ease, 1), 1, 1e-6f);
    EXPECT_NEAR(EaseValue(ease, 0.5f), mid, 1e-5f);
  }
  // Walks the enum by number, so it relies on the eases being contiguous with InOutBack last; one
  // added after it would not be checked.
  for (int i = 0; i <= int(Ease::InOutBack); ++i) {
    EXPECT_NEAR(EaseValue(Ease(i), 0), 0, 1e-6f) << i;
    EXPECT_NEAR(EaseValue(Ease(i), 1), 1, 1e-6f) << i;
  }

  float f = 0;
  int n = 0;
  Color c = Color::black();
  Vector3 v{};
  DoTo([&] { return f; }, [&](float x) { f = x; }, 1.0f, 1.0f);  // default ease: out quad
  DoTo([&] { return n; }, [&](int x) { n = x; }, 10, 1.0f)->SetEase(Ease::Linear);
  DoTo([&] { return c; }, [&](Color x) { c = x; }, Color::clear(), 1.0f)->SetEase(Ease::Linear);
  DoTo([&] { return v; }, [&](Vector3 x) { v = x; }, Vector3{0, 4, 0}, 1.0f)->SetEase(Ease::Linear);
  e.RunFrames(20, kTweenDt);
  // 20 ticks are a third of the time, and out quad gives 1 - (2/3)^2, about 0.556. The linear int
  // is at 3.33 and reads 3, and alpha has fallen from 1 to 2/3.
  EXPECT_NEAR(f, 1 - (2.0f / 3) * (2.0f / 3), 1e-4f);
  EXPECT_EQ(n, 3);
  EXPECT_NEAR(c.a, 2.0f / 3, 1e-4f);
  EXPECT_NEAR(v.y, 4.0f / 3, 1e-4f);
}

TEST_F(Tweening, ShakeComesBackToWhereItWas) {
  const Quaternion start = Quaternion::Euler(0, 120, 0);
  auto run = [&](uint32_t seed) {
    // Seeding again before the shake is made lets two runs with the same seed be compared step by
    // step.
    e.Seed(seed);
    tr.SetLocalRotation(start);
    auto shake = DoShakeRotation(tr, 0.4f, 30, 5, 90, true);
    float widest = 0;
    std::vector<Quaternion> path;
    while (shake->IsActive()) {
      e.Tick(kTweenDt);
      path.push_back(tr.localRotation());
      widest = std::max(widest, Quaternion::Angle(start, tr.localRotation()));
    }
    EXPECT_EQ(path.size(), 24u);
    EXPECT_GT(widest, 1.0f);
    // 30 degrees on all three axes at once combine to at most about 30 times the square root of 3.
    EXPECT_LT(widest, 30.0f * 1.7321f + 0.1f);  // within the strength on each axis
    EXPECT_TRUE(tr.localRotation() == start);
    return path;
  };
  auto a = run(7), b = run(7);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(a[i] == b[i]) << "same seed, same shake";

  tr.SetLocalScale(Vector3::one());
  auto punch = DoPunchScale(tr, {0.5f, 0.5f, 0.5f}, 0.5f, 6, 1);
  e.RunFrames(3, kTweenDt);
  EXPECT_GT(tr.localScale().x, 1.0f);
  e.RunFrames(30, kTweenDt);
  EXPECT_FALSE(punch->IsActive());
  EXPECT_EQ(tr.localScale(), Vector3::one());
}

TEST_F(Tweening, KillTweensOfAndSequenceRules) {
  testsupport::ExpectError("Sequence: a tween can be added to one sequence only");
  testsupport::ExpectError("Sequence: cannot append an interval");
  int calls = 0;
  auto other = GameObject::Create("other");
  DoMove(tr, {1, 0, 0}, 1.0f)->OnComplete([&] { ++calls; });
  DoScale(tr, 2.0f, 1.0f)->OnComplete([&] { ++calls; });
  auto kept = DoScale(other->transform(), 2.0f, 1.0f);
  // Takes the transform's address as the target and returns how many tweens it killed. Their
  // completion callbacks do not run, and the other object's tween plays to its end.
  EXPECT_EQ(KillTweensOf(&tr), 2);
  e.RunFrames(70, kTweenDt);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(kept->IsComplete());

  // A tween joins one sequence only, and a sequence takes no parts once it plays.
  auto t = DoScale(tr, 1.0f, 0.1f);
  auto s1 = NewSequence();
  s1->Append(t);
  auto s2 = NewSequence();
  s2->Append(t);
  EXPECT_FLOAT_EQ(s2->Duration(), 0.0f);
  // One tick sets s1 playing, so the interval appended next is refused and its duration stays 0.1.
  e.Tick(kTweenDt);
  s1->AppendInterval(1.0f);
  EXPECT_FLOAT_EQ(s1->Duration(), 0.1f);
  EXPECT_EQ(log.Count("Sequence:"), 2);
  EXPECT_EQ(e.Get<Tweens>().Count(), 1);  // the nested tween belongs to s1 only
}
