// The window framework on the booted game: creation, opening and closing, groups, the show and
// hide animations to the frame, masks, the layer canvases, the hit rule and bad templates.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/TypeName.h"
#include "engine/registry.h"
#include "engine/resources.h"
#include "engine/scene_loader.h"
#include "engine/ui.h"
#include "engine/ui_events.h"
#include "ui/BaseWindow.h"
#include "ui/CVGraphicRaycaster.h"
#include "ui/MaskItemView.h"
#include "ui/UIRootTwoD.h"
#include "ui/WindowMgr.h"
#include "ui_support.h"
#include "support/fault_watch.h"

namespace fs = std::filesystem;
using engine::Vector3;

namespace {

// Window classes stamped from one template append every hook call to a single process-wide list,
// in the order the framework makes the calls. The fixture boots the game first, then writes one
// prefab per class into a temporary folder and points the resource and scene loaders there, so
// windows created from then on come from those templates. Tests drive WindowMgr and compare three
// things: the hook list, the manager's own lists, and the state of the window objects. Durations
// are checked by stepping frames at 60 Hz, so 0.3 s is 18 frames. The list outlives each test,
// which is why the fixture empties it after booting.
std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

// A window that records its hooks as "Name.Hook".
template <class Self>
class Probe : public BaseWindowWrapper<Self> {
 public:
  // Starts true so that a test expecting false also proves InitCtrl ran and overwrote it.
  bool parentedAtInitCtrl = true;
  void InitCtrl() override {
    Rec("InitCtrl");
    // Sampled inside the hook because the parent is set later; once a test can reach the window,
    // it already sits on its canvas.
    parentedAtInitCtrl = this->transform().parent() != nullptr;
  }
  void OnPreOpen() override { Rec("OnPreOpen"); }
  void OnOpen() override { Rec("OnOpen"); }
  void OnPreClose() override { Rec("OnPreClose"); }
  void OnClose() override {
    // The one hook that also calls the base, so the base's closing work still runs. The entry is
    // recorded first.
    Rec("OnClose");
    BaseWindow::OnClose();
  }
  void InitMsg() override { Rec("InitMsg"); }
  void ClearMsg() override { Rec("ClearMsg"); }

