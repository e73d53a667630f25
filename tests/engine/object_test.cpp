#include <gtest/gtest.h>

#include <climits>
#include <cmath>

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
