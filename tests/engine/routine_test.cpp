/*
 * Checks when coroutine routines start, resume and stop as an engine is ticked by hand with a
 * fixed step. A routine body writes its steps into a Trace, which also keeps the frame of the
 * latest one, and the tests compare those frames and step counts with the ticks they ran. Bodies
 * hold raw pointers to traces and flags on the test's stack, so these must outlive the ticking.
 * Starting a routine runs it up to its first wait; whatever follows needs ticks.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/engine.h"
#include "engine/routine.h"
#include "support/fault_watch.h"

using namespace engine;

namespace {

// Waits turn into tick counts with this step: 0.1 s is 6 ticks, 0.5 s is 30.
constexpr float kDt = 1.0f / 60.0f;

struct Host : ComponentT<Host, RoutineBehaviour> {};

// Records the frame at which each step of a body ran.
struct Trace {
  std::vector<std::string> steps;
  int lastFrame = -1;
  // Reads the frame from the current engine, so a test that makes its own engine relies on that
  // one being current.
  void Mark(const std::string& s) {
    steps.push_back(s);
    lastFrame = Engine::Current().time().frameCount;
  }
};

// Kind 0 waits for the next frame, 1 for game time and 2 for real time; s is ignored for kind 0.
// "begin" without "end" means the wait is still on.
Routine WaitThen(Trace* tr, int kind, float s) {
  tr->Mark("begin");
  switch (kind) {
    case 0: co_await NextFrame{}; break;
    case 1: co_await WaitForSeconds{s}; break;
    case 2: co_await WaitForSecondsRealtime{s}; break;
  }
  tr->Mark("end");
}

// Has no end of its own, so when its ticks cease something else must have stopped it.
Routine Loop(Trace* tr, float step) {
  for (;;) {
    co_await WaitForSeconds{step};
    tr->Mark("tick");
  }
}

// An operation that finishes when the test sets done, not through any work.
struct FakeOp : AsyncOperation {
  bool done = false;
  bool isDone() const override { return done; }
  float progress() const override { return done ? 1.0f : 0.5f; }
};

// The engine is declared first, so it exists before the objects made in it and is destroyed after
// them.
struct Fixture : ::testing::Test {
  Engine e;
  ScopedLogCapture log;
  // The refusal test looks for this name in the error text.
  Ref<GameObject> go = GameObject::Create("host");
  Ref<Host> host = go->AddComponent<Host>();
  Coroutines& co = e.Get<Coroutines>();
};

}  // namespace

using Routines = Fixture;

TEST_F(Routines, WaitsResumeOnTheExactFrame) {
  struct Case {
    const char* what;
    int kind;
    float seconds;
    float timeScale;
    int startFrames;  // ticks before the routine starts, to start away from zero
    int expectFrames;  // ticks after start until the routine ends; 0: not within 120 ticks
  };
  // At 1/60 s a tick, 0.3 s takes 18 ticks. At time scale 0.5 each tick adds 1/120 s of game time,
  // so it takes 36; at scale 0 game time adds nothing and the wait never ends, while real time
  // still takes 18.
  const Case cases[] = {
      {"next frame", 0, 0, 1, 3, 1},
      {"0.3 s game time", 1, 0.3f, 1, 7, 18},
      {"1.6666666 s game time", 1, 1.6666666f, 1, 0, 100},
      {"0.1 s game time", 1, 0.1f, 1, 100, 6},
      {"zero seconds waits a frame", 1, 0, 1, 0, 1},
      {"half speed doubles a game-time wait", 1, 0.3f, 0.5f, 2, 36},
      {"game time frozen at time scale 0", 1, 0.3f, 0, 0, 0},
      {"real time runs at time scale 0", 2, 0.3f, 0, 5, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine local;
    auto g = GameObject::Create("h");
    auto h = g->AddComponent<Host>();
    local.RunFrames(c.startFrames, kDt);
    // Set after the warm-up ticks, so the scale bears on the wait alone.
    local.time().timeScale = c.timeScale;
    Trace tr;
    const int start = local.time().frameCount;
    local.Get<Coroutines>().Start(h.get(), WaitThen(&tr, c.kind, c.seconds));
    ASSERT_EQ(tr.steps.size(), 1u) << "body runs at once up to its first wait";
    // Stops at the tick that ends the routine. The limit of 120 leaves room for the longest
    // expected wait of 100.
    for (int i = 0; i < 120 && tr.steps.size() < 2; ++i) local.Tick(kDt);
    if (c.expectFrames == 0) {
      EXPECT_EQ(tr.steps.size(), 1u);
    } else {
      ASSERT_EQ(tr.steps.size(), 2u);
      EXPECT_EQ(tr.lastFrame - start, c.expectFrames);
    }
  }
}

TEST_F(Routines, StartedInsideATickCountsFromThatTick) {
  // Started from a per-frame callback of tick N: 0.3 s later is tick N + 18, as for a tween.
  Trace tr;
  struct Starter : ComponentT<Starter, RoutineBehaviour> {
    Trace* tr = nullptr;
    int startedAt = -1;
    void Update() override {
      if (startedAt < 0) {
        startedAt = Engine::Current().time().frameCount;
        StartCoroutine(WaitThen(tr, 1, 0.3f));
      }
    }
  };
  auto s = go->AddComponent<Starter>();
  // Must be set before the first tick, since Update passes it to a routine that writes through it
  // at once.
  s->tr = &tr;
  e.RunFrames(30, kDt);
  ASSERT_EQ(tr.steps.size(), 2u);
  EXPECT_EQ(tr.lastFrame - s->startedAt, 18);
}

TEST_F(Routines, ConditionWaits) {
  bool flag = false;
  auto op = std::make_shared<FakeOp>();
  std::vector<std::pair<std::string, int>> seen;
  auto mark = [&](const char* s) { seen.emplace_back(s, e.time().frameCount); };

  // Captures nothing and takes its state as parameters: parameters are copied into the coroutine
  // frame, while captures would stay in the lambda object and be lost with it.
  auto body = [](std::function<void(const char*)> mark, bool* flag, std::shared_ptr<FakeOp> op) -> Routine {
    co_await WaitUntil{[] { return true; }};  // already true: no frame lost
    mark("until-true");
    co_await WaitUntil{[flag] { return *flag; }};
    mark("until");
    co_await WaitWhile{[flag] { return *flag; }};
    mark("while");
    co_await AsyncOperationPtr(op);
    mark("op");
  };
  co.Start(host.get(), body(mark, &flag, op));
  // The condition that already holds let the body run on inside Start, with no tick so far.
  ASSERT_EQ(seen.size(), 1u);
  e.RunFrames(5, kDt);
  EXPECT_EQ(seen.size(), 1u);
  flag = true;
  // With the flag up, WaitUntil ends here and WaitWhile begins in the same step, so it is the
  // lowered flag in frame 7 that ends the latter.
  e.Tick(kDt);  // frame 6
  flag = false;
  e.Tick(kDt);  // frame 7
  e.RunFrames(3, kDt);
  op->done = true;
  e.Tick(kDt);  // frame 11
  std::vector<std::pair<std::string, int>> want{{"until-true", 0}, {"until", 6}, {"while", 7}, {"op", 11}};
  EXPECT_EQ(seen, want);
}

TEST_F(Routines, WaitingOnAnotherRoutine) {
  Trace child, parent;
  // The waiter is started first, so it is looked at before the child ends in the same tick:
  // it still goes on in that tick.
  auto waiter = [](Trace* tr, RoutineHandle* h) -> Routine {
    // The handle is still empty when the waiter starts; it is filled by the second Start. This
    // wait puts off reading it until the first tick.
    co_await NextFrame{};
    co_await *h;
    tr->Mark("after child");
  };
  RoutineHandle childHandle;
  co.Start(host.get(), waiter(&parent, &childHandle));
  childHandle = co.Start(host.get(), WaitThen(&child, 1, 0.5f));
  e.RunFrames(40, kDt);
  ASSERT_EQ(child.steps.size(), 2u);
  ASSERT_EQ(parent.steps.size(), 1u);
  EXPECT_EQ(parent.lastFrame, child.lastFrame);
  EXPECT_EQ(child.lastFrame, 30);

  // co_await on a routine body starts it on the same host and waits for it.
  Trace nested;
  auto outer = [](Trace* tr) -> Routine {
    co_await WaitThen(tr, 1, 0.1f);
    tr->Mark("outer done");
  };
  co.Start(host.get(), outer(&nested));
  // 0.1 s is exactly 6 ticks, so the outer body must go on in the very tick its inner routine
  // ends.
  e.RunFrames(6, kDt);
  EXPECT_EQ(nested.steps, (std::vector<std::string>{"begin", "end", "outer done"}));
}

TEST_F(Routines, StopsByEveryMeans) {
  enum How { ByHandle, ByName, ByRoutineCopy, AllOnHost, HostDestroyed, HostDeactivated, ParentDeactivated, FromInside };
  const std::pair<How, const char*> cases[] = {
      {ByHandle, "handle"},           {ByName, "name"},
      {ByRoutineCopy, "routine copy"}, {AllOnHost, "all on host"},
      {HostDestroyed, "host destroyed"}, {HostDeactivated, "host object inactive"},
      {ParentDeactivated, "parent inactive"}, {FromInside, "from its own body"},
  };
  for (auto [how, what] : cases) {
    SCOPED_TRACE(what);
    Engine local;
    auto parent = GameObject::Create("parent");
    auto g = GameObject::Create("h", &parent->transform());
    auto h = g->AddComponent<Host>();
    auto other = GameObject::Create("other")->AddComponent<Host>();
    Trace stopped, kept;
    // Kept so that one case can stop the routine through it; the copy passed to StartCoroutine
    // must refer to the same run.
    Routine r = Loop(&stopped, 0.1f);
    RoutineHandle handle = h->StartCoroutine(r, "Loop");
    // Writes to the same trace as the loop on the other host, so the growth of kept tells how many
    // of the two survived.
    h->StartCoroutine(Loop(&kept, 0.1f), "Other");
    other->StartCoroutine(Loop(&kept, 0.1f), "Loop");  // same name, other host: untouched
    // 6 ticks are 0.1 s, so each loop has ticked once before the stop.
    local.RunFrames(6, kDt);
    ASSERT_EQ(stopped.steps.size(), 1u);
    switch (how) {
      case ByHandle: handle.Stop(); break;
      case ByName: h->StopCoroutine("Loop"); break;
      case ByRoutineCopy: h->StopCoroutine(r); break;
      case AllOnHost: h->StopAllCoroutines(); break;
      case HostDestroyed: GameObject::Destroy(g); break;
      case HostDeactivated: g->SetActive(false); break;
      case ParentDeactivated: parent->SetActive(false); break;
      case FromInside: {
        auto self = [](Trace* tr, RoutineHandle* me) -> Routine {
          tr->Mark("tick");
          co_await NextFrame{};
          // Stopping itself does not cut the running step short; it keeps the body from resuming
          // after its next co_await.
          me->Stop();
          tr->Mark("rest of the step runs");
          co_await NextFrame{};
          tr->Mark("never");
        };
        // Ends the loop and empties its trace, so that stopped holds nothing but the steps of the
        // new body.
        handle.Stop();
        stopped.steps.clear();
        handle = h->StartCoroutine(self(&stopped, &handle), "Self");
        break;
      }
    }
    const size_t keptBefore = kept.steps.size();
    local.RunFrames(30, kDt);
    EXPECT_FALSE(handle.IsRunning());
    if (how == FromInside)
      EXPECT_EQ(stopped.steps, (std::vector<std::string>{"tick", "rest of the step runs"}));
    else
      EXPECT_EQ(stopped.steps.size(), 1u);
    const bool hostGone = how == HostDestroyed || how == HostDeactivated || how == ParentDeactivated ||
                          how == AllOnHost;
    // "Other" on the same host stops with the host; the other host's routine always runs on.
    EXPECT_EQ(kept.steps.size() - keptBefore, hostGone ? 5u : 10u);
  }
}

TEST_F(Routines, ExceptionEndsOnlyThatRoutine) {
  auto bad = [](int* steps) -> Routine {
    ++*steps;
    co_await NextFrame{};
    throw std::runtime_error("boom");
  };
  auto deadRef = [](Ref<GameObject> g) -> Routine {
    co_await NextFrame{};
    g->SetName("x");  // dereferencing a destroyed object throws
  };
  testsupport::AllowDeadReferences deadOnPurpose;
  testsupport::ExpectError("Exception in routine");
  int steps = 0;
  Trace good;
  auto victim = GameObject::Create("victim");
  RoutineHandle h = co.Start(host.get(), bad(&steps), "Bad");
  co.Start(host.get(), deadRef(victim), "DeadRef");
  co.Start(host.get(), Loop(&good, kDt));
  // The routine's host stays alive, so the routine does resume in the next tick and throws when it
  // uses the destroyed object.
  GameObject::Destroy(victim);
  e.RunFrames(3, kDt);
  EXPECT_FALSE(h.IsRunning());
  EXPECT_EQ(steps, 1);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Exception in routine Bad: boom"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Exception in routine DeadRef"));
  // A wait of one step ticks in each of the 3 frames, including the one in which the other two
  // routines throw.
  EXPECT_EQ(good.steps.size(), 3u);
  EXPECT_EQ(co.Count(host.get()), 1);
}

TEST_F(Routines, RefusedOnAnInactiveHostOrTwice) {
  testsupport::ExpectError("couldn't be started because the game object 'host' is inactive!");
  testsupport::ExpectError("was already started");
  Trace tr;
  go->SetActive(false);
  // Calling the body function runs none of it. The empty trace below shows that a refused start
  // does not reach even "begin".
  RoutineHandle h = co.Start(host.get(), WaitThen(&tr, 0, 0), "Blink");
  EXPECT_TRUE(h.empty());
  EXPECT_TRUE(tr.steps.empty());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "couldn't be started because the game object 'host' is inactive"));

  go->SetActive(true);
  Routine r = WaitThen(&tr, 0, 0);
  EXPECT_TRUE(co.Start(host.get(), r));
  EXPECT_FALSE(co.Start(host.get(), r));
  // One "begin" from the accepted start; the second start of the same routine must not run the
  // body again.
  EXPECT_EQ(tr.steps.size(), 1u);

  // A host-less routine runs until it ends by itself.
  Trace loose;
  // 0.05 s is 3 ticks, just what is run below, so both steps get recorded.
  co.Start(nullptr, WaitThen(&loose, 1, 0.05f));
  e.RunFrames(3, kDt);
  EXPECT_EQ(loose.steps.size(), 2u);
}
