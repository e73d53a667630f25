// The shop and the sign-in calendar on the booted game with the shipped tables: opened through
// the window manager, used and closed by taps through the UI path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../ui/ui_support.h"
#include "core/LocalSave.h"
#include "engine/screen.h"
#include "progression/CurrencyMgr.h"
#include "ui/screens/ShopWindow.h"
#include "ui/screens/SignWindow.h"
#include "progression/TaskMgr.h"
#include "refdata/RefDataMgr.h"
#include "refdata/RefSign.h"
#include "refdata/RefTask.h"
#include "ui/WindowMgr.h"

namespace {

// Every object's screen rectangle lies on the screen and overlaps none of the others.
::testing::AssertionResult LaidOutApart(const std::vector<engine::GameObject*>& parts) {
  struct Box {
    engine::Vector2 min, max;
  };
  std::vector<Box> boxes;
  for (auto* go : parts) {
    engine::Vector2 c[4];
    static_cast<engine::RectTransform&>(go->transform()).GetScreenCorners(c);
    boxes.push_back({c[0], c[2]});
  }
  const float w = engine::Screen::kDefaultWidth, h = engine::Screen::kDefaultHeight;
  for (size_t i = 0; i < boxes.size(); ++i) {
    const Box& a = boxes[i];
    if (a.min.x < 0 || a.min.y < 0 || a.max.x > w || a.max.y > h)
      return ::testing::AssertionFailure() << parts[i]->name() << " " << i << " leaves the screen";
    for (size_t j = 0; j < i; ++j) {
      const Box& b = boxes[j];
      if (a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y)
        return ::testing::AssertionFailure() << parts[i]->name() << " " << i << " overlaps " << parts[j]->name() << " " << j;
    }
  }
  return ::testing::AssertionSuccess();
}

// The game as a build with a progression menu wakes it: the tables start-up leaves unloaded,
// and the managers built on them.
class MenuWindowTest : public uitest::BootedGame {
 protected:
  void SetUp() override {
    BootedGame::SetUp();
    RefDataMgr::LoadGeneric(RefSign::cacheMap);
    RefDataMgr::LoadGeneric(RefTask::cacheMap);
    TaskMgr::Instance().Init();
    SignMgr::Instance().Init();
    ShopMgr::Instance().Init();
    bootErrors = Errors();
  }

  template <class W>
  engine::Ref<W> Open() {
    WindowMgr::Instance().OpenWindow<W>();
    auto win = W::Instance();
    EXPECT_GT(FramesUntil([&] { return !win || !win->tweener; }), 0);  // shown fully
    return win;
  }
  static bool IsOpen(const char* name) { return WindowMgr::Instance().IsOpen(name); }

  int bootErrors = 0;
};

class SignWindowTest : public MenuWindowTest {
 protected:
  engine::Ref<SignWindow> Open() { return MenuWindowTest::Open<SignWindow>(); }

  // One letter per row as shown: C claim button, L lock, S claimed mark.
  static std::string Shown(SignWindow& win) {
    std::string s;
    for (auto& row : win.signProxyList) {
      if (!row->signGo->activeSelf()) continue;
      const bool get = row->btnCanGet.gameObject()->activeSelf();
      const bool lock = row->btnLock.gameObject()->activeSelf();
      const bool mark = row->imgGet->gameObject()->activeSelf();
      s += get + lock + mark != 1 ? '?' : get ? 'C' : lock ? 'L' : 'S';
    }
    return s;
  }
  void TapClaim(SignWindow& win, size_t row) { TapOn(*win.signProxyList.at(row)->btnCanGet.gameObject()); }
};

TEST_F(SignWindowTest, ShowsTheCalendarClaimsTodayAndCloses) {
  auto win = Open();
  ASSERT_TRUE(win && win->dayPrefab && win->transListParent && win->btnClose);
  EXPECT_EQ(win->transform().parent(), &Layer(WindowType::Modal).transform());
  EXPECT_FALSE(win->dayPrefab->activeSelf());
  ASSERT_EQ(win->signProxyList.size(), 7u);
  EXPECT_EQ(Shown(*win), "CLLLLLL");  // first start: day 1 is due
  const char* rewards[] = {"50", "60", "80", "100", "120", "150", "300"};
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(win->signProxyList[i]->txtDay->text(), "Day " + std::to_string(i + 1));
    EXPECT_EQ(win->signProxyList[i]->txtReward->text(), rewards[i]);
  }