 private:
  // Takes the name from Self, so this one body yields "PlainWindow.OnOpen" for one class and
  // "PosWindow.OnOpen" for another.
  void Rec(const char* hook) { Calls().push_back(SimpleTypeName<Self>() + "." + hook); }
};

// Each use makes a distinct type, which is what lets Open<T>, Win<T> and the recorded names tell
// the windows apart.
#define PROBE(Name) \
  class Name : public Probe<Name> {}
PROBE(PlainWindow);
PROBE(OtherWindow);
PROBE(GroupAWindow);
PROBE(GroupBWindow);
PROBE(MaskAWindow);
PROBE(MaskBWindow);
PROBE(MaskCWindow);
PROBE(PosWindow);
PROBE(ScaleWindow);
PROBE(ButtonsWindow);
PROBE(CustomAnimWindow);
PROBE(OddAnimWindow);

// Runs during static initialisation, so the names are registered before any test loads a template.
// Each string must equal the component type that Window() writes into the prefab, which is the
// window's own name.
const bool registered = [] {
  using engine::ComponentRegistry;
  ComponentRegistry::Add<PlainWindow>("PlainWindow");
  ComponentRegistry::Add<OtherWindow>("OtherWindow");
  ComponentRegistry::Add<GroupAWindow>("GroupAWindow");
  ComponentRegistry::Add<GroupBWindow>("GroupBWindow");
  ComponentRegistry::Add<MaskAWindow>("MaskAWindow");
  ComponentRegistry::Add<MaskBWindow>("MaskBWindow");
  ComponentRegistry::Add<MaskCWindow>("MaskCWindow");
  ComponentRegistry::Add<PosWindow>("PosWindow");
  ComponentRegistry::Add<ScaleWindow>("ScaleWindow");
  ComponentRegistry::Add<ButtonsWindow>("ButtonsWindow");
  ComponentRegistry::Add<CustomAnimWindow>("CustomAnimWindow");
  ComponentRegistry::Add<OddAnimWindow>("OddAnimWindow");
  return true;
}();

// The booted game reading its windows from a resource folder of the test's own, with the
// shipped close button and mask.
class WindowsTest : public uitest::BootedGame {
 protected:
  // Booting comes before the folder swap: start-up uses the shipped resources, and only windows
  // created afterwards read the test's templates.
  void SetUp() override {
    BootedGame::SetUp();
    Calls().clear();
    // The process id keeps test executables running side by side out of each other's folder. Tests
    // within one process share the path, so each run starts by deleting whatever is there;
    // deleting a missing folder is no error.
    dir_ = fs::temp_directory_path() / ("hexodus_ui_windows_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    const fs::path shipped = fs::path(HEXODUS_SOURCE_DIR) / "assets/Resources/ui/Prefab";
    fs::create_directories(dir_ / "Resources/ui/Prefab");
    // copy_file throws when the source is missing, so an absent shipped prefab fails the test here
    // and not later as a puzzling window error.
    for (const char* f : {"WindowClose.json", "WindowMask.json"}) fs::copy_file(shipped / f, dir_ / "Resources/ui/Prefab" / f);
    // Windows and buttons play the game's sounds.
    fs::copy(fs::path(HEXODUS_SOURCE_DIR) / "assets/Resources/Sound", dir_ / "Resources/Sound", fs::copy_options::recursive);

    Window("PlainWindow", R"("windowType": "Normal")");
    Window("OtherWindow", R"("windowType": "Normal")");
    // Only this member of group 2 has a hide animation, so when the other one pushes it out the
    // fade can be watched.
    Window("GroupAWindow", R"("group": 2, "closeAnimType": "Alpha")");
    Window("GroupBWindow", R"("group": 2)");
    // The scale animation keeps this window hiding for several frames with its mask still lent.
    // The next two masked windows have no animation and give their masks back within the Close
    // call.
    Window("MaskAWindow", R"("windowType": "Modal", "mask": true, "openAnimType": "Scale", "closeAnimType": "Scale")");
    Window("MaskBWindow", R"("windowType": "Modal", "mask": true)");
    Window("MaskCWindow", R"("windowType": "Modal", "mask": true)");
    // The position test repeats these two places as its `off` and `on` vectors, so change both
    // together.
    Window("PosWindow", R"("openAnimType": "Position", "closeAnimType": "Position",
                            "defaultPos": [0, -2000, 0], "openPos": [0, 120, 0])");
    Window("ScaleWindow", R"("openAnimType": "Scale", "closeAnimType": "Scale", "animTime": 0.3)");
    Window("CustomAnimWindow", R"("openAnimType": "Custom", "closeAnimType": "Custom")");
    // One setting is an unknown name and the other a bare number, so both ways of writing a type
    // are exercised.
    Window("OddAnimWindow", R"("openAnimType": "Spin", "closeAnimType": 9)");
    // Two overlapping buttons; the later sibling is drawn on top.
    Window("ButtonsWindow", R"("windowType": "Normal")", R"(
        {"name": "btnBelow", "layer": 5, "transform": "RectTransform", "anchoredPosition": [0, 0], "sizeDelta": [400, 200],
         "components": [{"type": "Image"}, {"type": "Button"}]},
        {"name": "btnAbove", "layer": 5, "transform": "RectTransform", "anchoredPosition": [200, 0], "sizeDelta": [400, 200],
         "components": [{"type": "Image"}, {"type": "Button"}]})");
    // Has the window settings but no component named NoScriptWindow, so the prefab loads and the
    // lookup of its script fails.
    Write("Resources/ui/Win_NoScriptWindow.json",
          R"({"prefab": {"name": "Win_NoScriptWindow", "components": [{"type": "WindowInfo"}]}})");
    // Carries a root of its own, to collide with the one that survives from the booted scene.
    Write("Scenes/SecondRoot.json", R"({"scene": "SecondRoot", "objects": [
        {"name": "UIRootTwoD", "layer": 5, "components": [{"type": "UIRootTwoD"}]}, {"name": "Board"}]})");
    game().engine().Get<engine::Resources>().SetRoot(dir_ / "Resources");
    game().engine().Get<engine::SceneLoader>().SetScenesDir(dir_ / "Scenes");
  }
  // The game is destroyed before its folder, so nothing is still using the files when they go.
  void TearDown() override {
    BootedGame::TearDown();
    fs::remove_all(dir_);
  }

