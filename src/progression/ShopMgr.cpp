/*
 * Decides which shop items are locked, usable or in use, and carries out unlocks.
 * ShopItemInfo::TryUnLockItem only checks and sends TryUnLockItem; ShopMgr receives it, checks
 * again and calls UnLock, which stores the flag and announces it. A completed task takes a shorter
 * way, from TaskComplete straight to UnLock. The unlock flags, the seen marks and the id in use
 * live in the store, while itemState is a cached result that Refresh brings up to date.
 */
#include "progression/ShopMgr.h"

#include <fmt/format.h>

#include "core/LocalSave.h"
#include "core/Util.h"
#include "engine/log.h"
#include "progression/CurrencyMgr.h"
#include "progression/TaskMgr.h"
#include "refdata/RefTask.h"

namespace {
void LogUndefinedType(UnLockType t) { engine::Log::Error("not define type:" + ToString(t)); }
std::string ProgressText(bool met, int current, int target) {
  return met ? fmt::format("<color=#00FF00>{0}</color>/{1}", current, target)
             : fmt::format("<color=#FF0000>{0}</color>/{1}", current, target);
}
}  // namespace

ShopItemInfo::ShopItemInfo(std::shared_ptr<RefShop> _refShop) : refShop(std::move(_refShop)) { Refresh(); }

void ShopItemInfo::Refresh() {
  const int id = ItemId();
  itemState = LocalSave::GetBool(UNLOCK_KEY + std::to_string(id)) ? ShopItemState::CanUse : ShopItemState::Lock;
  // Comes last so that being in use wins over the stored flag: the item with the id in use is
  // InUse even if no unlock was ever stored for it.
  if (ShopMgr::Instance().UseItemId() == id) itemState = ShopItemState::InUse;
}

void ShopItemInfo::UnLock() {
  // The flag has to be stored before Refresh, which reads it back to work out the state sent
  // below.
  LocalSave::SetBool(UNLOCK_KEY + std::to_string(ItemId()), true);
  Refresh();
  Send::SendMsg(SendType::UnLockItemSuccess, {itemState});
}

bool ShopItemInfo::HasNewItem() const {
  // The seen mark defaults to true, so a newly unlocked item counts as new until FindItem stores
  // false. Locked items and the one in use are never new.
  return itemState == ShopItemState::CanUse && LocalSave::GetBool(NEW_ITEM_KEY + std::to_string(ItemId()), true);
}

void ShopItemInfo::FindItem() { LocalSave::SetBool(NEW_ITEM_KEY + std::to_string(ItemId()), false); }

bool ShopItemInfo::CanUnLock() const {
  if (!refShop) return false;
  switch (refShop->UnLockType) {
    case UnLockType::None: return true;
    case UnLockType::Gold: return CurrencyMgr::Instance().Gold() >= refShop->Param;
    case UnLockType::Task: return TaskMgr::Instance().TaskHasComplete(refShop->Param);
  }
  // The switch has no default, so a type outside the three cases ends up here and counts as not
  // unlockable.
  LogUndefinedType(refShop->UnLockType);
  return false;
}

std::string ShopItemInfo::GetDesc() const {
  if (!refShop) return {};
  switch (refShop->UnLockType) {
    case UnLockType::None: return refShop->Desc;
    // The gold amount fills the text's placeholder; for a task below it is the task's target, not
    // its id, since Param holds the id there.
    case UnLockType::Gold: return Util::FormatIndexed(refShop->Desc, {std::to_string(refShop->Param)});
    case UnLockType::Task:
      // Without the task row there is no target to show: the text keeps its placeholder.
      if (auto task = RefTask::GetRef(refShop->Param))
        return Util::FormatIndexed(refShop->Desc, {std::to_string(task->Condition)});
      return refShop->Desc;
  }
  LogUndefinedType(refShop->UnLockType);
  return {};
}

std::string ShopItemInfo::GetDescKey() const {
  if (!refShop) return {};
  switch (refShop->UnLockType) {
    case UnLockType::None:
    case UnLockType::Gold:
    case UnLockType::Task: return refShop->Desc;
  }
  return {};
}

std::vector<std::string> ShopItemInfo::GetDescArgs() const {
  if (!refShop) return {};
  switch (refShop->UnLockType) {
    case UnLockType::None: return {};
    case UnLockType::Gold: return {std::to_string(refShop->Param)};
    case UnLockType::Task:
      // Leaves the list empty when the task row is missing, matching GetDesc, which then returns
      // the text unfilled.
      if (auto task = RefTask::GetRef(refShop->Param)) return {std::to_string(task->Condition)};
      return {};
  }
  LogUndefinedType(refShop->UnLockType);
  return {};
}

