#include <gtest/gtest.h>

#include <cmath>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/physics.h"

using namespace engine;

namespace {
struct TapProbe : ComponentT<TapProbe>, MouseHandler {
  int down = 0, up = 0, taps = 0, drags = 0;
  void OnMouseDown() override { ++down; }
  void OnMouseUp() override { ++up; }
  void OnMouseUpAsButton() override { ++taps; }
  void OnMouseDrag() override { ++drags; }
};

// Says "over UI" inside a rectangle and records what it saw.
struct FakeSink : UiEventSink {
  Rect area{0, 0, 0, 0};
  int downs = 0, ups = 0, moves = 0;
  bool IsPointerOverUI(Vector2 p) override { return area.Contains(p); }
  bool OnPointerDown(Vector2 p) override {
    ++downs;
    return area.Contains(p);
  }
  bool OnPointerUp(Vector2 p) override {
    ++ups;
    return area.Contains(p);
  }
  void OnPointerMove(Vector2, bool) override { ++moves; }
};

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto camGo = GameObject::Create("Main Camera");
    camGo->SetTag("MainCamera");
    camGo->transform().SetPosition({0, 0, -10});
    cam = camGo->AddComponent<Camera>();
    cam->fieldOfView = 40;
    a = MakeTarget("A", {0, 0, 0});
    b = MakeTarget("B", {3, 0, 0});
  }
  Ref<TapProbe> MakeTarget(const char* name, Vector3 pos) {
    auto go = GameObject::Create(name);
    go->transform().SetPosition(pos);
    go->AddComponent<BoxCollider>();
    return go->AddComponent<TapProbe>();
  }
  Vector2 At(const Ref<TapProbe>& t) {
    Vector3 s = cam->WorldToScreenPoint(t->transform().position());
    return {s.x, s.y};
  }
  void Frame() { e.Tick(1 / 60.f); }

  Engine e;
  Input& input = e.Get<Input>();
  Ref<Camera> cam;
  Ref<TapProbe> a, b;
};
}  // namespace

TEST_F(InputTest, PressAndReleaseOnTheSameColliderIsATap) {
  input.Tap(At(a));
  EXPECT_EQ(a->taps, 0);  // queued until the next tick
  Frame();
  EXPECT_EQ(a->down, 1);
  EXPECT_EQ(a->up, 1);
  EXPECT_EQ(a->taps, 1);
  EXPECT_EQ(b->down + b->up + b->taps, 0);

  // Across frames too; the pressed object is dragged on the frames in between.
  input.PointerDown(At(b));
  Frame();
  Frame();
  Frame();
  input.PointerUp(At(b));
  Frame();
  EXPECT_EQ(b->taps, 1);
  EXPECT_EQ(b->drags, 2);
}

TEST_F(InputTest, ReleaseOverAnotherColliderIsNoTap) {
  input.PointerDown(At(a));
  Frame();
  input.PointerMove(At(b));
  input.PointerUp(At(b));
  Frame();
  EXPECT_EQ(a->down, 1);
  EXPECT_EQ(a->up, 1);  // the press ends where it began
  EXPECT_EQ(a->taps, 0);
  EXPECT_EQ(b->down + b->up + b->taps, 0);

  // Press on empty space, release on A: nothing either.
  input.PointerDown({5, 5});
  input.PointerUp(At(a));
  Frame();
  EXPECT_EQ(a->taps, 0);
  EXPECT_EQ(a->down, 1);
}

TEST_F(InputTest, UiTakesThePressBeforeTheWorld) {
  auto sink = std::make_shared<FakeSink>();
  Vector2 pa = At(a);
  sink->area = {pa.x - 10, pa.y - 10, 20, 20};
  input.SetUiSink(sink);

  input.Tap(pa);
  Frame();
  EXPECT_EQ(sink->downs, 1);
  EXPECT_EQ(sink->ups, 1);
  EXPECT_TRUE(input.IsPointerOverUI());
  EXPECT_EQ(a->down + a->taps, 0);

  // Pressed in the world, released over the UI: the world press still completes.
  Vector2 pb = At(b);
  input.PointerDown(pb);
  Frame();
  EXPECT_FALSE(input.IsPointerOverUI());
  input.PointerUp(pb);
  Frame();
  EXPECT_EQ(b->taps, 1);
  EXPECT_EQ(sink->ups, 2);  // the UI hears every release

  // The sink is held weakly: once it is gone, the world gets taps and nothing is over UI.
  sink.reset();
  input.Tap(pa);
  Frame();
  EXPECT_EQ(a->taps, 1);
  EXPECT_FALSE(input.IsPointerOverUI());
}

TEST_F(InputTest, ButtonStateIsValidForTheFrameOfTheEvent) {
  EXPECT_FALSE(input.GetMouseButton(0));
  input.PointerDown({100, 200});
  EXPECT_FALSE(input.GetMouseButtonDown(0));
  Frame();
  EXPECT_TRUE(input.GetMouseButtonDown(0));
  EXPECT_TRUE(input.GetMouseButton(0));
  EXPECT_FALSE(input.GetMouseButtonDown(1));
  EXPECT_EQ(input.mousePosition(), Vector3(100, 200, 0));
  EXPECT_EQ(input.touchCount(), 1);
  Frame();
  EXPECT_FALSE(input.GetMouseButtonDown(0));
  EXPECT_TRUE(input.GetMouseButton(0));
  input.PointerUp({110, 210});
  Frame();
  EXPECT_TRUE(input.GetMouseButtonUp(0));
  EXPECT_FALSE(input.GetMouseButton(0));
  Frame();
  EXPECT_FALSE(input.GetMouseButtonUp(0));
  // A release without a press is ignored.
  input.PointerUp({1, 1});
  Frame();
  EXPECT_FALSE(input.GetMouseButtonUp(0));
}

TEST_F(InputTest, NotANumberPositionsAreLoggedAndDropped) {
  ScopedLogCapture log;
  float nan = std::nanf("");
  input.PointerDown({nan, 10});
  input.PointerMove({10, INFINITY});
  input.PointerUp({nan, nan});
  Frame();
  EXPECT_FALSE(input.GetMouseButtonDown(0));
  EXPECT_EQ(input.mousePosition(), Vector3(0, 0, 0));
  EXPECT_EQ(log.lines().size(), 3u);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "not a screen position"));
}

TEST_F(InputTest, PointerRaysSkipTheUiLayerAndDisabledHandlers) {
  // A UI-layer collider in front of A does not catch the world ray.
  auto shield = GameObject::Create("Shield");
  shield->SetLayer(Layers::UI);
  shield->transform().SetPosition({0, 0, -3});
  shield->AddComponent<BoxCollider>();
  auto shieldProbe = shield->AddComponent<TapProbe>();
  input.Tap(At(a));
  Frame();
  EXPECT_EQ(a->taps, 1);
  EXPECT_EQ(shieldProbe->taps, 0);

  // A disabled handler hears nothing.
  a->SetEnabled(false);
  input.Tap(At(a));
  Frame();
  EXPECT_EQ(a->taps, 1);

  // No main camera: no world taps, no crash.
  cam->gameObject()->SetTag("Untagged");
  input.Tap(At(b));
  Frame();
  EXPECT_EQ(b->taps, 0);
}
