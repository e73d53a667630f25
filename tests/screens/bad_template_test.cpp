// Window templates that lack the children the code looks up: each missing path is logged once,
// the window still opens and works as far as it can, and nothing crashes.
#include "core/Send.h"
#include "engine/prefab.h"
#include "screens_fixture.h"
#include "ui/screens/RateWindow.h"
#include "ui/screens/ResultScreens.h"
#include "driver/ScreensState.h"
#include "support/fault_watch.h"

namespace screentest {
namespace {

class BadTemplateTest : public ScreensTest {
 protected:
  // Puts a window of class `cls` built from a template with only `children` in place of the
  // shipped one, the way the window manager would have made it.
  engine::Ref<BaseWindow> Replace(const std::string& cls, const std::string& children = "[]") {
    std::string text = R"({"prefab": {"name": "Win_)" + cls + R"(", "layer": 5, "transform": "RectTransform",
        "components": [{"type": "WindowInfo", "windowType": "Modal"}, {"type": ")" +
                       cls + R"("}],
        "children": )" +
                       children + "}}";
    auto tmpl = engine::PrefabLoader::FromText(text, "bare " + cls, nullptr);
    EXPECT_TRUE(tmpl);
    if (!tmpl) return {};
    auto go = engine::GameObject::Instantiate(*tmpl);
    go->SetActive(false);
    auto win = go->GetComponent<BaseWindow>();
    win->SetWindowName(cls);
    WindowMgr::Instance().WinSetParent(*win);
    WindowMgr::Instance().allList[cls] = win;
    return win;
  }
  int Logged(const std::string& path) {
    int n = 0;
    for (auto& l : game->log().lines()) n += l.text.find("\"" + path + "\"") != std::string::npos;
    return n;
  }
};

TEST_F(BadTemplateTest, ResultAndRateWindowsOpenWithoutTheirControls) {
  testsupport::ExpectError("the template has no");
  Boot({.level = 3});
  LoadLevel(R"(title Bumpers
budget 1
tile 0 0
tile 0 1
char white 0 0 Upper
char white 0 1 Down
)",
            3);
  for (const char* cls : {"DefeatWindow", "VictoryWindow", "RateWindow"}) ASSERT_TRUE(Replace(cls));
  for (const char* path : {"DefeatWindow/bg/btnresume", "DefeatWindow/bg/btnagain", "DefeatWindow/bg/txtDefeatTips",
                           "VictoryWindow/bg/btncontinue", "Root/bg/bg_box/Btn_Yes", "Root/bg/bg_box/Btn_No"})
    EXPECT_EQ(Logged(path), 1) << path;

  // A loss by moves opens the bare defeat window and tells it what to offer.
  ASSERT_TRUE(TapChar({0, 0}));
  EXPECT_TRUE(IsOpen("DefeatWindow"));
  EXPECT_EQ(DefeatWindow::Instance()->defeatState, DefeatState::MoveCount);
  Send::SendMsg(SendType::ShowRate);
  EXPECT_TRUE(IsOpen("RateWindow"));
  WindowMgr::Instance().OpenWindow("VictoryWindow");
  RunFor(0.5);
  for (const char* cls : {"DefeatWindow", "VictoryWindow", "RateWindow"}) {
    EXPECT_TRUE(IsOpen(cls)) << cls;
    WindowMgr::Instance().CloseWindow(cls);
  }
  RunFor(0.5);
  EXPECT_EQ(Logged("DefeatWindow/bg/btnagain"), 1);
}

TEST_F(BadTemplateTest, AMainWindowWithoutItsPanelControlsStillFollowsTheGame) {
  testsupport::ExpectError("the template has no");
  Boot({.level = 3});
  auto real = MainWindow::Instance();
  real->DoClose(false);  // the bare one takes over the bus
  auto bare = Replace("MainWindow", R"([{"name": "MainWindow", "layer": 5, "transform": "RectTransform"}])");
  ASSERT_TRUE(bare);
  MainWindow::instance_.reset();
  WindowMgr::Instance().openList.clear();
  WindowMgr::Instance().OpenWindow("MainWindow");
  for (const char* path : {"level", "level/moves", "btnRotation", "btnRotation/tips/Text", "btnRotation/tips/ads",
                           "btnRotation/SelectTips", "btnRemove", "btnRemove/tips/Text", "btnRemove/tips/ads",
                           "btnRemove/SelectTips", "btnRestart", "txtItemTips", "Click"})
    EXPECT_EQ(Logged(path), 1) << path;

  // Every message the screen listens to, and a whole tutorial step.
  gm().itemProxy->TrySelectItem(GameItemType::Rotate);
  gm().itemProxy->TryClearSelect();
  gm().itemProxy->ChangeItemCount(GameItemType::Clear, 1);
  gm().ChangeClickCount(-1);
  Send::SendMsg(SendType::TryUnlockItem, {1});
  Send::SendMsg(SendType::SetItemButton, {true});
  Send::SendMsg(SendType::SetItemTutorialTips, {true, 0});
  tutorial().isShowInSameLevel = false;
  tutorial().TryShowTips(1);
  tutorial().TryHideTips();
  gm().LoadLevel();
  RunFor(0.5);
  EXPECT_TRUE(IsOpen("MainWindow"));
  EXPECT_TRUE(ScreensState::Snapshot().is_object());
  EXPECT_EQ(Logged("btnRotation"), 1);
}

}  // namespace
}  // namespace screentest
