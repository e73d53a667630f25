/*
 * Copies the cells of one table row into the typed fields of RefShop, RefSign and RefTask, and
 * finds rows by integer key in the static cacheMap of each class. All three GetRef methods share
 * one lookup, which logs an unknown key and returns nullptr, so callers must test the result.
 */
#include "engine/engine.h"
#include "refdata/RefShop.h"
#include "refdata/RefSign.h"
#include "refdata/RefTask.h"

namespace {
// The stores are never cleared in the game; a test harness boots a fresh game in one process.
const engine::AutoReset resetStores([] {
  RefShop::cacheMap.clear();
  RefSign::cacheMap.clear();
  RefTask::cacheMap.clear();
});

template <class T>
std::shared_ptr<T> Lookup(int32_t id) {
  // Returning *r hands out shared ownership, so a row a caller holds outlives a later clear of the
  // map.
  if (auto* r = T::cacheMap.Find(id)) return *r;
  engine::Log::Error(fmt::format("error {} key:{}", T::kRefName, id));
  return nullptr;
}
}  // namespace

std::string ToString(UnLockType t) { return EnumName(t); }
std::string ToString(RewardType t) { return EnumName(t); }
std::string ToString(TaskType t) { return EnumName(t); }

void RefShop::LoadByLine(const RowMap& _value, int _line) {
  // The getters below take only a column name, so the base must be given the row first.
  RefBase::LoadByLine(_value, _line);
  ItemId = GetInt("ItemId");
  // The leading :: is needed because the member of the same name hides the enum type inside the
  // class.
  UnLockType = GetEnum<::UnLockType>("UnLockType");
  Param = GetInt("Param");
  Desc = GetString("Desc");
}
std::shared_ptr<RefShop> RefShop::GetRef(int32_t itemID) { return Lookup<RefShop>(itemID); }

void RefSign::LoadByLine(const RowMap& _value, int _line) {
  RefBase::LoadByLine(_value, _line);
  Day = GetInt("Day");
  RewardType = GetEnum<::RewardType>("RewardType");
  RewardNum = GetInt("RewardNum");
}
std::shared_ptr<RefSign> RefSign::GetRef(int32_t day) { return Lookup<RefSign>(day); }

void RefTask::LoadByLine(const RowMap& _value, int _line) {
  RefBase::LoadByLine(_value, _line);
  TaskId = GetInt("TaskId");
  TaskType = GetEnum<::TaskType>("TaskType");
  Condition = GetInt("Condition");
}
std::shared_ptr<RefTask> RefTask::GetRef(int32_t taskId) { return Lookup<RefTask>(taskId); }