  void Write(const std::string& rel, const std::string& text) {
    fs::create_directories((dir_ / rel).parent_path());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the game can read it.
    std::ofstream(dir_ / rel) << text;
  }
  // A full-screen window template with its settings (no group-alpha controller: the creation
  // step adds it).
  void Window(const std::string& name, const std::string& info, const std::string& children = "") {
    // `info` is pasted after a comma inside the WindowInfo object, so it must hold at least one
    // JSON member and no trailing comma. `children` may be empty, which leaves an empty array.
    Write("Resources/ui/Win_" + name + ".json",
          R"({"prefab": {"name": "Win_)" + name + R"(", "layer": 5, "transform": "RectTransform",
              "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0],
              "components": [{"type": "WindowInfo", )" + info + R"(}, {"type": ")" + name + R"("}],
              "children": [)" + children + "]}}");
  }

  static WindowMgr& mgr() { return WindowMgr::Instance(); }
  template <class T>
  static T& Win() {
    // Instance() creates the window on first use without opening it, so calling Win() is not
    // neutral in a test about creation.
    auto w = T::Instance();
    EXPECT_TRUE(w) << SimpleTypeName<T>();
    return *w;
  }
  template <class T>
  static void Open() { mgr().OpenWindow<T>(); }
  template <class T>
  static void Close() { mgr().CloseWindow<T>(); }
  // Stays true through a hide animation, while `hasOpen` and the open list change as soon as Close
  // is called.
  static bool Visible(BaseWindow& w) { return w.gameObject()->activeSelf(); }
  static int Count(const std::string& call) { return int(std::count(Calls().begin(), Calls().end(), call)); }
  // The open windows other than the game's own.
  static std::vector<std::string> Opened() {
    // Keeps the manager's order, which is the order of opening, so tests can compare whole lists.
    std::vector<std::string> v;
    for (auto& n : mgr().openList)
      if (n != "MainWindow" && n != "LoadingWindow") v.push_back(n);
    return v;
  }
  static int IndexOf(BaseWindow& w) { return w.transform().GetSiblingIndex(); }

  fs::path dir_;
};

TEST_F(WindowsTest, CreationRunsOnceAndPutsTheWindowOnItsLayer) {
  // Closing a window that never existed creates it, closed, and does nothing else.
  Close<PlainWindow>();
  // Read from allList and not through Win(), which would create the window itself and so hide a
  // Close that had not.
  auto& plain = *mgr().allList.at("PlainWindow");
  EXPECT_EQ(plain.gameObject()->name(), "Win_PlainWindow");
  EXPECT_FALSE(Visible(plain));
  EXPECT_FALSE(plain.hasOpen);
  EXPECT_EQ(Calls(), std::vector<std::string>{"PlainWindow.InitCtrl"});
  EXPECT_FALSE(static_cast<Probe<PlainWindow>&>(plain).parentedAtInitCtrl);  // before the layer canvas
  // The template has no such component, so a set pointer shows that creation added it.
  EXPECT_TRUE(plain.canvasGroup);
  EXPECT_EQ(plain.transform().parent(), &Layer(WindowType::Normal).transform());
  EXPECT_EQ(&Win<PlainWindow>(), &plain);
  EXPECT_TRUE(Opened().empty());

  // Win() alone creates this window, and it must already be on its layer though it has not been
  // opened.
  EXPECT_EQ(Win<MaskBWindow>().transform().parent(), &Layer(WindowType::Modal).transform());
  Open<PlainWindow>();
  Open<MaskBWindow>();
  // Close, Win and Open have each asked for the window by now; one InitCtrl means they all got the
  // same object.
  EXPECT_EQ(Count("PlainWindow.InitCtrl"), 1);
  EXPECT_EQ(Opened(), (std::vector<std::string>{"PlainWindow", "MaskBWindow"}));
}

