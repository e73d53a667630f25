// The tip, the loading screen, the minor windows and the counting label, on the shipped
// templates; timings to the frame (60 Hz).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/Send.h"
#include "engine/media.h"
#include "engine/ui.h"
#include "engine/ui_events.h"
#include "ui/AnimText.h"
#include "ui/CVMsgTipWindow.h"
#include "ui/LoadingWindow.h"
#include "ui/MinorWindows.h"
#include "ui/WindowMgr.h"
#include "ui_support.h"

namespace {

class TipTest : public uitest::BootedGame {
 protected:
  void SetUp() override {
    BootedGame::SetUp();
    tip = CVMsgTipWindow::Instance();
    ASSERT_TRUE(tip && tip->m_anim && tip->txtTitle && tip->btnClose);
  }
  bool Open() const { return WindowMgr::Instance().IsOpen("CVMsgTipWindow"); }
  bool Shown() const { return tip->gameObject()->activeSelf(); }
  int Closes() const {
    auto& t = tip->m_anim->setTriggers();
    return int(std::count(t.begin(), t.end(), "Close"));
  }
  engine::Ref<CVMsgTipWindow> tip;
};

TEST_F(TipTest, ClosesItselfAfterItsDisplayTime) {
  tip->ShowTip("Please wait, AD not ready");
  EXPECT_EQ(tip->txtTitle->text(), "Please wait, AD not ready");
  EXPECT_TRUE(Open() && Shown());
  EXPECT_EQ(tip->transform().parent(), &Layer(WindowType::Tips).transform());
  EXPECT_EQ(FramesUntil([&] { return Closes() == 1; }), 90);  // 1.5 s
  EXPECT_TRUE(Open());
  EXPECT_EQ(FramesUntil([&] { return !Open(); }), 30);  // 0.5 s later
  EXPECT_FALSE(Shown());
  EXPECT_FALSE(tip->coDelay.IsRunning());

  // The no-ad notice is the same tip with its own text, counted afresh.
  tip->ShowNoAdTip();
  EXPECT_EQ(tip->txtTitle->text(), "No Ad Ready!");
  EXPECT_EQ(FramesUntil([&] { return Closes() == 2; }), 90);
}

TEST_F(TipTest, CloseButtonCutsTheDisplayShort) {
  tip->ShowTip("Please wait, AD not ready");
  Frames(12);  // 0.2 s
  TapOn(*tip->btnClose->gameObject());
  EXPECT_EQ(Closes(), 0);  // not in the frame the tap arrives...
  Frames(1);
  EXPECT_EQ(Closes(), 1);  // ...but in the next one
  Frames(8);
  TapOn(*tip->btnClose->gameObject());  // during the delay: changes nothing
  EXPECT_EQ(FramesUntil([&] { return !Open(); }), 30 - 9);
  EXPECT_EQ(Closes(), 1);
}

TEST_F(TipTest, SecondShowTipOnlyChangesTheText) {
  tip->ShowTip("Please wait, AD not ready");
  Frames(60);
  tip->ShowTip("{0} coins", {"5"});
  EXPECT_EQ(tip->txtTitle->text(), "5 coins");
  EXPECT_EQ(FramesUntil([&] { return Closes() == 1; }), 30);
  EXPECT_EQ(FramesUntil([&] { return !Open(); }), 30);
}

TEST_F(TipTest, ClosedFromOutsideDuringTheDelayAndShownAgain) {
  tip->ShowTip("Please wait, AD not ready");
  Frames(90 + 10);  // trigger fired, delay running
  ASSERT_TRUE(tip->coDelay.IsRunning());
  WindowMgr::Instance().CloseGroupWindow(0);
  EXPECT_FALSE(Open());
  Frames(5);
  tip->ShowTip("Please wait, AD not ready");
  EXPECT_FALSE(tip->coDelay.IsRunning());  // dropped once the show completed
  // The old delay would have ended 15 frames from now; the tip counts its display time afresh.
  EXPECT_EQ(FramesUntil([&] { return Closes() == 2; }), 90);
  EXPECT_EQ(FramesUntil([&] { return !Open(); }), 30);
}

TEST_F(TipTest, StaysUpWhileTheGameIsPaused) {
  game().engine().time().timeScale = 0;
  tip->ShowTip("Please wait, AD not ready");
  Frames(600);
  EXPECT_TRUE(Open() && Shown());
  EXPECT_EQ(Closes(), 0);
  game().engine().time().timeScale = 1;
  EXPECT_EQ(FramesUntil([&] { return Closes() == 1; }), 90);
}

using ShippedWindowsTest = uitest::BootedGame;

TEST_F(ShippedWindowsTest, EachTemplateMakesItsWindowOnItsLayer) {
  int errors = Errors();
  struct Case {
    const char* name;
    WindowType layer;
  } cases[] = {{"CVMsgTipWindow", WindowType::Tips}, {"LoadingWindow", WindowType::System},
               {"BattleWindow", WindowType::Normal}, {"PauseWindow", WindowType::Modal},
               {"SettingWindow", WindowType::Modal}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = WindowMgr::Instance().GetWindow(c.name);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->transform().parent(), &Layer(c.layer).transform());
    WindowMgr::Instance().OpenWindow(c.name);
    Frames(20);
    EXPECT_TRUE(w->gameObject()->activeSelf());
    WindowMgr::Instance().CloseWindow(c.name);
    Frames(20);
    EXPECT_FALSE(w->gameObject()->activeSelf());
  }
  EXPECT_EQ(Errors(), errors);
}

