#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/engine.h"

using namespace engine;

namespace {
struct Recorder : ComponentT<Recorder> {
  std::vector<std::string>* log = nullptr;
  std::string tag;
  void Awake() override { if (log) log->push_back(tag + ":awake"); }
  void OnEnable() override { if (log) log->push_back(tag + ":enable"); }
  void Start() override { if (log) log->push_back(tag + ":start"); }
  void Update() override { if (log) log->push_back(tag + ":update"); }
  void OnDisable() override { if (log) log->push_back(tag + ":disable"); }
  void OnDestroy() override { if (log) log->push_back(tag + ":destroy"); }
};
}  // namespace

TEST(Object, LifecycleOrderAndNoRedundantEnable) {
  Engine e;
  std::vector<std::string> log;
  auto go = GameObject::Create("a");
  auto r = go->AddComponent<Recorder>();
  r->log = &log;  // set after Awake: log only what follows
  r->tag = "a";
  go->SetActive(true);   // already active: nothing
  go->SetActive(false);
  go->SetActive(false);
  go->SetActive(true);
  e.Tick(1 / 60.f);
  e.Tick(1 / 60.f);
  GameObject::Destroy(go);
  EXPECT_FALSE(go);  // a destroyed object reads as gone at once
  e.Tick(1 / 60.f);
  std::vector<std::string> want{"a:disable", "a:enable", "a:start", "a:update", "a:update", "a:disable", "a:destroy"};
  EXPECT_EQ(log, want);
}

TEST(Object, TransformHierarchyAndFind) {
  Engine e;
  auto root = GameObject::Create("root");
  auto a = GameObject::Create("CharacterRoot", &root->transform());
  auto b = GameObject::Create("Character_02", &a->transform());
  root->transform().SetPosition({1, 0, 0});
  root->transform().SetRotation(Quaternion::Euler(0, 90, 0));
  b->transform().SetLocalPosition({0, 0, 1});
  EXPECT_EQ(root->transform().Find("CharacterRoot/Character_02"), &b->transform());
  EXPECT_EQ(root->transform().Find("CharacterRoot/Nope"), nullptr);
  Vector3 p = b->transform().position();
  EXPECT_NEAR(p.x, 2, 1e-5);
  EXPECT_NEAR(p.z, 0, 1e-5);
  b->transform().SetParent(nullptr, true);
  EXPECT_NEAR(b->transform().position().x, 2, 1e-5);
}

TEST(Object, EulerRoundTrip) {
  for (float yaw : {0.f, 60.f, 180.f, 300.f, 359.f, 360.f}) {
    auto e = Quaternion::Euler(0, yaw, 0).eulerAngles();
    float want = yaw >= 360 ? yaw - 360 : yaw;
    EXPECT_NEAR(e.y, want, 1e-3) << yaw;
    EXPECT_NEAR(e.x, 0, 1e-3);
  }
  auto f = Quaternion::Euler(0, 90, 0) * Vector3::forward();
  EXPECT_NEAR(f.x, 1, 1e-6);  // yaw turns clockwise seen from above
}

// Seconds of play as whole frames: rounding noise does not add a frame, nonsense runs none, and
// spans past int's range are capped instead of overflowing.
TEST(FrameLoop, SecondsBecomeWholeFrames) {
  struct Case {
    float seconds, dt;
    int frames;
  };
  const Case cases[] = {{1.0f, 1 / 60.0f, 60},   {0.5f, 0.1f, 5},         {0.51f, 0.1f, 6},
                        {0.0f, 1 / 60.0f, 0},    {-3.0f, 1 / 60.0f, 0},   {NAN, 1 / 60.0f, 0},
                        {3e38f, 1 / 60.0f, INT_MAX}, {INFINITY, 1 / 60.0f, INT_MAX}};
  for (const Case& c : cases) EXPECT_EQ(FramesIn(c.seconds, c.dt), c.frames) << c.seconds << " s at " << c.dt;
}