  // Laid out for the portrait screen: every row and the close button on it, none overlapping.
  std::vector<engine::GameObject*> parts;
  for (auto& row : win->signProxyList) parts.push_back(row->signGo.get());
  parts.push_back(win->btnClose->gameObject());
  EXPECT_TRUE(LaidOutApart(parts));

  TapOn(*win->signProxyList[1]->btnLock.gameObject());  // a locked day does nothing
  EXPECT_EQ(CurrencyMgr::Instance().Gold(), 0);
  TapClaim(*win, 0);
  EXPECT_EQ(CurrencyMgr::Instance().Gold(), 50);
  EXPECT_EQ(LocalSave::GetInt("SignInDay"), 1);
  EXPECT_EQ(LocalSave::GetString("LastSignedTime"), "6/1/2024 12:00:00 AM");
  EXPECT_EQ(Shown(*win), "SLLLLLL");  // and day 2 waits for tomorrow

  TapOn(*win->btnClose->gameObject());
  EXPECT_FALSE(IsOpen("SignWindow"));
  EXPECT_EQ(FramesUntil([&] { return !win->gameObject()->activeSelf(); }), 15);  // 0.25 s hide
  // Closed, it no longer follows the count.
  SignMgr::Instance().SetSignDay(3);
  EXPECT_EQ(Shown(*win), "SLLLLLL");
  EXPECT_EQ(Errors(), bootErrors);
}

TEST_F(SignWindowTest, OpenedOnALaterDayOffersThatDayOnce) {
  auto win = Open();
  TapClaim(*win, 0);
  WindowMgr::Instance().CloseWindow<SignWindow>();
  Frames(20);

  // Same day: nothing new.
  win = Open();
  EXPECT_EQ(Shown(*win), "SLLLLLL");
  WindowMgr::Instance().CloseWindow<SignWindow>();
  Frames(20);

  // The game kept running into the next days: opening the calendar offers day 2, once.
  game().clock().Advance(3 * 86400);
  win = Open();
  EXPECT_EQ(Shown(*win), "SCLLLLL");
  TapClaim(*win, 1);
  EXPECT_EQ(Shown(*win), "SSLLLLL");
  EXPECT_EQ(CurrencyMgr::Instance().Gold(), 110);
  EXPECT_EQ(LocalSave::GetString("LastSignedTime"), "6/4/2024 12:00:00 AM");
  TapClaim(*win, 2);  // its button is hidden: the tap lands on nothing that pays
  EXPECT_EQ(CurrencyMgr::Instance().Gold(), 110);
  EXPECT_EQ(Errors(), bootErrors);
}

class ShopWindowTest : public MenuWindowTest {
 protected:
  // Per row as shown: its state label, and the condition while it is locked.
  static std::vector<std::string> Shown(ShopWindow& win) {
    std::vector<std::string> out;
    for (auto& row : win.itemProxyList) {
      if (!row->itemGo->activeSelf()) continue;
      std::string s = row->txtState->text();
      if (row->txtDesc->gameObject()->activeSelf()) s += ": " + row->txtDesc->text();
      out.push_back(s);
    }
    return out;
  }
  void TapRow(ShopWindow& win, size_t row) { TapOn(*win.itemProxyList.at(row)->itemGo); }
};

