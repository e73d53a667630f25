// Hints and undo on the shipped maps, played through the whole game: following hints from the
// start wins every map within its budget; after a bad move hints win again when the solver says
// a win is left and say "no way" when it says none is; and undo after each move of a winning
// line brings the exit snapshot back to what it was before that move.
#include "board/Lessons.h"
#include "core/GameHost.h"
#include "gameflow/HelpMgr.h"
#include "gameflow/LiveBoard.h"
#include "gameflow/TutorialMgr.h"
#include "gameflow/play_fixture.h"
#include "support/help_moves.h"

using engine::Vector2Int;
using namespace playtest;

namespace {

class HelpTest : public PlayTest {
 protected:
  HelpMgr& help() { return HelpMgr::Instance(); }

  // Runs frames until the board is at rest and the help has taken it.
  void Settle() {
    ASSERT_TRUE(driver.WaitIdle());
    game->RunFrames(2);
  }

  // Plays one step as a player would: the item (selected as its button does), then the tap.
  void Play(board::ActionKind kind, Vector2Int tile) {
    if (kind != board::ActionKind::Tap) {
      ASSERT_TRUE(gm().itemProxy->TrySelectItem(kind == board::ActionKind::Rotate ? GameItemType::Rotate
                                                                                   : GameItemType::Clear));
      game->RunFrames(1);
    }
    Tap(tile);
    Settle();
  }

  // Asks for hints and follows them until the level is won; false with the reason otherwise.
  ::testing::AssertionResult FollowHints() {
    for (int step = 0; step < 100; ++step) {
      if (gm().gameStatus == GameStatus::Win) return ::testing::AssertionSuccess();
      if (gm().isResultGames) return ::testing::AssertionFailure() << "lost after " << step << " hints";
      HelpMgr::HintResult r = help().ShowHint();
      if (r != HelpMgr::HintResult::Shown)
        return ::testing::AssertionFailure() << "hint " << step << " gave " << int(r);
      auto s = *help().shownStep();
      Play(s.kind, s.tile);
      if (HasFatalFailure()) return ::testing::AssertionFailure() << "a step could not be played";
    }
    return ::testing::AssertionFailure() << "no win after 100 hints";
  }

  // The snapshot as --state-out writes it, without the clock.
  static nlohmann::ordered_json Snapshot() {
    auto j = StateOut::Collect();
    j.erase("frame");
    j.erase("time");
    return j;
  }