std::string ShopItemInfo::GetProgress() const {
  if (!refShop) return {};
  // The colour follows this result and not the two numbers shown. A task with 3 of 10 is red, but
  // once completed it stays green even if its counter later drops, because completion is a stored
  // flag.
  const bool met = CanUnLock();
  switch (refShop->UnLockType) {
    case UnLockType::None: return {};
    case UnLockType::Gold: return ProgressText(met, CurrencyMgr::Instance().Gold(), refShop->Param);
    case UnLockType::Task: {
      auto task = TaskMgr::Instance().GetTaskInfo(refShop->Param);
      if (!task) {
        engine::Log::Error("taskinfo is null:" + std::to_string(refShop->Param));
        return {};
      }
      return ProgressText(met, task->CurValue(), task->refTask ? task->refTask->Condition : 0);
    }
  }
  LogUndefinedType(refShop->UnLockType);
  return {};
}

UnLockItemResult ShopItemInfo::TryUnLockItem() {
  if (itemState != ShopItemState::Lock) return UnLockItemResult::Unlocked;
  if (!CanUnLock()) return UnLockItemResult::Fail;
  // The entry does not change its own state here; that happens in UnLock, reached through
  // ShopMgr's handler. Success therefore means that the request was sent.
  Send::SendMsg(SendType::TryUnLockItem, {ItemId()});
  return UnLockItemResult::Success;
}

int ShopMgr::UseItemId() const { return LocalSave::GetInt(USE_ITEM_ID, 0); }

void ShopMgr::SetUseItemId(int value) {
  LocalSave::SetInt(USE_ITEM_ID, value);
  Send::SendMsg(SendType::UseItemChange, {value});
}

void ShopMgr::Init() {
  // The list is built before the handlers are registered, so they search a filled list.
  InitList();
  Send::RegisterMsg(SendType::TryUnLockItem, BroadcastCallBack::Of(this, &ShopMgr::OnUnLockItem));
  Send::RegisterMsg(SendType::TaskComplete, BroadcastCallBack::Of(this, &ShopMgr::OnTaskComplete));
}

void ShopMgr::Clear() {
  Send::UnregisterMsg(SendType::TryUnLockItem, BroadcastCallBack::Of(this, &ShopMgr::OnUnLockItem));
  Send::UnregisterMsg(SendType::TaskComplete, BroadcastCallBack::Of(this, &ShopMgr::OnTaskComplete));
}

void ShopMgr::InitList() {
  // Builds new entries: a view that still holds an old shared pointer keeps the old entry, which
  // later refreshes of the new list do not touch.
  itemInfoList.clear();
  for (const auto& [id, ref] : RefShop::cacheMap) {
    (void)id;
    itemInfoList.push_back(std::make_shared<ShopItemInfo>(ref));
  }
}

void ShopMgr::OnUnLockItem(const SendArgs& objs) { TryUnLockItem(objs.Get<int>(0)); }

void ShopMgr::TryUnLockItem(int itemId) {
  auto info = GetItemInfo(itemId);
  if (!info) {
    engine::Log::Error("iteminfo is null:" + std::to_string(itemId));
    return;
  }
  // Checked again because this method is public and the message can come from a sender other than
  // ShopItemInfo::TryUnLockItem.
  if (!info->CanUnLock()) {
    engine::Log::Error("Condition is Fail:" + std::to_string(itemId));
    return;
  }
  info->UnLock();
}

std::shared_ptr<ShopItemInfo> ShopMgr::GetItemInfo(int itemId) const {
  for (const auto& info : itemInfoList)
    if (info->ItemId() == itemId) return info;
  return nullptr;
}

void ShopMgr::OnTaskComplete(const SendArgs& objs) {
  const int taskId = objs.Get<int>(0);
  // Loops over a copy, since UnLock sends a message whose handlers may change itemInfoList; the
  // copied pointers also keep the entries alive.
  auto list = itemInfoList;
  // Unlocks without asking CanUnLock. A task can complete inside its own constructor, before
  // TaskMgr has put it in its list, and TaskHasComplete would not find it then.
  for (auto& info : list)
    if (info->refShop && info->refShop->UnLockType == UnLockType::Task && info->refShop->Param == taskId) info->UnLock();
}

bool ShopMgr::HasNewItem() const {
  for (const auto& info : itemInfoList)
    if (info->HasNewItem()) return true;
  return false;
}