TEST_F(ShopWindowTest, ShowsTheEntriesAndCloses) {
  auto win = Open<ShopWindow>();
  ASSERT_TRUE(win && win->itemPrefab && win->transListParent && win->btnClose && win->itemInfoView);
  EXPECT_EQ(win->transform().parent(), &Layer(WindowType::Modal).transform());
  EXPECT_FALSE(win->itemPrefab->activeSelf());
  EXPECT_FALSE(win->itemInfoView->IsShown());
  EXPECT_EQ(Shown(*win), (std::vector<std::string>{
                             "In use",  // item 0 is in use from the start
                             "Locked: Free",
                             "Locked: Collect 100 gold to unlock",
                             "Locked: Collect 300 gold to unlock",
                             "Locked: Collect 600 gold to unlock",
                             "Locked: Sign in on 3 days to unlock",
                             "Locked: Sign in on 7 days to unlock",
                             "Locked: Reach a best score of 1000 to unlock",
                         }));
  std::vector<engine::GameObject*> parts;
  for (auto& row : win->itemProxyList) parts.push_back(row->itemGo.get());
  parts.push_back(win->btnClose->gameObject());
  EXPECT_TRUE(LaidOutApart(parts));

  TapRow(*win, 0);  // the item in use: nothing to do
  EXPECT_FALSE(win->itemInfoView->IsShown());
  EXPECT_EQ(ShopMgr::Instance().UseItemId(), 0);

  // One menu window at a time: the calendar replaces the shop.
  auto sign = Open<SignWindow>();
  EXPECT_FALSE(IsOpen("ShopWindow"));
  EXPECT_FALSE(win->gameObject()->activeSelf());
  TapOn(*sign->btnClose->gameObject());
  Frames(15);
  EXPECT_FALSE(sign->gameObject()->activeSelf());

  win = Open<ShopWindow>();
  TapOn(*win->btnClose->gameObject());
  EXPECT_FALSE(IsOpen("ShopWindow"));
  Frames(15);
  EXPECT_FALSE(win->gameObject()->activeSelf());
  EXPECT_EQ(Errors(), bootErrors);
}

TEST_F(ShopWindowTest, UnlocksByGoldAndSwitchesTheItemInUse) {
  auto win = Open<ShopWindow>();
  ItemInfoView& details = *win->itemInfoView;
  CurrencyMgr::Instance().SetGold(99);

  // Short of gold: the details show red progress, the unlock fails and the panel stays.
  TapRow(*win, 2);
  ASSERT_TRUE(details.IsShown());
  EXPECT_EQ(details.txtDesc->text(), "Collect 100 gold to unlock");
  EXPECT_EQ(details.txtProgress->text(), "<color=#FF0000>99</color>/100");
  TapOn(*details.btnUnLock.gameObject());
  EXPECT_TRUE(details.IsShown());
  EXPECT_FALSE(LocalSave::GetBool("UnLockItemId2"));
  TapRow(*win, 3);  // the panel covers the rows
  EXPECT_EQ(details.txtDesc->text(), "Collect 100 gold to unlock");
  TapOn(*details.btnClose.gameObject());
  EXPECT_FALSE(details.IsShown());

  // Enough gold: unlocked, nothing spent, the row offers the item.
  CurrencyMgr::Instance().SetGold(100);
  TapRow(*win, 2);
  EXPECT_EQ(details.txtProgress->text(), "<color=#00FF00>100</color>/100");
  TapOn(*details.btnUnLock.gameObject());
  EXPECT_FALSE(details.IsShown());
  EXPECT_TRUE(LocalSave::GetBool("UnLockItemId2"));
  EXPECT_EQ(CurrencyMgr::Instance().Gold(), 100);
  EXPECT_EQ(Shown(*win)[2], "Tap to use");

  // The free item too, then back and forth between the two.
  TapRow(*win, 1);
  EXPECT_EQ(details.txtDesc->text(), "Free");
  EXPECT_EQ(details.txtProgress->text(), "");
  TapOn(*details.btnUnLock.gameObject());
  TapRow(*win, 2);
  EXPECT_EQ(ShopMgr::Instance().UseItemId(), 2);
  auto shown = Shown(*win);
  EXPECT_EQ(shown[0], "Locked: Free");  // item 0 was in use without ever being unlocked
  EXPECT_EQ(shown[1], "Tap to use");
  EXPECT_EQ(shown[2], "In use");
  TapRow(*win, 1);
  EXPECT_EQ(ShopMgr::Instance().UseItemId(), 1);
  TapRow(*win, 2);  // the item used before can be chosen again
  EXPECT_EQ(ShopMgr::Instance().UseItemId(), 2);
  EXPECT_EQ(LocalSave::GetInt("UseItemID"), 2);
  EXPECT_EQ(Shown(*win)[1], "Tap to use");
  EXPECT_EQ(Errors(), bootErrors);
}

}  // namespace