TEST_F(WindowsTest, ReopeningAnOpenWindowDoesNothing) {
  Open<PlainWindow>();
  Open<OtherWindow>();
  Open<PlainWindow>();
  EXPECT_EQ(Count("PlainWindow.InitMsg"), 1);
  EXPECT_EQ(Count("PlainWindow.OnPreOpen"), 1);
  // Going to the top means becoming the last sibling, so a lower index than OtherWindow shows the
  // second Open moved nothing.
  EXPECT_LT(IndexOf(Win<PlainWindow>()), IndexOf(Win<OtherWindow>()));  // not moved to the top
  EXPECT_EQ(Opened(), (std::vector<std::string>{"PlainWindow", "OtherWindow"}));
}

TEST_F(WindowsTest, GroupsCloseTheirOwnMembers) {
  // A group-2 window first closes the open group-2 window, with its hide animation.
  Open<GroupAWindow>();
  Open<GroupBWindow>();
  auto& a = Win<GroupAWindow>();
  // The open list and `hasOpen` change inside the second Open call; only the object stays active
  // until its fade ends.
  EXPECT_EQ(Opened(), std::vector<std::string>{"GroupBWindow"});
  EXPECT_FALSE(a.hasOpen);
  EXPECT_TRUE(Visible(a));
  EXPECT_EQ(FramesUntil([&] { return !Visible(a); }), 18);  // 0.3 s fade
  EXPECT_FLOAT_EQ(a.canvasGroup->alpha(), 0.0f);

  // Group 0 closes nothing when a member opens; CloseGroupWindow(0) closes all its members.
  Open<PlainWindow>();
  Open<OtherWindow>();
  EXPECT_EQ(Opened(), (std::vector<std::string>{"GroupBWindow", "PlainWindow", "OtherWindow"}));
  // GroupBWindow is in group 2 and must survive this. The two group-0 windows have no hide
  // animation, so they are already invisible when the call returns.
  mgr().CloseGroupWindow(0);
  EXPECT_EQ(Opened(), std::vector<std::string>{"GroupBWindow"});
  EXPECT_FALSE(Visible(Win<PlainWindow>()));
  EXPECT_FALSE(Visible(Win<OtherWindow>()));
  EXPECT_EQ(Count("PlainWindow.ClearMsg"), 1);
}

