#include "core/LocalSave.h"
#include "progression/ScoreMgr.h"
#include "progression/TaskMgr.h"
#include "progression_fixture.h"
#include "refdata/RefTask.h"
#include "support/fault_watch.h"

namespace {

class Tasks : public ProgressionTest {
 protected:
  void LoadTasks() {
    LoadTable(RefTask::cacheMap, "TaskId\tTaskType\tCondition",
              "1\tSignInDay\t3\n"
              "2\tBestScore\t500\n"
              "3\tBestScore\t100\n"
              "4\tGameTimes\t0\n"
              "5\tGradeNum\t2\n");
  }
  static TaskState State(int id) { return TaskMgr::Instance().GetTaskInfo(id)->taskState; }
};

TEST_F(Tasks, CompletionAtTheThresholdOnceAndForGood) {
  LoadTasks();
  LocalSave::SetInt("GradeNum", 2);  // already met when the list is built
  Bus bus({SendType::TaskComplete});
  TaskMgr::Instance().Init();
  EXPECT_EQ(bus.messages, (std::vector<std::string>{"TaskComplete[4]", "TaskComplete[5]"}));
  EXPECT_EQ(State(4), TaskState::Complete);  // condition 0
  EXPECT_EQ(State(1), TaskState::Doing);

  bus.Clear();
  TaskMgr::Instance().TaskValueChange(TaskType::BestScore, 100);  // equal to task 3's target
  EXPECT_EQ(LocalSave::GetInt("BestScore"), 100);
  EXPECT_EQ(bus.messages, std::vector<std::string>{"TaskComplete[3]"});
  EXPECT_EQ(TaskMgr::Instance().GetTaskInfo(2)->CurValue(), 100);
  EXPECT_EQ(TaskMgr::Instance().GetTaskInfo(1)->CurValue(), 0);  // other types are not refreshed
  LocalSave::SetInt("SignInDay", 3);
  EXPECT_EQ(TaskMgr::Instance().GetTaskInfo(1)->taskState, TaskState::Doing);  // until announced

  // The best score reaches the tasks through the bus.
  bus.Clear();
  ScoreMgr::Instance().Init();
  ScoreMgr::Instance().SetScore(600);
  EXPECT_EQ(bus.messages, std::vector<std::string>{"TaskComplete[2]"});

  // A lower counter later does not undo a completion; a restart keeps it and announces nothing.
  TaskMgr::Instance().TaskValueChange(TaskType::BestScore, 5);
  EXPECT_EQ(State(3), TaskState::Complete);
  EXPECT_TRUE(LocalSave::GetBool("TaskComplete3"));
  Restart();
  LoadTasks();
  Bus after({SendType::TaskComplete});
  TaskMgr::Instance().Init();
  EXPECT_EQ(after.messages, std::vector<std::string>{"TaskComplete[1]"});  // SignInDay 3 was stored meanwhile
  for (int id : {1, 2, 3, 4, 5}) EXPECT_TRUE(TaskMgr::Instance().TaskHasComplete(id)) << id;
  EXPECT_TRUE(Errors().empty());
}

TEST_F(Tasks, UnknownTaskAndEmptyTable) {
  testsupport::ExpectError("taskinfo is null:3");
  TaskMgr::Instance().Init();  // the task table is not loaded at start-up
  EXPECT_TRUE(TaskMgr::Instance().taskInfoList.empty());
  EXPECT_FALSE(TaskMgr::Instance().TaskHasComplete(3));
  EXPECT_EQ(TaskMgr::Instance().GetTaskInfo(3), nullptr);
  EXPECT_EQ(Errors(), std::vector<std::string>{"taskinfo is null:3"});
  TaskMgr::Instance().Clear();
  TaskMgr::Instance().TaskValueChange(TaskType::GameTimes, 4);  // nobody listens any more
  EXPECT_EQ(LocalSave::GetInt("GameTimes"), 4);
}

}  // namespace
