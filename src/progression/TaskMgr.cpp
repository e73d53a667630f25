/*
 * Tracks stored counters against task targets. A TaskValueChange message makes TaskMgr refresh the
 * tasks of that type; each rereads its flag and counter, and one that reaches its target stores
 * its completion and sends TaskComplete. The message carries no value, so the counter must be
 * stored before it is sent.
 */
#include "progression/TaskMgr.h"

#include "core/LocalSave.h"
#include "engine/log.h"

TaskInfo::TaskInfo(std::shared_ptr<RefTask> _refTask) : refTask(std::move(_refTask)) { Refresh(); }

std::string TaskInfo::CompleteKey() const {
  return std::string(TASK_COMPLETE) + std::to_string(refTask ? refTask->TaskId : 0);
}

void TaskInfo::Refresh() {
  if (!refTask) return;
  // The state is set before the counter, because SetCurValue completes a task only while it is
  // Doing.
  taskState = LocalSave::GetBool(CompleteKey()) ? TaskState::Complete : TaskState::Doing;
  SetCurValue(LocalSave::GetInt(refTask->TaskType, 0));
}

void TaskInfo::SetCurValue(int value) {
  m_curValue = value;
  if (refTask && taskState == TaskState::Doing && value >= refTask->Condition) CompleteTask();
}

void TaskInfo::CompleteTask() {
  if (!refTask) return;
  // Stored before Refresh, which would otherwise find the task still Doing with its target met and
  // call CompleteTask again without end.
  LocalSave::SetBool(CompleteKey(), true);
  Refresh();  // now Complete: the nested value update completes nothing
  Send::SendMsg(SendType::TaskComplete, {refTask->TaskId});
}

void TaskMgr::Init() {
  InitList();
  Send::RegisterMsg(SendType::TaskValueChange, BroadcastCallBack::Of(this, &TaskMgr::OnTaskValueChange));
}

void TaskMgr::Clear() {
  Send::UnregisterMsg(SendType::TaskValueChange, BroadcastCallBack::Of(this, &TaskMgr::OnTaskValueChange));
}

void TaskMgr::InitList() {
  taskInfoList.clear();
  for (const auto& [id, ref] : RefTask::cacheMap) {
    (void)id;
    // The constructor may complete a task and send TaskComplete before this entry is in the list,
    // so a listener cannot look it up yet.
    taskInfoList.push_back(std::make_shared<TaskInfo>(ref));
  }
}

void TaskMgr::OnTaskValueChange(const SendArgs& objs) {
  TaskType type = objs.Get<TaskType>(0);
  // A copy: a completion may reach code that rebuilds the list.
  auto list = taskInfoList;
  for (auto& info : list)
    if (info->refTask && info->refTask->TaskType == type) info->Refresh();
}

void TaskMgr::TaskValueChange(TaskType taskType, int value) {
  // Stored first, since OnTaskValueChange reads the counter from the store.
  LocalSave::SetInt(taskType, value);
  Send::SendMsg(SendType::TaskValueChange, {taskType});
}

bool TaskMgr::TaskHasComplete(int taskId) {
  auto info = GetTaskInfo(taskId);
  if (!info) {
    engine::Log::Error("taskinfo is null:" + std::to_string(taskId));
    return false;
  }
  return info->taskState == TaskState::Complete;
}

std::shared_ptr<TaskInfo> TaskMgr::GetTaskInfo(int taskId) const {
  for (const auto& info : taskInfoList)
    if (info->refTask && info->refTask->TaskId == taskId) return info;
  return nullptr;
}