TEST_F(WindowsTest, HooksRunInOrderAndAnimationsUseRealTime) {
  game().engine().time().timeScale = 0;  // a paused game still shows its windows in 0.3 s
  Open<ScaleWindow>();
  auto& w = Win<ScaleWindow>();
  // No frame has run yet, so these hooks come from the Open call itself. OnOpen is absent because
  // it waits for the animation to end.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"ScaleWindow.InitCtrl", "ScaleWindow.OnPreOpen", "ScaleWindow.InitMsg"}));
  EXPECT_TRUE(Visible(w));
  EXPECT_EQ(w.transform().localScale(), Vector3::zero());
  EXPECT_EQ(FramesUntil([&] { return Count("ScaleWindow.OnOpen") == 1; }), 18);
  // Compared exactly: the last step has to land on the end value and not merely near it.
  EXPECT_EQ(w.transform().localScale(), Vector3::one());
  EXPECT_FALSE(w.tweener);

  Calls().clear();
  Close<ScaleWindow>();
  // Messages are cut off before the hide starts, so a window that is fading out no longer reacts
  // to them. OnClose follows when the animation is over.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"ScaleWindow.ClearMsg", "ScaleWindow.OnPreClose"}));
  EXPECT_EQ(FramesUntil([&] { return !Visible(w); }), 18);
  EXPECT_EQ(Count("ScaleWindow.OnClose"), 1);

  // Closing during the show stops it: OnOpen never runs for it.
  Calls().clear();
  Open<ScaleWindow>();
  // Stops the show after 5 of its 18 frames. The hide below still takes its full 18, however
  // little of the show had run.
  Frames(5);
  Close<ScaleWindow>();
  EXPECT_EQ(FramesUntil([&] { return !Visible(w); }), 18);
  EXPECT_EQ(Count("ScaleWindow.OnOpen"), 0);
  EXPECT_EQ(Count("ScaleWindow.OnClose"), 1);
}

TEST_F(WindowsTest, PositionAnimationRunsBetweenItsTwoPlaces) {
  const Vector3 off{0, -2000, 0}, on{0, 120, 0};
  for (int round = 0; round < 2; ++round) {  // every show starts off-screen again
    Open<PosWindow>();
    auto& w = Win<PosWindow>();
    EXPECT_EQ(w.transform().localPosition(), off);
    // Half of the 18 frames. Only the bounds are checked, so the test does not depend on the
    // easing curve; the other 9 frames are counted below.
    Frames(9);
    float y = w.transform().localPosition().y;
    EXPECT_GT(y, off.y);
    EXPECT_LT(y, on.y);
    // The hook list is not cleared between rounds, so the second round waits for the second
    // OnOpen.
    EXPECT_EQ(FramesUntil([&] { return Count("PosWindow.OnOpen") == round + 1; }), 9);
    EXPECT_EQ(w.transform().localPosition(), on);

    Close<PosWindow>();
    EXPECT_EQ(w.transform().localPosition(), on);
    EXPECT_EQ(FramesUntil([&] { return !Visible(w); }), 18);
    EXPECT_EQ(w.transform().localPosition(), off);
  }
}

TEST_F(WindowsTest, MasksAreLentBehindTheirWindowsAndReused) {
  Open<MaskBWindow>();
  Open<MaskCWindow>();
  auto& b = Win<MaskBWindow>();
  auto& c = Win<MaskCWindow>();
  // Both windows are open at once, so one mask cannot serve them and the manager has to make a
  // second.
  ASSERT_EQ(mgr().maskItemViewList.size(), 2u);
  ASSERT_TRUE(b.mask && c.mask);
  EXPECT_NE(b.mask, c.mask);
  for (BaseWindow* w : std::initializer_list<BaseWindow*>{&b, &c}) {
    auto& m = *w->mask->ItemGO;
    EXPECT_EQ(m.name(), "Mask");
    EXPECT_TRUE(m.activeSelf());
    EXPECT_EQ(m.transform().parent(), w->transform().parent());
    EXPECT_EQ(m.transform().GetSiblingIndex() + 1, IndexOf(*w));  // directly behind
    EXPECT_EQ(w->mask->State, UIMaskState::Use);
  }
  // The newest window and its mask are the two top-most children of the canvas.
  EXPECT_EQ(IndexOf(c), Layer(WindowType::Modal).transform().childCount() - 1);

  // The first mask made, lent to MaskBWindow until now.
  auto first = mgr().maskItemViewList[0];
  Close<MaskBWindow>();
  Close<MaskCWindow>();
  EXPECT_FALSE(b.mask || c.mask);
  EXPECT_EQ(first->State, UIMaskState::None);
  EXPECT_FALSE(first->ItemGO->activeSelf());
  Open<MaskCWindow>();
  // The search takes the first free mask in the list, so MaskCWindow gets the one MaskBWindow had
  // and not its own former one, and the list does not grow.
  EXPECT_EQ(c.mask, first);
  EXPECT_EQ(mgr().maskItemViewList.size(), 2u);
}

