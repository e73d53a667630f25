// Tasks and their targets (table refdata/task).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "refdata/RefBase.h"

// What a task counts. The counter of a type is the stored integer under the type's name.
enum class TaskType { Nothing = 0, SignInDay = 1, GradeNum = 2, BestScore = 3, GameTimes = 4, ReliveTimes = 5 };
template <>
struct EnumMeta<TaskType> {
  static constexpr std::string_view name = "TaskType";
  static constexpr std::array<EnumMember, 6> members{{{"Nothing", 0},
                                                      {"SignInDay", 1},
                                                      {"GradeNum", 2},
                                                      {"BestScore", 3},
                                                      {"GameTimes", 4},
                                                      {"ReliveTimes", 5}}};
};
std::string ToString(TaskType t);

class RefTask : public RefBase {
 public:
  static constexpr std::string_view kRefName = "RefTask";
  static std::shared_ptr<RefTask> Create() { return std::make_shared<RefTask>(); }
  static inline RefStore<int32_t, RefTask> cacheMap;

  int32_t TaskId = 0;
  ::TaskType TaskType = ::TaskType::Nothing;
  // The target value of the counter.
  int32_t Condition = 0;

  std::string GetFirstKeyName() const override { return "TaskId"; }
  std::string_view RefName() const override { return kRefName; }
  void LoadByLine(const RowMap& _value, int _line) override;

  static std::shared_ptr<RefTask> GetRef(int32_t taskId);
};