// The frame loop keeps what it learnt from the scenes (who updates, in what order, who is
// active, where things are, which camera is main) only until the scenes change: these cases
// change them between and during frames and check that every answer follows.
namespace {

struct LoopLog {
  std::vector<std::string> lines;
};

struct Ticker : ComponentT<Ticker> {
  LoopLog* log = nullptr;
  std::string name;
  std::function<void()> onUpdate;
  void Start() override { log->lines.push_back(name + ":start"); }
  void Update() override {
    log->lines.push_back(name + ":update");
    if (onUpdate) onUpdate();
  }
  void LateUpdate() override { log->lines.push_back(name + ":late"); }
};

// No Update of its own: the loop learns that and stops calling it, but it still starts.
struct Quiet : ComponentT<Quiet> {
  LoopLog* log = nullptr;
  void Start() override { log->lines.push_back("quiet:start"); }
};

Ref<Ticker> AddTicker(const Ref<GameObject>& go, LoopLog& log, const std::string& name) {
  auto t = go->AddComponent<Ticker>();
  t->log = &log;
  t->name = name;
  return t;
}

}  // namespace

TEST(FrameLoop, UpdatesFollowSceneOrderAsObjectsMoveSwitchAndLeave) {
  Engine e;
  LoopLog log;
  auto a = GameObject::Create("a");
  auto b = GameObject::Create("b");
  auto c = GameObject::Create("c", &a->transform());
  AddTicker(a, log, "a");
  AddTicker(b, log, "b");
  AddTicker(c, log, "c");
  auto q = a->AddComponent<Quiet>();
  q->log = &log;
  auto frame = [&] {
    log.lines.clear();
    e.Tick(1 / 60.f);
    return log.lines;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(frame(), (V{"a:start", "quiet:start", "c:start", "b:start", "a:update", "c:update", "b:update", "a:late",
                        "c:late", "b:late"}));
  EXPECT_EQ(frame(), (V{"a:update", "c:update", "b:update", "a:late", "c:late", "b:late"}));

  c->transform().SetParent(&b->transform());  // c now comes after b
  b->transform().SetAsFirstSibling();         // and b before a
  EXPECT_EQ(frame(), (V{"b:update", "c:update", "a:update", "b:late", "c:late", "a:late"}));

  b->SetActive(false);  // takes c with it
  a->GetComponent<Ticker>()->SetEnabled(false);
  EXPECT_EQ(frame(), V{});

  b->SetActive(true);
  a->GetComponent<Ticker>()->SetEnabled(true);
  GameObject::Destroy(c);
  EXPECT_EQ(frame(), (V{"b:update", "a:update", "b:late", "a:late"}));
}

// Objects whose components have no Update (effects from a pool, say) come and go without the
// lists being rebuilt; an updater inside such an object still counts wherever it moves.
TEST(FrameLoop, ObjectsWithoutUpdatesMoveFreelyAndUpdatersInsideThemStillCount) {
  Engine e;
  LoopLog log;
  auto a = GameObject::Create("a");
  AddTicker(a, log, "a");
  auto fx = GameObject::Create("fx");
  fx->AddComponent<Quiet>()->log = &log;
  auto frame = [&] {
    log.lines.clear();
    e.Tick(1 / 60.f);
    return log.lines;
  };
  using V = std::vector<std::string>;
  frame();
  fx->SetActive(false);
  fx->SetActive(true);
  fx->transform().SetAsFirstSibling();
  EXPECT_EQ(frame(), (V{"a:update", "a:late"}));

  // A new object of a type known to be quiet, holding an updater, moved in front of a.
  auto more = GameObject::Create("more");
  more->AddComponent<Quiet>()->log = &log;
  auto k = GameObject::Create("k", &more->transform());
  AddTicker(k, log, "k");
  EXPECT_EQ(frame(), (V{"quiet:start", "k:start", "a:update", "k:update", "a:late", "k:late"}));
  more->transform().SetAsFirstSibling();
  EXPECT_EQ(frame(), (V{"k:update", "a:update", "k:late", "a:late"}));
  fx->transform().SetAsLastSibling();
  more->transform().SetParent(&fx->transform());
  EXPECT_EQ(frame(), (V{"a:update", "k:update", "a:late", "k:late"}));
  GameObject::Destroy(fx);
  EXPECT_EQ(frame(), (V{"a:update", "a:late"}));
  EXPECT_EQ(frame(), (V{"a:update", "a:late"}));
}

TEST(FrameLoop, ChangesDuringUpdateTakeEffectAsBefore) {
  Engine e;
  LoopLog log;
  auto a = GameObject::Create("a");
  auto b = GameObject::Create("b");
  auto ta = AddTicker(a, log, "a");
  AddTicker(b, log, "b");
  e.Tick(1 / 60.f);
  // a switches b off and makes d: b is skipped at once, d starts on the next frame.
  ta->onUpdate = [&] {
    b->SetActive(false);
    auto d = GameObject::Create("d");
    AddTicker(d, log, "d");
    ta->onUpdate = nullptr;
  };
  log.lines.clear();
  e.Tick(1 / 60.f);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"a:update", "a:late"}));
  log.lines.clear();
  e.Tick(1 / 60.f);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"d:start", "a:update", "d:update", "a:late", "d:late"}));

  // A scene replaced in the middle of the walk: what it released is still safe to skip.
  auto c = GameObject::Create("c");
  AddTicker(c, log, "c");
  e.Tick(1 / 60.f);
  ta->onUpdate = [&] { e.ReplaceActiveScene("Next"); };
  log.lines.clear();
  e.Tick(1 / 60.f);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"a:update"}));
  EXPECT_FALSE(c);
}

