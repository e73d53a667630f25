#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/image_info.h"
#include "engine/input.h"
#include "engine/registry.h"
#include "engine/resources.h"
#include "engine/screen.h"
#include "engine/ui.h"
#include "engine/ui_events.h"
#include "support/fault_watch.h"

using namespace engine;

namespace {

constexpr float kTol = 1e-3f;

struct UiTest : ::testing::Test {
  Engine e;
  ScopedLogCapture logs;

  void SetScreen(int w, int h) { e.Get<Screen>().SetSize(w, h); }

  Ref<GameObject> Rect(const std::string& name, Transform* parent, Vector2 amin, Vector2 amax, Vector2 pivot,
                       Vector2 size, Vector2 pos = {}) {
    auto go = GameObject::Create(name, std::make_shared<RectTransform>(), parent);
    auto& rt = RT(go);
    rt.SetAnchors(amin, amax);
    rt.SetPivot(pivot);
    rt.SetSizeDelta(size);
    rt.SetAnchoredPosition(pos);
    go->SetLayer(5);
    return go;
  }
  static RectTransform& RT(const Ref<GameObject>& go) { return static_cast<RectTransform&>(go->transform()); }

  Ref<GameObject> MakeCanvas(const std::string& name, int sortingOrder = 0) {
    auto go = GameObject::Create(name, std::make_shared<RectTransform>(), nullptr);
    auto c = go->AddComponent<Canvas>();
    c->sortingOrder = sortingOrder;
    go->AddComponent<GraphicRaycaster>();
    go->SetLayer(5);
    return go;
  }

  // A centred 200x200 button at `pos` that counts its clicks.
  Ref<GameObject> MakeButton(const std::string& name, Transform* parent, Vector2 pos, int* clicks) {
    auto go = Rect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 200}, pos);
    go->AddComponent<Image>();
    auto b = go->AddComponent<Button>();
    b->onClick.AddListener([clicks] { ++*clicks; });
    return go;
  }

  void Tap(Vector2 p) {
    Input::Current().Tap(p);
    e.Tick(1 / 60.f);
  }
};

void ExpectNear(Vector2 a, Vector2 b) {
  EXPECT_NEAR(a.x, b.x, kTol);
  EXPECT_NEAR(a.y, b.y, kTol);
}

}  // namespace

TEST_F(UiTest, AnchorsAndPivotFollowTheScreenSize) {
  auto canvas = MakeCanvas("Canvas");
  Transform* root = &canvas->transform();
  // 200x100 box hung from the top-right corner, 50 units in; a stretched panel with 10-unit margins.
  auto corner = Rect("corner", root, {1, 1}, {1, 1}, {1, 1}, {200, 100}, {-50, -50});
  auto panel = Rect("panel", root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -20});
  // A child of the corner box moved by its local position: it must keep its offset from its anchor.
  auto dot = Rect("dot", &corner->transform(), {0, 0}, {0, 0}, {0.5f, 0.5f}, {10, 10});
  dot->transform().SetLocalPosition({-200 + 30, -100 + 20, 0});  // 30, 20 from the box's lower left
  ExpectNear(RT(dot).anchoredPosition(), {30, 20});

  struct Case {
    int w, h;
    float scale;
  } cases[] = {{1080, 1920, 1.0f}, {540, 960, 0.5f}, {1920, 1080, 0.5625f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    SetScreen(c.w, c.h);
    EXPECT_NEAR(canvas->GetComponent<Canvas>()->scaleFactor(), c.scale, 1e-5f);
    Vector2 s[4];
    RT(corner).GetScreenCorners(s);
    ExpectNear(s[2], {c.w - 50 * c.scale, c.h - 50 * c.scale});        // top right
    ExpectNear(s[0], {c.w - 250 * c.scale, c.h - 150 * c.scale});       // bottom left
    engine::Rect r = RT(panel).rect();
    EXPECT_NEAR(r.width, c.w / c.scale - 20, kTol);
    EXPECT_NEAR(r.height, c.h / c.scale - 20, kTol);
    RT(panel).GetScreenCorners(s);
    ExpectNear(s[0], {10 * c.scale, 10 * c.scale});
    RT(dot).GetScreenCorners(s);
    ExpectNear(s[0], {c.w - (250 - 30 + 5) * c.scale, c.h - (150 - 20 + 5) * c.scale});
  }
}