TEST_F(ShippedWindowsTest, ModalDialogDimsTheScreenAndClosesOnAnEmptyTap) {
  WindowMgr::Instance().OpenWindow<PauseWindow>();
  auto& w = *PauseWindow::Instance();
  ASSERT_TRUE(w.mask && w.emptyClose);
  EXPECT_EQ(w.mask->ItemGO->transform().GetSiblingIndex() + 1, w.transform().GetSiblingIndex());
  EXPECT_EQ(w.transform().GetChild(0)->gameObject()->name(), "EmptyClose");
  Frames(20);

  TapOn(*w.transform().Find("panel")->gameObject());  // on the content: stays
  EXPECT_TRUE(w.hasOpen);
  TapAt({40, 40});  // beside it
  EXPECT_FALSE(w.hasOpen);
  Frames(20);
  EXPECT_FALSE(w.gameObject()->activeSelf());
  EXPECT_FALSE(w.mask);
}

TEST_F(ShippedWindowsTest, LoadingScreenListensOnlyWhileOpen) {
  auto handlers = [] {
    auto& table = Send::Instance().broadcastTable;
    auto it = table.find(SendType::LoadingProgress);
    return it == table.end() ? 0 : int(it->second.size());
  };
  int before = handlers();  // start-up opened and closed it once
  WindowMgr::Instance().OpenWindow<LoadingWindow>();
  EXPECT_EQ(handlers(), before + 1);
  Send::SendMsg(SendType::LoadingProgress, {0.5f});
  WindowMgr::Instance().CloseWindow<LoadingWindow>();
  EXPECT_EQ(handlers(), before);
}

class AnimTextTest : public uitest::BootedGame {
 protected:
  void SetUp() override {
    BootedGame::SetUp();
    auto go = engine::GameObject::Create("Score", std::make_shared<engine::RectTransform>(),
                                         &Layer(WindowType::Normal).transform());
    label = go->AddComponent<AnimText>();
    label->SetHeadStr("Gold ");
    Frames(1);  // started
  }
  engine::Ref<AnimText> label;
};

TEST_F(AnimTextTest, SmallStepsJumpAndLargeOnesCountTowardTheStart) {
  label->SetTarget(100);  // the first value always jumps
  EXPECT_EQ(label->text(), "Gold 100");
  label->SetTarget(10);  // after the first, a large step counts...
  Frames(2);
  EXPECT_EQ(label->curValue, 94);  // 2/30 of the way: 100 - 6
  label->SetTarget(10);
  Frames(30);
  label->SetTarget(12);  // ...and one of at most 3 jumps
  EXPECT_EQ(label->text(), "Gold 12");
  label->SetTarget(10);
  EXPECT_EQ(label->text(), "Gold 10");

  struct Step {
    int frames, shown;
  };
  struct Case {
    int from, to;
    std::vector<Step> steps;
  } cases[] = {
      {10, 20, {{4, 11}, {16, 15}, {29, 19}, {30, 20}}},  // 4/30 of 10 is 1.33: 11
      {20, 10, {{4, 19}, {16, 15}, {29, 11}, {30, 10}}},
  };
  for (auto& c : cases) {
    label->SetTarget(c.from);
    Frames(30);
    ASSERT_EQ(label->curValue, c.from);
    label->SetTarget(c.to);
    int ran = 0;
    for (auto& s : c.steps) {
      Frames(s.frames - ran);
      ran = s.frames;
      EXPECT_EQ(label->text(), "Gold " + std::to_string(s.shown)) << c.from << "->" << c.to << " frame " << s.frames;
    }
  }

  // Hidden and shown again: the next value jumps.
  label->gameObject()->SetActive(false);
  label->gameObject()->SetActive(true);
  label->SetTarget(500);
  EXPECT_EQ(label->text(), "Gold 500");
  // A count of no length shows the value at once.
  label->SetAnimTime(0);
  label->SetTarget(900);
  EXPECT_EQ(label->text(), "Gold 900");
}

}  // namespace
