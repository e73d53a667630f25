// Tasks: a stored counter (named after the task type, written by whoever counts that thing)
// reaching a threshold. Completion is stored per task, announced once (TaskComplete [task id])
// and never undone.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/Send.h"
#include "core/Singleton.h"
#include "refdata/RefTask.h"

enum class TaskState { Doing = 0, Complete = 1 };

class TaskInfo {
 public:
  static constexpr const char* TASK_COMPLETE = "TaskComplete";

  std::shared_ptr<RefTask> refTask;
  TaskState taskState = TaskState::Doing;
  int m_curValue = 0;

  // Refreshes at once, so a counter that already meets the target completes the task here.
  explicit TaskInfo(std::shared_ptr<RefTask> _refTask);

  // State from the stored flag, then the counter from the store.
  void Refresh();
  void CompleteTask();
  int CurValue() const { return m_curValue; }
  void SetCurValue(int value);
  std::string CompleteKey() const;
};

class TaskMgr : public Singleton<TaskMgr> {
 public:
  std::vector<std::shared_ptr<TaskInfo>> taskInfoList;

  void Init();
  void Clear();
  // One entry per task row, in table order.
  void InitList();
  // objs[0]: the TaskType whose counter changed.
  void OnTaskValueChange(const SendArgs& objs);
  // Stores `value` as the counter of `taskType` and announces it.
  void TaskValueChange(TaskType taskType, int value);
  bool TaskHasComplete(int taskId);
  // The first entry with that id, or null.
  std::shared_ptr<TaskInfo> GetTaskInfo(int taskId) const;
};