  void StartMap(int map) {
    gm().level_Total = map;
    gm().level_Map = map;
    gm().level_Total_Pre = map;
    TutorialMgr::Instance().isShowInSameLevel = false;
    WindowMgr::Instance().CloseWindow(ResultWindows::kVictory);
    WindowMgr::Instance().CloseWindow(ResultWindows::kDefeat);
    gm().LoadLevel();
    driver.WaitForPlay();
    game->RunFrames(2);  // the level's tutorial step
    if (driver.DismissPopups()) game->RunSeconds(1.0f);  // the rating prompt of map 8
    Settle();
  }
  // A new player's items, as the maps are checked with.
  void CheckedItems(int map) {
    auto items = board::CheckItems(map);
    gm().itemProxy->GetItemByType(GameItemType::Rotate)->SetItemCount(items.rotates);
    gm().itemProxy->GetItemByType(GameItemType::Clear)->SetItemCount(items.clears);
    game->RunFrames(1);
  }
};

TEST_F(HelpTest, FollowingHintsFromTheStartWinsEveryShippedMap) {
  help().SetHintStock(1000);
  for (int map = 1; map <= gm().MaxLevelCount; ++map) {
    SCOPED_TRACE("map " + std::to_string(map));
    StartMap(map);
    CheckedItems(map);
    const int budget = gm().leftMoveCount;
    ASSERT_TRUE(FollowHints());
    EXPECT_LE(gm().moveCount, budget);
  }
  EXPECT_LT(help().HintStock(), 1000);  // each hint shown spent one
}

// Autoplay turns the search of each rest ahead off; a hint asked for meanwhile is searched on
// the spot and shows the same step, and autoplay leaves the setting as it found it.
TEST_F(HelpTest, WithoutTheSearchAheadAHintIsSearchedWhenAskedAndShowsTheSameStep) {
  help().SetHintStock(1000);
  help().SetSearchAhead(false);
  for (int map : {3, 16, 28, 40}) {
    SCOPED_TRACE("map " + std::to_string(map));
    StartMap(map);
    CheckedItems(map);
    auto plan = testsupport::PlanHere();
    ASSERT_TRUE(plan && plan->line.solved && !plan->line.actions.empty());
    ASSERT_EQ(help().ShowHint(), HelpMgr::HintResult::Shown);
    const board::Action first = plan->line.actions.front();
    EXPECT_EQ(help().shownStep()->kind, first.kind);
    EXPECT_EQ(help().shownStep()->tile, plan->board.map.Coord(first.tile));
  }
  driver.Autoplay(1);
  EXPECT_FALSE(help().searchAhead());
  help().SetSearchAhead(true);
  driver.Autoplay(1);
  EXPECT_TRUE(help().searchAhead());
}

TEST_F(HelpTest, AfterABadMoveHintsWinWhenAWinIsLeftAndSayNoWayOtherwise) {
  help().SetHintStock(1000);
  int stillWon = 0, noWay = 0;
  for (int map = 1; map <= gm().MaxLevelCount; ++map) {
    SCOPED_TRACE("map " + std::to_string(map));
    StartMap(map);
    CheckedItems(map);
    auto plan = testsupport::PlanHere();
    ASSERT_TRUE(plan && plan->line.solved);
    const LiveBoard::Board* b = &plan->board;
    auto bad = testsupport::MoveOffLine(*b, plan->line.actions);
    if (!bad) continue;
    Play(bad->kind, b->map.Coord(bad->tile));
    ASSERT_FALSE(gm().isResultGames);
    auto after = testsupport::PlanHere();
    ASSERT_TRUE(after);
    if (after->line.solved) {
      ASSERT_TRUE(FollowHints());
      ++stillWon;
    } else {
      int stock = help().HintStock();
      EXPECT_EQ(help().ShowHint(), HelpMgr::HintResult::NoWay);
      EXPECT_EQ(help().HintStock(), stock);  // a "no way" costs nothing
      auto s = StateOut::Collect();
      EXPECT_EQ(s["hint"]["no_way"], true);
      EXPECT_EQ(s["hint"]["step"], nullptr);
      ++noWay;
    }
  }
  // The maps have room for both outcomes.
  EXPECT_GT(stillWon, 0);
  EXPECT_GT(noWay, 0);
}

TEST_F(HelpTest, UndoAfterEachMoveOfEveryShippedSolutionRestoresTheSnapshot) {
  for (int map = 1; map <= gm().MaxLevelCount; ++map) {
    SCOPED_TRACE("map " + std::to_string(map));
    StartMap(map);
    CheckedItems(map);
    auto plan = testsupport::PlanHere();
    ASSERT_TRUE(plan && plan->line.solved);
    const LiveBoard::Board* b = &plan->board;
    const board::Solution& sol = plan->line;
    for (size_t i = 0; i < sol.actions.size(); ++i) {
      const board::Action& a = sol.actions[i];
      SCOPED_TRACE(std::string(board::ActionName(a.kind)) + " " + b->map.Coord(a.tile).ToString());
      auto before = Snapshot();
      const bool lesson = TutorialMgr::Instance().InTutorial;
      Play(a.kind, b->map.Coord(a.tile));
      if (gm().gameStatus == GameStatus::Win || TutorialMgr::Instance().InTutorial) {
        // A won play is over, and a lesson's step (the hammer lesson begins with a move) runs
        // on without undo.
        EXPECT_FALSE(help().CanUndo());
        continue;
      }
      ASSERT_EQ(help().UndoDepth(), before["undo_depth"].get<int>() + 1);
      ASSERT_TRUE(help().Undo());
      Settle();
      auto undone = Snapshot();
      if (lesson) {
        // The lesson's step ended with the move; its pointer does not come back.
        for (auto* k : {"tutorial", "main_panel"}) {
          before.erase(k);
          undone.erase(k);
        }
      }
      // A rule caption is told once and goes on the first tap: undo does not tell it again.
      before.erase("caption");
      undone.erase("caption");
      ASSERT_EQ(undone.dump(1), before.dump(1));
      Play(a.kind, b->map.Coord(a.tile));
    }
    EXPECT_EQ(gm().gameStatus, GameStatus::Win);
  }
}

TEST_F(HelpTest, UndoWaitsForRestAndTheHistoryEndsWithTheLevel) {
  LoadLevel("budget 5\ntile 0 0\ntile 1 0\ntile 2 0\nchar white 0 0 1\nchar white 2 0 3\n");
  EXPECT_FALSE(help().CanUndo());
  Tap({0, 0});
  EXPECT_FALSE(help().CanUndo());  // still walking
  Settle();
  ASSERT_EQ(gm().moveCount, 1) << StateOut::Collect().dump(1);
  EXPECT_TRUE(help().CanUndo()) << StateOut::Collect().dump(1);
  EXPECT_EQ(help().UndoDepth(), 1);
  gm().LoadLevel();  // a restart
  Settle();
  EXPECT_EQ(help().UndoDepth(), 0);
  EXPECT_FALSE(help().Undo());
}

}  // namespace