// A root canvas is laid out again when what it follows changes, whatever else stays: its
// camera moving or zooming, a scaler added to it, a scaler's settings.
TEST_F(UiTest, CameraCanvasFollowsItsCameraAndScaler) {
  SetScreen(540, 960);
  auto camGo = GameObject::Create("UICamera");
  auto cam = camGo->AddComponent<Camera>();
  cam->orthographic = true;
  cam->orthographicSize = 5;
  auto canvas = MakeCanvas("Canvas");
  auto c = canvas->GetComponent<Canvas>();
  c->renderMode = RenderMode::ScreenSpaceCamera;
  c->SetWorldCamera(cam);
  auto frame = [&] { e.Tick(1 / 60.f); };
  auto height = [&] { return RT(canvas).rect().height * canvas->transform().lossyScale().y; };
  frame();
  EXPECT_NEAR(c->scaleFactor(), 0.5f, 1e-5f);
  EXPECT_NEAR(height(), 10, kTol);  // spans the camera's view

  camGo->transform().SetPosition({3, 4, -10});
  cam->orthographicSize = 8;
  frame();
  ExpectNear(Vector2{canvas->transform().position().x, canvas->transform().position().y}, {3, 4});
  EXPECT_NEAR(height(), 16, kTol);

  auto scaler = canvas->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
  scaler->scaleFactor = 2;
  frame();
  EXPECT_NEAR(c->scaleFactor(), 2, 1e-5f);
  EXPECT_NEAR(RT(canvas).rect().height, 480, kTol);
  scaler->scaleFactor = 4;
  frame();
  EXPECT_NEAR(RT(canvas).rect().height, 240, kTol);
  EXPECT_NEAR(height(), 16, kTol);
}

TEST_F(UiTest, PrefabWindowLandsLaidOutOnItsCanvas) {
  const char* json = R"({"prefab": {"name": "Win", "transform": "RectTransform",
      "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0],
      "components": [{"type": "CanvasGroup", "alpha": 0.5}],
      "children": [{"name": "btnRestart", "transform": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0],
                    "pivot": [1, 0], "sizeDelta": [120, 80], "anchoredPosition": [-20, 30],
                    "components": [{"type": "Image", "color": [1, 0, 0, 0.5]}, {"type": "Button"}]}]}})";
  auto tmpl = PrefabLoader::FromText(json, "Win.json", nullptr);
  ASSERT_TRUE(tmpl);
  SetScreen(540, 960);
  auto canvas = MakeCanvas("Canvas");
  auto win = GameObject::Instantiate(*tmpl, &canvas->transform());
  auto* btn = win->transform().Find("btnRestart");
  ASSERT_TRUE(btn);
  Vector2 s[4];
  static_cast<RectTransform*>(btn)->GetScreenCorners(s);
  ExpectNear(s[3], {540 - 10, 15});  // bottom right: 20 and 30 canvas units in, at scale 0.5
  auto img = btn->gameObject()->GetComponent<Image>();
  EXPECT_NEAR(img->inheritedAlpha(), 0.25f, 1e-5f);
  EXPECT_TRUE(logs.lines().empty());
}

TEST_F(UiTest, TopmostOfOverlappingButtonsTakesTheTap) {
  int a = 0, b = 0, c = 0;
  auto canvas = MakeCanvas("Canvas");
  auto btnA = MakeButton("A", &canvas->transform(), {0, 0}, &a);
  MakeButton("B", &canvas->transform(), {50, 0}, &b);  // later sibling: drawn over A
  Vector2 overlap{1080 / 2.0f + 25, 1920 / 2.0f};

  Tap(overlap);
  EXPECT_EQ(std::make_pair(a, b), std::make_pair(0, 1));
  EXPECT_TRUE(Input::Current().IsPointerOverUI());

  btnA->transform().SetAsLastSibling();
  Tap(overlap);
  EXPECT_EQ(std::make_pair(a, b), std::make_pair(1, 1));

  // A canvas with a higher sorting order lies on top although it comes first in the scene.
  auto top = MakeCanvas("Top", 10);
  top->transform().SetAsFirstSibling();
  MakeButton("C", &top->transform(), {0, 0}, &c);
  Tap(overlap);
  EXPECT_EQ(c, 1);
  EXPECT_EQ(a + b, 2);

  // Outside every button: no click, and the pointer is not over the UI.
  Tap({10, 10});
  EXPECT_EQ(a + b + c, 3);
  EXPECT_FALSE(Input::Current().IsPointerOverUI());
}