TEST_F(WindowsTest, ReopeningDuringTheHideKeepsTheWindowAndRelendsAMask) {
  Open<MaskBWindow>();  // takes mask 1
  Open<MaskAWindow>();  // takes mask 2
  // Lets the 0.3 s scale-in finish, so the later Close starts from a fully shown window.
  Frames(18);
  auto& a = Win<MaskAWindow>();
  auto first = mgr().maskItemViewList[0], second = mgr().maskItemViewList[1];
  ASSERT_EQ(a.mask, second);
  Close<MaskBWindow>();  // mask 1 is free again
  Close<MaskAWindow>();
  // A third of the 18-frame hide, so the reopening falls in the middle of it.
  Frames(6);
  EXPECT_EQ(a.mask, second);  // still lent while hiding

  Open<MaskAWindow>();
  EXPECT_EQ(a.mask, first);  // the still-lent mask went back; the first free one came
  EXPECT_EQ(second->State, UIMaskState::None);
  EXPECT_FALSE(second->ItemGO->activeSelf());
  // Far beyond the 12 frames the hide had left. Had it not been cancelled, it would have run
  // OnClose and switched the window off by now.
  Frames(60);
  EXPECT_TRUE(Visible(a));
  EXPECT_EQ(Count("MaskAWindow.OnClose"), 0);
  EXPECT_EQ(a.transform().localScale(), Vector3::one());
  EXPECT_EQ(Opened(), std::vector<std::string>{"MaskAWindow"});
}

TEST_F(WindowsTest, OnlyTheTopmostElementTakesATap) {
  Open<ButtonsWindow>();
  auto& w = Win<ButtonsWindow>();
  int below = 0, above = 0;
  auto btnBelow = w.transform().Find("btnBelow")->gameObject();
  auto btnAbove = w.transform().Find("btnAbove")->gameObject();
  btnBelow->GetComponent<engine::Button>()->onClick.AddListener([&] { ++below; });
  btnAbove->GetComponent<engine::Button>()->onClick.AddListener([&] { ++above; });

  // The centres are 200 apart and each button reaches 200 to either side, so the midpoint, 100
  // from both centres, lies inside both.
  engine::Vector2 overlap = (CenterOf(*btnBelow) + CenterOf(*btnAbove)) * 0.5f;
  auto hits = game().engine().Get<engine::EventSystem>().RaycastAll(overlap);
  ASSERT_EQ(hits.size(), 1u);  // one element per canvas
  EXPECT_EQ(hits[0].gameObject.get(), btnAbove);
  EXPECT_TRUE(hits[0].module.As<CVGraphicRaycaster>());
  TapAt(overlap);
  EXPECT_EQ(above, 1);
  EXPECT_EQ(below, 0);
  // The upper button's left edge falls on the lower one's centre, so a tap exactly there would be
  // on the border; moving left clears it.
  TapAt(CenterOf(*btnBelow) - engine::Vector2{80, 0});  // the part of it nothing covers
  EXPECT_EQ(below, 1);

  // A masked window on the modal layer takes every tap meant for the layer below.
  Open<MaskBWindow>();
  // This window opens without an animation, so its mask is in place for a tap in the very next
  // frame.
  TapAt(overlap);
  EXPECT_EQ(above, 1);
}