TEST(FrameLoop, ActiveInHierarchyAndPosesFollowParents) {
  Engine e;
  auto root = GameObject::Create("root");
  auto mid = GameObject::Create("mid", &root->transform());
  auto leaf = GameObject::Create("leaf", &mid->transform());
  auto other = GameObject::Create("other");
  other->SetActive(false);
  EXPECT_TRUE(leaf->activeInHierarchy());
  EXPECT_TRUE(leaf->GetComponent<Transform>()->isActiveAndEnabled());

  mid->transform().SetParent(&other->transform());
  EXPECT_FALSE(leaf->activeInHierarchy());
  other->SetActive(true);
  EXPECT_TRUE(leaf->activeInHierarchy());
  mid->SetActive(false);
  EXPECT_FALSE(leaf->activeInHierarchy());
  EXPECT_TRUE(other->activeInHierarchy());
  mid->SetActive(true);

  other->transform().SetLocalScale({2, 2, 2});
  mid->transform().SetLocalPosition({1, 0, 0});
  leaf->transform().SetLocalPosition({0, 1, 0});
  EXPECT_NEAR(leaf->transform().position().y, 2, 1e-5);  // read, so the poses are now kept
  other->transform().SetPosition({10, 0, 0});
  other->transform().SetRotation(Quaternion::Euler(0, 0, 90));
  Vector3 p = leaf->transform().position();
  EXPECT_NEAR(p.x, 10 - 2, 1e-4);  // (2, 2) in the turned, scaled parent
  EXPECT_NEAR(p.y, 2, 1e-4);
  leaf->transform().SetParent(nullptr, false);
  EXPECT_NEAR(leaf->transform().position().y, 1, 1e-5);
  EXPECT_NEAR(leaf->transform().lossyScale().x, 1, 1e-5);
}

TEST(FrameLoop, MainCameraFollowsTagsSwitchesAndDestroys) {
  Engine e;
  auto first = GameObject::Create("first");
  auto cam1 = first->AddComponent<Camera>();
  auto second = GameObject::Create("second");
  auto cam2 = second->AddComponent<Camera>();
  EXPECT_FALSE(Camera::main());
  second->SetTag("MainCamera");
  EXPECT_EQ(Camera::main(), cam2);
  first->SetTag("MainCamera");
  EXPECT_EQ(Camera::main(), cam1);
  cam1->SetEnabled(false);
  EXPECT_EQ(Camera::main(), cam2);
  EXPECT_EQ(Camera::allCameras().size(), 1u);
  GameObject::Destroy(second);
  EXPECT_FALSE(Camera::main());
  cam1->SetEnabled(true);
  EXPECT_EQ(Camera::main(), cam1);
}