TEST_F(UiTest, GroupThatDoesNotBlockRaycastsLetsTapsThrough) {
  int below = 0, above = 0;
  auto canvas = MakeCanvas("Canvas");
  MakeButton("below", &canvas->transform(), {0, 0}, &below);
  auto holder = Rect("group", &canvas->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
  auto group = holder->AddComponent<CanvasGroup>();
  MakeButton("above", &holder->transform(), {0, 0}, &above);
  Vector2 centre{540, 960};

  Tap(centre);
  EXPECT_EQ(above, 1);
  group->blocksRaycasts = false;
  Tap(centre);
  EXPECT_EQ(std::make_pair(below, above), std::make_pair(1, 1));

  // A child group that ignores its parents is hit again; an invisible but blocking group still is.
  auto inner = holder->transform().Find("above")->gameObject()->AddComponent<CanvasGroup>();
  inner->ignoreParentGroups = true;
  Tap(centre);
  EXPECT_EQ(above, 2);
  inner->ignoreParentGroups = false;
  group->blocksRaycasts = true;
  group->SetAlpha(0);
  Tap(centre);
  EXPECT_EQ(above, 3);
}

TEST_F(UiTest, ClickNeedsPressAndReleaseOnTheSameButton) {
  int a = 0, b = 0;
  auto canvas = MakeCanvas("Canvas");
  auto btnA = MakeButton("A", &canvas->transform(), {-300, 0}, &a);
  MakeButton("B", &canvas->transform(), {300, 0}, &b);
  auto& in = Input::Current();
  Vector2 onA{240, 960}, onB{840, 960};

  in.PointerDown(onA);
  e.Tick(1 / 60.f);
  in.PointerUp(onB);
  e.Tick(1 / 60.f);
  EXPECT_EQ(a + b, 0);

  // Leaving and coming back before the release still clicks (no drag handler to take over).
  in.PointerDown(onA);
  in.PointerMove(onB);
  in.PointerMove(onA);
  in.PointerUp(onA);
  e.Tick(1 / 60.f);
  EXPECT_EQ(a, 1);

  // A button that is not interactable, or sits in a group that is not, takes the tap but does nothing.
  btnA->GetComponent<Button>()->interactable = false;
  Tap(onA);
  btnA->GetComponent<Button>()->interactable = true;
  btnA->AddComponent<CanvasGroup>()->interactable = false;
  Tap(onA);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
}

TEST_F(UiTest, EventTriggerEntriesAndListenerTokens) {
  testsupport::ExpectError("Exception in event listener: boom");
  auto canvas = MakeCanvas("Canvas");
  int clicks = 0;
  auto btn = MakeButton("btn", &canvas->transform(), {0, 0}, &clicks);
  // A trigger on a child takes every pointer event type, so the button above never sees the click.
  auto child = Rect("hit", &btn->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
  child->AddComponent<Image>();
  auto trig = child->AddComponent<EventTrigger>();
  std::vector<std::string> seen;
  for (auto t : {EventTriggerType::PointerDown, EventTriggerType::PointerUp, EventTriggerType::PointerClick})
    trig->AddListener(t, [&seen, t](PointerEventData&) { seen.push_back(EventTriggerTypeName(t)); });
  ListenerId extra = trig->AddListener(EventTriggerType::PointerClick, [&seen](PointerEventData&) { seen.push_back("extra"); });
  Tap({540, 960});
  EXPECT_EQ(seen, (std::vector<std::string>{"PointerDown", "PointerUp", "PointerClick", "extra"}));
  EXPECT_EQ(clicks, 0);

  EXPECT_TRUE(trig->RemoveListener(EventTriggerType::PointerClick, extra));
  EXPECT_FALSE(trig->RemoveListener(EventTriggerType::PointerDown, extra));
  seen.clear();
  Tap({540, 960});
  EXPECT_EQ(seen.size(), 3u);

  // Removing the trigger's object lets the button have its clicks again; a listener that throws is
  // logged and the others still run.
  child->SetActive(false);
  btn->GetComponent<Button>()->onClick.AddListener([] { throw std::runtime_error("boom"); });
  int after = 0;
  btn->GetComponent<Button>()->onClick.AddListener([&after] { ++after; });
  Tap({540, 960});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(after, 1);
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "boom"));
}