TEST_F(WindowsTest, TheRootOutlivesScenesAndRefusesASecond) {
  auto root = UIRootTwoD::Instance();
  ASSERT_TRUE(root);
  Open<PlainWindow>();
  ASSERT_TRUE(game().engine().Get<engine::SceneLoader>().LoadScene("SecondRoot"));
  Frames(1);
  EXPECT_TRUE(log().Contains(engine::LogLevel::Info, " UIRoot2D Already Awaked !!! "));
  EXPECT_EQ(UIRootTwoD::Instance(), root);
  // The entry must still hold a live window and not just the key, since the scene it was created
  // in is gone.
  ASSERT_TRUE(mgr().allList.at("PlainWindow"));
  EXPECT_TRUE(Visible(Win<PlainWindow>()));
  int roots = 0;
  // Looks through all objects, because Instance() would return the first root even if a second one
  // had stayed.
  game().engine().ForEachObject([&](engine::GameObject& g) { roots += g.GetComponent<UIRootTwoD>() ? 1 : 0; });
  EXPECT_EQ(roots, 1);

  // Layer draw order: Normal < Modal < Tips < System.
  std::vector<std::string> order;
  for (auto* c : engine::Canvas::CanvasesInDrawOrder()) order.push_back(c->gameObject()->name());
  EXPECT_EQ(order, (std::vector<std::string>{"NormalPanel", "ModalPanel", "TipsPanel", "SystemPanel"}));
}

TEST_F(WindowsTest, BadTemplatesAreReportedAndTheGameGoesOn) {
  // Errors this test provokes on purpose, declared before they happen. The third text is the one
  // logged for animation types that are not built.
  testsupport::ExpectError("GhostWindow");
  testsupport::ExpectError("NoScriptWindow");
  testsupport::ExpectError("未实现");
  // No template: reported once, remembered as none, and every later open says so.
  Open<PlainWindow>();
  mgr().OpenWindow("GhostWindow");
  mgr().CloseWindow("GhostWindow");
  // One for the failed load, because the null entry stops a second attempt, and two below because
  // the open and the close each report the missing window.
  EXPECT_EQ(log().Count("无法获得窗口GhostWindow资源！"), 1);
  EXPECT_EQ(log().Count("open window fail window is null GhostWindow"), 2);
  ASSERT_TRUE(mgr().allList.count("GhostWindow"));
  // The key is present with a null window, so code that walks allList has to expect empty entries.
  EXPECT_FALSE(mgr().allList.at("GhostWindow"));

  // A template without its window component.
  mgr().OpenWindow("NoScriptWindow");
  EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "预制上没有挂对应的脚本:NoScriptWindow"));
  EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "open window fail window is null NoScriptWindow"));
  // Windows that could not be made never enter the open list, and the one opened before them is
  // untouched.
  EXPECT_EQ(Opened(), std::vector<std::string>{"PlainWindow"});

  // Animation types that are not built show and hide at once, with an error each time.
  struct Case {
    const char* name;
    // Each function holds one instantiation of the typed helpers, so a plain loop can run the same
    // checks on different window classes.
    std::function<void()> open, close;
    std::function<BaseWindow&()> win;
  } cases[] = {
      {"CustomAnimWindow", Open<CustomAnimWindow>, Close<CustomAnimWindow>, Win<CustomAnimWindow>},
      {"OddAnimWindow", Open<OddAnimWindow>, Close<OddAnimWindow>, Win<OddAnimWindow>},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The log keeps growing across cases, so each one measures from its own start: the first goes
    // from 0 to 2, the second from 2 to 4.
    int errors = log().Count("未实现");
    c.open();
    // No frame has run since the open, so the hook must have fired inside the call.
    EXPECT_EQ(Count(std::string(c.name) + ".OnOpen"), 1);
    EXPECT_TRUE(Visible(c.win()));
    c.close();
    EXPECT_EQ(Count(std::string(c.name) + ".OnClose"), 1);
    EXPECT_FALSE(Visible(c.win()));
    // One error for the show and one for the hide.
    EXPECT_EQ(log().Count("未实现"), errors + 2);
  }
  // An unknown name is also reported as a warning when the settings are read, apart from the
  // errors at show and hide.
  EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "WindowInfo: unknown openAnimType \"Spin\""));
}

}  // namespace
