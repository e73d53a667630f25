// The level select: the window lists the levels reached with their best results; a pick is a
// replay that keeps the stored level numbers, runs no lesson, flags its events, records its
// best and ends back at the current level.
#include "core/GameHost.h"
#include "gameflow/HelpMgr.h"
#include "screens_fixture.h"
#include "ui/screens/LevelSelectWindow.h"

namespace screentest {
namespace {

class LevelSelectTest : public ScreensTest {
 protected:
  nlohmann::ordered_json Select() { return StateOut::Collect()["level_select"]; }
};

TEST_F(LevelSelectTest, AReplayOfALessonMapKeepsTheLevelNumbersAndComesBackToTheCurrentLevel) {
  Boot({.level = 4});
  ASSERT_TRUE(driver->WaitIdle());
  // Level 4's pointer is up: the select waits until the lesson step is done.
  ASSERT_TRUE(TapChar({-2, 3}));
  ASSERT_TRUE(driver->WaitIdle());
  Run(2);
  ASSERT_TRUE(TapUi("MainWindow", "MainWindow/btnLevels"));
  LetOpen();
  auto s = Select();
  EXPECT_EQ(s["open"], true);
  ASSERT_EQ(s["entries"].size(), 4u);  // levels 1 to 4
  EXPECT_EQ(s["entries"][1], nlohmann::ordered_json({{"level", 2}, {"best", nullptr}}));

  ASSERT_TRUE(TapUi(LevelSelectWindow::kName, "Root/bg/bg_box/grid/Level_2"));
  ASSERT_TRUE(driver->WaitForPlay());  // the window fades out
  EXPECT_FALSE(WindowMgr::Instance().IsOpen(LevelSelectWindow::kName));
  EXPECT_EQ(gm().ShownMap(), 2);
  EXPECT_FALSE(tutorial().InTutorial);  // the rotate lesson does not run
  EXPECT_EQ(gm().level_Total, 4);
  EXPECT_EQ(game->store().GetInt(SaveKeys::LEVEL_ID_TOTAL), 4);
  EXPECT_EQ(game->store().GetInt(SaveKeys::LEVEL_ID_MAP), 4);
  ASSERT_FALSE(gm().reportedEvents().empty());
  EXPECT_EQ(gm().reportedEvents().back().name, "Level_Started");
  EXPECT_EQ(gm().reportedEvents().back().level, 2);
  EXPECT_TRUE(gm().reportedEvents().back().replay);
  EXPECT_EQ(StateOut::Collect()["main_panel"]["level_text"], "Level 2");

  auto steps = Solution(1, 0);
  ASSERT_FALSE(steps.empty());
  for (auto& st : steps) {
    if (st.kind == board::ActionKind::Rotate) {
      ASSERT_TRUE(TapUi("MainWindow", "MainWindow/btnRotation"));
      Run(1);
    }
    ASSERT_TRUE(TapChar(st.tile));
    ASSERT_TRUE(driver->WaitIdle());
  }
  EXPECT_EQ(gm().gameStatus, GameStatus::Win);
  EXPECT_TRUE(gm().reportedEvents().back().replay);
  EXPECT_EQ(game->store().GetInt(SaveKeys::LEVEL_ID_TOTAL), 4);
  EXPECT_EQ(game->store().GetInt(SaveKeys::LEVEL_ID_MAP), 4);
  EXPECT_EQ(GameMgr::BestMoves(2), gm().moveCount);
  EXPECT_EQ(Select()["entries"][1]["best"], gm().moveCount);

  driver->ContinueVictory();
  EXPECT_FALSE(gm().IsReplay());
  EXPECT_EQ(gm().ShownMap(), 4);
  EXPECT_EQ(gm().level_Total, 4);
  EXPECT_FALSE(gm().reportedEvents().back().replay);
  EXPECT_EQ(Select()["replay"], nullptr);
}

}  // namespace
}  // namespace screentest
