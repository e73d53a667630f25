/*
 * Checks how shop entries get from locked to usable to in use, by gold or by a completed task, and
 * how the row and detail views drive that. An entry tests its own condition and broadcasts a
 * request; the initialised ShopMgr hears it, changes the state and stores the unlock. Entries keep
 * their state in memory, so a value written straight to LocalSave shows only after Refresh. Tests
 * call ShopMgr Init themselves, after the tables, currency and tasks are ready, which leaves room
 * to test the time before it.
 */
#include "core/LocalSave.h"
#include "progression/CurrencyMgr.h"
#include "engine/ui.h"
#include "engine/ui_events.h"
#include "ui/screens/ItemInfoView.h"
#include "ui/screens/ShopItemView.h"
#include "progression/ShopMgr.h"
#include "progression/TaskMgr.h"
#include "progression_fixture.h"
#include "refdata/RefShop.h"
#include "refdata/RefTask.h"
#include "support/fault_watch.h"

namespace {

class Shop : public ProgressionTest {
 protected:
  // The base SetUp has to come first: it resets the singletons and tables, and would wipe whatever
  // was loaded before it.
  void SetUp() override {
    ProgressionTest::SetUp();
    // Param depends on the unlock type: an amount for Gold, a task id for Task. Entries 2 and 3
    // share task 7, and entry 4 points at task 8, which the task table below does not have.
    LoadTable(RefShop::cacheMap, "ItemId\tUnLockType\tParam\tDesc",
              "0\tNone\t0\tFree\n"
              "1\tGold\t100\tCollect {0} gold\n"
              "2\tTask\t7\tSign in on {0} days\n"
              "3\tTask\t7\tAlso task 7\n"
              "4\tTask\t8\tTask {0} has no row\n");
    LoadTable(RefTask::cacheMap, "TaskId\tTaskType\tCondition", "7\tSignInDay\t3\n");
    CurrencyMgr::Instance().Init();
    TaskMgr::Instance().Init();
  }
  // Gives the manager's own entry, so a pointer held by a test sees later state changes without
  // being fetched again.
  static std::shared_ptr<ShopItemInfo> Item(int id) { return ShopMgr::Instance().GetItemInfo(id); }
};

TEST_F(Shop, GoldUnlockStatesAndProgress) {
  ShopMgr::Instance().Init();
  auto gold = Item(1);
  EXPECT_EQ(Item(0)->itemState, ShopItemState::InUse);  // id 0 is in use from the start
  EXPECT_EQ(gold->itemState, ShopItemState::Lock);

  CurrencyMgr::Instance().SetGold(99);
  // Registered after ShopMgr Init, so the manager gets a request before this recorder does; the
  // expected message order below depends on that.
  Bus bus({SendType::TryUnLockItem, SendType::UnLockItemSuccess});
  EXPECT_EQ(gold->GetProgress(), "<color=#FF0000>99</color>/100");
  // One gold short, 99 of 100: the entry refuses by itself and does not even broadcast a request.
  EXPECT_EQ(gold->TryUnLockItem(), UnLockItemResult::Fail);
  EXPECT_TRUE(bus.messages.empty());

  CurrencyMgr::Instance().SetGold(100);
  EXPECT_EQ(gold->GetProgress(), "<color=#00FF00>100</color>/100");
  EXPECT_EQ(gold->TryUnLockItem(), UnLockItemResult::Success);
  // The manager, registered first, unlocks inside the request's delivery.
  EXPECT_EQ(bus.messages, (std::vector<std::string>{"UnLockItemSuccess[1]", "TryUnLockItem[1]"}));
  EXPECT_EQ(gold->itemState, ShopItemState::CanUse);
  EXPECT_EQ(CurrencyMgr::Instance().Gold(), 100);  // unlocking spends nothing
  // The unlock is stored under a key ending in the item id, which is the same flag other tests set
  // by hand to prepare an unlocked entry.
  EXPECT_TRUE(LocalSave::GetBool("UnLockItemId1"));
  EXPECT_EQ(gold->TryUnLockItem(), UnLockItemResult::Unlocked);

  // New until seen; an item in use is not new.
  EXPECT_TRUE(gold->HasNewItem());
  EXPECT_TRUE(ShopMgr::Instance().HasNewItem());
  // Marks the entry as seen. It was the one new entry, so the manager's combined answer turns
  // false with it.
  gold->FindItem();
  EXPECT_FALSE(gold->HasNewItem());
  // Entry 0 is now flagged as unlocked and was never marked as seen, yet being in use takes
  // precedence, so it neither becomes CanUse nor counts as new.
  LocalSave::SetBool("UnLockItemId0", true);
  Item(0)->Refresh();
  EXPECT_EQ(Item(0)->itemState, ShopItemState::InUse);
  EXPECT_FALSE(ShopMgr::Instance().HasNewItem());
  EXPECT_TRUE(Errors().empty());
}

TEST_F(Shop, TaskUnlocksDescriptionsAndFailures) {
  // Announces the errors this test provokes on purpose. "taskinfo is null:8" is announced once
  // although it is logged twice.
  testsupport::ExpectError("error RefTask key:8");
  testsupport::ExpectError("taskinfo is null:8");
  testsupport::ExpectError("iteminfo is null:9");
  testsupport::ExpectError("Condition is Fail:1");
  ShopMgr::Instance().Init();
  EXPECT_EQ(Item(0)->GetDesc(), "Free");
  EXPECT_EQ(Item(0)->GetProgress(), "");
  EXPECT_EQ(Item(1)->GetDesc(), "Collect 100 gold");
  // For a task entry the placeholder is filled from the task's Condition, 3, and not from the
  // entry's Param, 7.
  EXPECT_EQ(Item(2)->GetDesc(), "Sign in on 3 days");
  LocalSave::SetInt("SignInDay", 2);
  // Reports two of the three days needed, so the progress moves but the task is not complete and
  // entry 2 stays locked.
  TaskMgr::Instance().TaskValueChange(TaskType::SignInDay, 2);
  EXPECT_EQ(Item(2)->GetProgress(), "<color=#FF0000>2</color>/3");
  EXPECT_TRUE(Errors().empty());

  // A task id without a row: logged, the text keeps its placeholder, the progress is empty.
  EXPECT_EQ(Item(4)->GetDesc(), "Task {0} has no row");
  EXPECT_EQ(Item(4)->GetProgress(), "");
  // The log was empty just before, so these three lines come from the two calls above. The missing
  // table key is reported once, the missing task twice.
  EXPECT_EQ(Errors(), (std::vector<std::string>{"error RefTask key:8", "taskinfo is null:8", "taskinfo is null:8"}));

  // Completing task 7 unlocks every entry that waits for it, an unlocked one again.
  logs.sink().Clear();
  // Only the stored flag of entry 3 is set, to show that an earlier unlock does not keep the entry
  // out of the task's round.
  LocalSave::SetBool("UnLockItemId3", true);
  Bus bus({SendType::UnLockItemSuccess, SendType::TaskComplete});
  TaskMgr::Instance().TaskValueChange(TaskType::SignInDay, 3);
  // Entries 2 and 3 are unlocked, yet both messages carry 1, so the argument is not the item id.
  // Both unlocks are finished by the time TaskComplete reaches the recorder.
  EXPECT_EQ(bus.messages,
            (std::vector<std::string>{"UnLockItemSuccess[1]", "UnLockItemSuccess[1]", "TaskComplete[7]"}));
  EXPECT_EQ(Item(2)->itemState, ShopItemState::CanUse);
  EXPECT_EQ(Item(2)->GetProgress(), "<color=#00FF00>3</color>/3");
  EXPECT_EQ(Item(4)->itemState, ShopItemState::Lock);

  // Asking the manager directly logs an error both for an unknown id and for an unmet condition.
  // The entry's own TryUnLockItem, in contrast, returns Fail without logging.
  ShopMgr::Instance().TryUnLockItem(9);
  ShopMgr::Instance().TryUnLockItem(1);
  EXPECT_EQ(Errors(), (std::vector<std::string>{"iteminfo is null:9", "Condition is Fail:1"}));
}

TEST_F(Shop, ItemInUseAndDormantManager) {
  // Before Init the list is empty and the unlock request reaches nobody.
  EXPECT_TRUE(ShopMgr::Instance().itemInfoList.empty());
  ShopItemInfo free(RefShop::GetRef(0));
  // Id 0 is in use by default; storing another id lets the entry refresh to Lock, so that an
  // unlock can be tried on it.
  LocalSave::SetInt("UseItemID", 5);
  free.Refresh();
  // Success means the condition was met and the request was sent. The state is changed by the
  // manager, which is not listening yet, so it stays Lock.
  EXPECT_EQ(free.TryUnLockItem(), UnLockItemResult::Success);
  EXPECT_EQ(free.itemState, ShopItemState::Lock);

  ShopMgr::Instance().Init();
  Bus bus({SendType::UseItemChange});
  // Stores and broadcasts the new id but leaves the entries alone, so entry 1 still reads Lock
  // until it is refreshed.
  ShopMgr::Instance().SetUseItemId(1);
  EXPECT_EQ(bus.messages, std::vector<std::string>{"UseItemChange[1]"});
  EXPECT_EQ(LocalSave::GetInt("UseItemID"), 1);
  EXPECT_EQ(Item(1)->itemState, ShopItemState::Lock);  // states wait for their next refresh
  Item(1)->Refresh();
  EXPECT_EQ(Item(1)->itemState, ShopItemState::InUse);  // in use even while locked
  // Clear ends the listening but the entries can still be fetched. Entry 0 is Lock because id 5
  // was stored when Init ran, and its request again reaches nobody.
  ShopMgr::Instance().Clear();
  EXPECT_EQ(Item(0)->TryUnLockItem(), UnLockItemResult::Success);
  EXPECT_EQ(Item(0)->itemState, ShopItemState::Lock);
}

TEST_F(Shop, RowClicksAndDetailPanel) {
  ShopMgr::Instance().Init();
  LocalSave::SetBool("UnLockItemId3", true);
  for (auto& info : ShopMgr::Instance().itemInfoList) info->Refresh();
  Bus bus({SendType::UseItemChange});

  // Rows: a Lock and an InUse row ignore taps, a CanUse row becomes the item in use.
  auto rowGo = engine::GameObject::Create("item");
  auto button = rowGo->AddComponent<engine::Button>();
  ShopItemView row(rowGo);
  // One view is bound to three entries in turn and tapped once for each. The single message
  // expected below also shows that rebinding does not pile up click handlers.
  for (int id : {1, 0, 3}) {
    row.SetData(Item(id));
    button->onClick.Invoke();
  }
  EXPECT_EQ(bus.messages, std::vector<std::string>{"UseItemChange[3]"});
  EXPECT_EQ(ShopMgr::Instance().UseItemId(), 3);
  // Unbinds the entry and hides the row. The tap that follows goes straight to the click event, so
  // it must do nothing even though the handler can still run.
  row.ClearData();
  EXPECT_FALSE(rowGo->activeSelf());
  button->onClick.Invoke();  // no entry: nothing
  EXPECT_EQ(bus.messages.size(), 1u);

  // The detail panel: texts, unlock button only while locked, closes on a successful unlock.
  auto panel = engine::GameObject::Create("ItemInfo");
  auto message = engine::GameObject::Create("Message", &panel->transform());
  auto info = engine::GameObject::Create("info", &message->transform())->AddComponent<engine::Text>();
  auto process = engine::GameObject::Create("process", &message->transform())->AddComponent<engine::Text>();
  auto buttons = engine::GameObject::Create("Button", &panel->transform());
  auto ok = engine::GameObject::Create("btnOK", &buttons->transform())->AddComponent<engine::Button>();
  auto unlock = engine::GameObject::Create("btnUnlock", &buttons->transform())->AddComponent<engine::Button>();
  ItemInfoView view(panel);
  EXPECT_FALSE(panel->activeSelf());

  CurrencyMgr::Instance().SetGold(40);
  view.OpenInfo(Item(1));
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(info->text(), "Collect 100 gold");
  EXPECT_EQ(process->text(), "<color=#FF0000>40</color>/100");
  EXPECT_TRUE(unlock->gameObject()->activeSelf());
  unlock->onClick.Invoke();  // Fail: stays open
  EXPECT_TRUE(panel->activeSelf());
  CurrencyMgr::Instance().SetGold(150);
  // The same button now succeeds with 150 gold against a price of 100, and the panel closes
  // without a tap on btnOK.
  unlock->onClick.Invoke();
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(Item(1)->itemState, ShopItemState::CanUse);

  view.OpenInfo(Item(1));
  EXPECT_FALSE(unlock->gameObject()->activeSelf());
  // Progress shows the gold actually held and is not capped at the price: 150 of 100.
  EXPECT_EQ(process->text(), "<color=#00FF00>150</color>/100");
  ok->onClick.Invoke();
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_TRUE(Errors().empty());
}

}  // namespace
