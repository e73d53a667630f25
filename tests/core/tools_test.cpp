/*
 * Checks the helpers that other game code leans on: interpolation, random picks, delayed calls,
 * curves, colours, picking by ray, UI setters and time text. Random results are made certain by
 * scripting the engine's draws, and time by running a fixed number of frames of 1/60 s or by
 * installing a fixed clock. Many tests are tables of inputs and results, where the odd rows mark
 * the edges of a rule. Failing input is expected to give a fallback value, often with a logged
 * error, so those tests check both.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/TimeMgr.h"
#include "core/ToolMgr.h"
#include "core/Util.h"
#include "engine/bridge.h"
#include "support/RecordingBridge.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/ui.h"
#include "engine/ui_events.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "support/fault_watch.h"

namespace {

class ToolsTest : public ::testing::Test {
 protected:
  // ToolMgr is reached through one shared instance, so it is reset on both sides of a test to keep
  // state such as pending callbacks from carrying over.
  void SetUp() override { engine::ResetRegistry::ResetAll(); }
  void TearDown() override { engine::ResetRegistry::ResetAll(); }
  engine::Engine e;
  static ToolMgr& tools() { return ToolMgr::Instance(); }
};

TEST(ToolMgrMath, LerpTruncatesTowardTheStart) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The step is cut toward zero before it is added to the start. From 10 to 20 at 0.55 the step
  // 5.5 becomes 5 and gives 15; from 20 to 10 the step -5.5 becomes -5 and gives 15 again, where
  // cutting the sum 14.5 would give 14. A factor outside 0 to 1 is held to the nearer end, and NaN
  // gives the start.
  struct Case {
    int a, b;
    float t;
    int want;
  } cases[] = {{10, 20, 0.55f, 15}, {20, 10, 0.55f, 15}, {0, 3, 0.5f, 1}, {5, 9, 0, 5},
               {5, 9, -1, 5},      {5, 9, nan, 5},      {5, 9, 1, 9},    {5, 9, 7, 9}};
  for (auto c : cases) {
    EXPECT_EQ(ToolMgr::Lerp(c.a, c.b, c.t), c.want) << c.a << " " << c.b << " " << c.t;
    // The 64-bit overload must follow the same rounding as the int one.
    EXPECT_EQ(ToolMgr::Lerp(int64_t(c.a), int64_t(c.b), c.t), c.want);
  }
}

TEST_F(ToolsTest, TimeDescriptions) {
  // Seconds are cut, not rounded: 9.99 shows 9. Minutes run on past an hour, so 3600 s is 60:00.
  // The flag matters just for zero, which shows as dashes without it.
  struct Case {
    float s;
    bool zero;
    const char* want;
  } cases[] = {{0, false, "--:--"}, {0, true, "00:00"},  {9.99f, true, "00:09"},   {75.9f, true, "01:15"},
               {599, true, "09:59"}, {600, true, "10:00"}, {3600, true, "60:00"}, {5, false, "00:05"}};
  for (auto c : cases) EXPECT_EQ(tools().GetTimeDesc(c.s, c.zero), c.want) << c.s;
}

TEST_F(ToolsTest, WeightedPickFollowsTheDraw) {
  testsupport::ExpectError("getrandom list is null");
  testsupport::ExpectError("list and weight count is unique");
  std::vector<std::string> items{"a", "b", "c"};
  std::vector<int> weights{1, 0, 3};
  // The weights add up to 4, so the draws are 0 to 3. Draw 0 falls to a, draws 1 to 3 to c, and b
  // with weight 0 owns none.
  e.ScriptRandom({0, 1, 2, 3});
  std::vector<std::string> got;
  for (int i = 0; i < 4; ++i) got.push_back(tools().RandomWithWeight(items, weights));
  EXPECT_EQ(got, (std::vector<std::string>{"a", "c", "c", "c"}));

  engine::ScopedLogCapture cap;
  EXPECT_EQ(tools().RandomWithWeight(std::vector<std::string>{}, weights), "");
  // A single item is returned without a look at the weights: three weights for one item log no
  // mismatch, which the count of 1 below confirms.
  EXPECT_EQ(tools().RandomWithWeight(std::vector<std::string>{"x"}, weights), "x");
  // With unequal lengths the first item is the fallback.
  EXPECT_EQ(tools().RandomWithWeight(items, std::vector<int>{1, 2}), "a");
  EXPECT_EQ(cap.Count("getrandom list is null"), 1);
  EXPECT_EQ(cap.Count("list and weight count is unique"), 1);
}

TEST_F(ToolsTest, RangeEndsAndListPicks) {
  testsupport::ExpectError("getrandom list is null");
  // The same draw of 3 is fed to both calls. RangeWithMax may return it, while Range stops at 2.
  e.ScriptRandom({3, 3});
  EXPECT_EQ(tools().RangeWithMax(1, 3), 3);
  EXPECT_EQ(tools().Range(1, 3), 2);  // the top is excluded
  e.ScriptRandom({7});
  EXPECT_EQ(tools().RandomRange({4, 7}), 7);
  EXPECT_EQ(tools().RandomRange({4}), 4);
  std::vector<int> bag{1, 2, 3};
  // The draw is a position, not a value: 1 picks the second element. The others keep their order.
  e.ScriptRandom({1});
  EXPECT_EQ(tools().RandomAndRemove(bag), 2);
  EXPECT_EQ(bag, (std::vector<int>{1, 3}));

  engine::ScopedLogCapture cap;
  std::vector<int> none;
  // An empty list gives the type's default value, here 0, and one error per call.
  EXPECT_EQ(tools().RandomRange(none), 0);
  EXPECT_EQ(tools().RandomAndRemove(none), 0);
  EXPECT_EQ(cap.Count("getrandom list is null"), 2);
}

TEST_F(ToolsTest, DelayedCallbackWaitsForGameTime) {
  int fired = 0;
  e.time().timeScale = 0;
  tools().DelayCallBack([&] { ++fired; }, 0.5f);
  // 120 frames would be 2 s, four times the delay, if game time were running.
  e.RunFrames(120);
  EXPECT_EQ(fired, 0);  // frozen while the time scale is 0
  e.time().timeScale = 1;
  // 29 frames are about 0.483 s, just short of the delay. The callback must not come a frame
  // early.
  e.RunFrames(29);
  EXPECT_EQ(fired, 0);
  e.RunFrames(1);  // 30 frames of 1/60 s
  EXPECT_EQ(fired, 1);

  // Without a delay the callback still does not run inside this call, so a caller can finish its
  // own work first.
  tools().DelayCallBack([&] { ++fired; });  // next frame
  EXPECT_EQ(fired, 1);
  e.RunFrames(1);
  EXPECT_EQ(fired, 2);
}

TEST_F(ToolsTest, CurvesAndCircles) {
  engine::Vector3 p0{0, 0, 0}, p1{1, 2, 0}, p2{2, 0, 0};
  // The step is one over the count: pts[2] lies at 2/4, where the height is 2 * 0.5 * 0.5 * 2 = 1.
  // The last point would fall at 3/4 and is set to the end instead, so the final stretch is longer
  // than the others.
  auto pts = tools().Bezier(p0, p1, p2, 4);
  ASSERT_EQ(pts.size(), 4u);
  EXPECT_EQ(pts[0], p0);
  EXPECT_FLOAT_EQ(pts[2].y, 1.0f);  // t = 0.5
  EXPECT_EQ(pts[3], p2);            // the last point is the end exactly
  // With a single point the end wins over the start.
  EXPECT_EQ(tools().Bezier(p0, p1, p2, 1), std::vector<engine::Vector3>{p2});

  // Centre (1, 1), radius 2 and four points, so neighbours are a quarter turn apart. Sine and
  // cosine leave small errors, hence the tolerance below.
  auto circle = tools().GetCirclePoint({1, 1, 0}, 2, 4);
  ASSERT_EQ(circle.size(), 4u);
  const engine::Vector3 want[] = {{1, 3, 0}, {3, 1, 0}, {1, -1, 0}, {-1, 1, 0}};  // clockwise from the top
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(circle[i].x, want[i].x, 1e-5) << i;
    EXPECT_NEAR(circle[i].y, want[i].y, 1e-5) << i;
  }
}

TEST_F(ToolsTest, ColourText) {
  testsupport::ExpectError("To Color Failed!");
  // 0.5 * 255 = 127.5 is rounded up to 128, which is 80 in hex. Alpha is left out of the text.
  EXPECT_EQ(tools().ColorToHex({1, 0.5f, 0, 0.2f}), "FF8000");
  // With eight digits the last pair is alpha: hex 40 is 64.
  auto c = tools().HexToColor("#FF800040");
  EXPECT_FLOAT_EQ(c.r, 1);
  EXPECT_NEAR(c.g, 128 / 255.0f, 1e-6);
  EXPECT_NEAR(c.a, 64 / 255.0f, 1e-6);
  // Colour names and the three-digit short form are understood too.
  EXPECT_EQ(tools().HexToColor("red"), engine::Color(1, 0, 0));
  EXPECT_EQ(tools().HexToColor("#f00"), engine::Color(1, 0, 0));
  engine::ScopedLogCapture cap;
  for (const char* bad : {"zz", "#12345", "#GG0000", ""}) {
    // White is the fallback, so a caller cannot tell a bad text from real white by the result;
    // only the log shows it.
    EXPECT_EQ(tools().HexToColor(bad), engine::Color::white()) << bad;
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, std::string("Hex ") + bad + " To Color Failed!")) << bad;
  }
}

TEST_F(ToolsTest, RayToPointTestsOnlyTheNamedLayer) {
  auto camGo = engine::GameObject::Create("Main Camera");
  // The box's front face is at z = -0.5, about 9.5 units from the camera. A reach of 100 gets
  // there and a reach of 5 does not.
  camGo->transform().SetPosition({0, 0, -10});
  auto cam = camGo->AddComponent<engine::Camera>();
  auto box = engine::GameObject::Create("Tile");
  box->AddComponent<engine::BoxCollider>();
  const engine::Vector2 centre{540, 960};
  struct Case {
    int layer;
    const char* layerName;
    float distance;
    bool hit;
  } cases[] = {
      {0, "Default", 100, true},
      {0, "UI", 100, false},
      {31, "NoSuchLayer", 100, true},  // no layer: number -1, which selects layer 31
      {31, "Default", 100, false},
      {0, "Default", 5, false},  // beyond the ray's reach
  };
  for (auto c : cases) {
    // The camera and box stay the same throughout, so only the layer and the reach decide the
    // result.
    box->SetLayer(c.layer);
    auto p = tools().RayToPoint(centre, c.distance, c.layerName, cam.get());
    EXPECT_EQ(p.has_value(), c.hit) << c.layer << " " << c.layerName;
    if (p) {
      EXPECT_NEAR(p->z, -0.5f, 1e-3);
    }
  }
  // Without a camera the answer is no hit; the method does not look for another one.
  EXPECT_FALSE(tools().RayToPoint(centre, 100, "Default", nullptr));
}

TEST_F(ToolsTest, RateDialogGoesThroughTheBridge) {
  auto bridge = std::make_shared<engine::RecordingBridge>();
  e.Get<engine::BridgeService>().Set(bridge);
  engine::ScopedLogCapture cap;
  tools().ShowRate();
  EXPECT_EQ(bridge->Count("com.aar.rate.RateUtils", "ShowRate"), 1);
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Info, "Show Rate"));
}

TEST_F(ToolsTest, PointerOverUICountsOnlyTheUILayer) {
  EXPECT_FALSE(ToolMgr::IsPointerOverUI());  // no event system
  // Asking for the event system creates it. The call above had to cope with there being none.
  e.Get<engine::EventSystem>();
  auto canvasGo = engine::GameObject::Create("NormalPanel", std::make_shared<engine::RectTransform>(), nullptr);
  canvasGo->AddComponent<engine::Canvas>();
  canvasGo->AddComponent<engine::GraphicRaycaster>();
  auto button = engine::GameObject::Create("Button", std::make_shared<engine::RectTransform>(), &canvasGo->transform());
  button->AddComponent<engine::Image>();  // 100 x 100 in the middle of the screen
  auto& input = engine::Input::Current();
  struct Case {
    int layer;
    engine::Vector2 pointer;
    bool over;
  } cases[] = {{5, {540, 960}, true}, {0, {540, 960}, false}, {5, {10, 10}, false}};
  // Layer 5 is the UI layer. The second row keeps the pointer on the button but moves it to
  // another layer, and the third keeps the layer but moves the pointer off the button.
  for (auto c : cases) {
    canvasGo->SetLayer(c.layer);
    button->SetLayer(c.layer);
    input.PointerMove(c.pointer);
    // A frame passes between the move and the question, so the answer is for the new pointer
    // position.
    e.RunFrames(1);
    EXPECT_EQ(ToolMgr::IsPointerOverUI(), c.over) << c.layer;
  }
}

TEST_F(ToolsTest, UtilSettersLeaveWhatTheyDoNotOwn) {
  testsupport::ExpectError("Load_UISprite: sprite = Atlas/Main/btn, failed!");
  testsupport::ExpectError("Sprite is null Main/btn");
  auto go = engine::GameObject::Create("Label", std::make_shared<engine::RectTransform>(), nullptr);
  auto child = engine::GameObject::Create("Value", std::make_shared<engine::RectTransform>(), &go->transform());
  auto text = child->AddComponent<engine::Text>();
  EXPECT_TRUE(Util::GetChildControl<engine::Text>(go, "Value") == text);
  // A missing child and a child without the wanted component both give an empty reference.
  EXPECT_FALSE(Util::GetChildControl<engine::Text>(go, "Nope"));
  EXPECT_FALSE(Util::GetChildControl<engine::Image>(go, "Value"));
  // An existing component is returned, not doubled. The next line starts from a component instead
  // of an object and adds to the object that owns it.
  EXPECT_TRUE(Util::AddMissingComponent<engine::Text>(child.get()) == text);
  EXPECT_TRUE(Util::AddMissingComponent<engine::CanvasGroup>(text.get()));

  Util::SetText(text.get(), "Level {0}");
  EXPECT_EQ(text->text(), "Level {0}");
  // {0} and {1} take 3 and 40. In the last group the doubled braces shrink to single ones, and
  // {2}, having no argument, stays as written, which together makes {{2}}.
  Util::SetTextFormatArgs(text.get(), "Level {0} of {1}, {{{2}}}", 3, 40);
  EXPECT_EQ(text->text(), "Level 3 of 40, {{2}}");
  Util::SetText(text.get(), DateParts{2024, 1, 5});
  EXPECT_EQ(text->text(), "2024-1-5");
  Util::SetText(nullptr, "nothing happens");

  text->color = {0.1f, 0.2f, 0.3f, 0.4f};
  // Only alpha changes. SetRGB below does the reverse: the alpha of 0 in its argument is ignored
  // and the 1 set here remains.
  Util::SetAlpha(text.get(), 1);
  EXPECT_EQ(text->color, engine::Color(0.1f, 0.2f, 0.3f, 1));
  Util::SetRGB(text.get(), {1, 1, 0, 0});
  EXPECT_EQ(text->color, engine::Color(1, 1, 0, 1));

  auto img = child->AddComponent<engine::Image>();
  engine::ScopedLogCapture cap;
  Util::SetSprite(img.get(), "btn", "Main");
  EXPECT_FALSE(img->sprite);
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, "Sprite is null Main/btn"));

  Util::SetScale(&go->transform(), 2);
  EXPECT_EQ(go->transform().localScale(), engine::Vector3(2, 2, 2));
  Util::SetPosZ(&go->transform(), 7);
  Util::SetRotY(go.get(), 90);
  EXPECT_EQ(go->transform().localPosition().z, 7);
  EXPECT_NEAR(go->transform().localEulerAngles().y, 90, 1e-3);
}

// Counts disable steps.
struct DisableCounter : engine::ComponentT<DisableCounter> {
  int disables = 0;
  void OnDisable() override { ++disables; }
};

// The object starts active, so the first call disables it and the second finds nothing to change.
// Repeated calls therefore do not set off the components' disable steps again.
TEST_F(ToolsTest, ExpandActiveChangesOnlyWhatDiffers) {
  auto go = engine::GameObject::Create("Panel");
  auto counter = go->AddComponent<DisableCounter>();
  Util::SetExpandActive(go, false);
  Util::SetExpandActive(go, false);
  EXPECT_EQ(counter->disables, 1);
  Util::SetExpandActive(go, true);
  EXPECT_TRUE(go->activeSelf());
  // An empty reference is accepted and ignored.
  Util::SetExpandActive(engine::Ref<engine::GameObject>(), true);
}

TEST(TimeMgrTest, TimeStampsRoundHalfToEven) {
  // The flag selects seconds (true) or milliseconds (false). Halves go to the even neighbour, so
  // 2.5 falls to 2 while 3.5 rises to 4.
  EXPECT_EQ(TimeMgr::ToTimeStamp(2.5, true), 2);
  EXPECT_EQ(TimeMgr::ToTimeStamp(3.5, true), 4);
  // 0.0625 and 0.1875 are exact in binary, so the products are true halves and test the rounding
  // rule rather than float error.
  EXPECT_EQ(TimeMgr::ToTimeStamp(0.0625, false), 62);   // 62.5 ms
  EXPECT_EQ(TimeMgr::ToTimeStamp(0.1875, false), 188);  // 187.5 ms
  // A present-day time in milliseconds does not fit 32 bits.
  EXPECT_EQ(TimeMgr::ToTimeStamp(1717200000.0, false), 1717200000000);
}

TEST(TimeMgrTest, UnitedStatesDateAndTime) {
  const int64_t day = engine::FixedWallClock::FromDate(2024, 12, 20);
  EXPECT_EQ(TimeMgr::FormatEnUs(day), "12/20/2024 12:00:00 AM");
  // Month, day and hour have no leading zero, minutes and seconds have two digits. Midnight and
  // noon both show as 12, told apart by AM and PM.
  EXPECT_EQ(TimeMgr::FormatEnUs(day + 15 * 3600 + 4 * 60 + 5), "12/20/2024 3:04:05 PM");
  EXPECT_EQ(TimeMgr::FormatEnUs(engine::FixedWallClock::FromDate(2024, 2, 29, 12)), "2/29/2024 12:00:00 PM");

  engine::Engine e;
  e.SetClock(std::make_shared<engine::FixedWallClock>(day, -5 * 3600));  // local time is 5 h behind
  // Midnight on the 20th less five hours is 7 PM on the 19th. The text follows local time, while
  // the time stamp below ignores the offset.
  EXPECT_EQ(TimeMgr::GetTimeDesc(), "12/19/2024 7:00:00 PM");
  EXPECT_EQ(TimeMgr::GetTimeStamp(true), day);
}

}  // namespace