TEST_F(UiTest, DepthAndDrawOrder) {
  auto canvas = MakeCanvas("Canvas");
  auto a = Rect("a", &canvas->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
  auto b = Rect("b", &canvas->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
  auto ia = a->AddComponent<Image>(), ib = b->AddComponent<Image>();
  auto nested = Rect("nested", &a->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
  nested->AddComponent<Canvas>();
  auto in = nested->AddComponent<Image>();
  auto& list = canvas->GetComponent<Canvas>()->graphics();
  ASSERT_EQ(list.size(), 2u);  // the nested canvas draws its own
  EXPECT_EQ(ia->depth(), 0);
  EXPECT_EQ(ib->depth(), 1);
  EXPECT_EQ(in->depth(), 0);
  a->SetActive(false);
  EXPECT_EQ(ia->depth(), -1);
  ib->SetEnabled(false);
  EXPECT_EQ(ib->depth(), -1);
  ib->SetEnabled(true);
  ib->cullTransparentMesh = true;
  ib->color.a = 0;
  canvas->GetComponent<Canvas>()->graphics();
  EXPECT_EQ(ib->depth(), -1);
}

TEST_F(UiTest, MissingUiCameraIsLoggedOnceAndFallsBackToOverlay) {
  SetScreen(540, 960);
  auto canvas = MakeCanvas("Canvas");
  auto c = canvas->GetComponent<Canvas>();
  c->renderMode = RenderMode::ScreenSpaceCamera;
  c->worldCameraName = "UICamera";
  int clicks = 0;
  auto btn = MakeButton("btn", &canvas->transform(), {100, 0}, &clicks);
  e.RunFrames(3);
  EXPECT_EQ(logs.Count("UI camera \"UICamera\" not found"), 1);
  Tap({270 + 50, 480});
  EXPECT_EQ(clicks, 1);  // overlay math: 100 canvas units right of centre is 50 pixels

  // The camera turns up later: the canvas moves in front of it and taps go through it.
  auto camGo = GameObject::Create("UICamera");
  camGo->transform().SetPosition({3, 4, -10});
  auto cam = camGo->AddComponent<Camera>();
  cam->orthographic = true;
  cam->orthographicSize = 5;
  e.Tick(1 / 60.f);
  EXPECT_EQ(c->worldCamera(), cam);
  Vector3 centre = canvas->transform().position();
  EXPECT_NEAR(centre.z, -10 + c->planeDistance, kTol);
  Tap({270 + 50, 480});
  EXPECT_EQ(clicks, 2);

  // The tutorial pointer's path: a screen point into a rect's local space through the UI camera.
  Vector2 screen = RectTransformUtility::WorldToScreenPoint(cam.get(), btn->transform().position());
  ExpectNear(screen, {320, 480});
  Vector2 local;
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(RT(canvas), {320, 480}, cam.get(), local));
  ExpectNear(local, {100, 0});
  EXPECT_EQ(logs.Count("not found"), 1);
}

TEST_F(UiTest, RichTextRuns) {
  struct Case {
    const char* text;
    std::vector<std::string> pieces;
    const char* plain;
  } cases[] = {
      {"Level <color=#FF0000>5</color>!", {"Level ", "5", "!"}, "Level 5!"},
      {"<b>Bold <i>both</i></b>", {"Bold ", "both"}, "Bold both"},
      {"a <color=nope>b</color> c", {"a <color=nope>b</color> c"}, "a <color=nope>b</color> c"},
      {"1 < 2 and <size=40>big</size>", {"1 < 2 and ", "big"}, "1 < 2 and big"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto runs = Text::ParseRichText(c.text, Color::white());
    std::vector<std::string> got;
    std::string plain;
    for (auto& r : runs) {
      got.push_back(r.text);
      plain += r.text;
    }
    EXPECT_EQ(got, c.pieces);
    EXPECT_EQ(plain, c.plain);
  }
  auto runs = Text::ParseRichText("<color=red>x</color><size=40>y</size>", Color::white());
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].color, Color(1, 0, 0, 1));
  EXPECT_EQ(runs[1].size, 40);
}

TEST_F(UiTest, SpriteSizeFromPngHeaderAndNativeSize) {
  testsupport::ExpectError("Sprite \"Atlas/UI/bad\": not a readable PNG file");
  namespace fs = std::filesystem;
  fs::path root = fs::temp_directory_path() / ("hexodus_ui_test_" + std::to_string(::getpid()));
  fs::create_directories(root / "Atlas" / "UI");
  // Signature, IHDR for 64x32; the pixels are never read.
  const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                               0, 0, 0, 64, 0, 0, 0, 32, 8, 6, 0, 0, 0};
  std::ofstream(root / "Atlas/UI/btn.png", std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
  std::ofstream(root / "Atlas/UI/bad.png") << "not an image";
  e.Get<Resources>().SetRoot(root);

  auto s = LoadSprite("Atlas/UI/btn");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->width, 64);
  EXPECT_EQ(s->height, 32);
  EXPECT_FALSE(LoadSprite("Atlas/UI/bad"));
  EXPECT_FALSE(LoadSprite("Atlas/UI/none"));
  EXPECT_FALSE(ReadPngSize(std::string_view(reinterpret_cast<const char*>(png), 20)));  // cut short

  auto canvas = MakeCanvas("Canvas");
  auto go = Rect("img", &canvas->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
  auto img = go->AddComponent<Image>();
  img->sprite = s;
  img->SetNativeSize();
  ExpectNear(RT(go).sizeDelta(), {64, 32});
  EXPECT_NEAR(RT(go).rect().width, 64, kTol);
  fs::remove_all(root);
}
