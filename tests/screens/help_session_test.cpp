// The help features end to end through the executable: a scripted session (--input) plays
// map 25 with one wrong move, undoes it with the Undo button, asks the Hint button, follows the
// hint and the rest of a winning line, and wins; the progress is then exported, imported into
// a fresh data folder, and the game there goes on at the same level with the same items.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "gameflow/HelpMgr.h"
#include "gameflow/LiveBoard.h"
#include "screens_fixture.h"
#include "support/help_moves.h"

namespace fs = std::filesystem;

namespace screentest {
namespace {

// Plays each step in the in-process game and records the same step as script lines, so that the
// executable can later repeat a line already known to win.
class HelpSession : public ScreensTest {
 protected:
  std::string script;
  void Line(const std::string& l) { script += l + "\n"; }
  // Plays a step here and writes it into the script.
  void Step(board::ActionKind kind, engine::Vector2Int tile) {
    // A plain tap needs no button. An item step first selects the item by its button, and the tap
    // on the character then uses it; any item kind other than Rotate takes the remove button.
    if (kind != board::ActionKind::Tap) {
      const char* button = kind == board::ActionKind::Rotate ? "MainWindow/btnRotation" : "MainWindow/btnRemove";
      Line("tap-ui " + UiPath("MainWindow", button));
      ASSERT_TRUE(TapUi("MainWindow", button));
    }
    Line(fmt::format("tap-char {} {}", tile.x, tile.y));
    Line("wait-idle");
    Line("wait 0.1");
    ASSERT_TRUE(TapChar(tile));
    ASSERT_TRUE(driver->WaitIdle());
    RunFor(0.1);
  }
  // The command goes through a shell, so callers quote the paths inside args themselves. With
  // piped input the exit status is that of the game, the last command in the pipe, not of echo.
  static nlohmann::json RunGame(const std::string& args, const fs::path& dir, const std::string& stdinText = "") {
    std::string cmd = (stdinText.empty() ? "" : "echo " + stdinText + " | ") + "'" + std::string(HEXODUS_BIN_DIR) +
                      "/src/app/hexodus' " + args + " > '" + (dir / "out.txt").string() + "' 2> '" +
                      (dir / "err.txt").string() + "'";
    int rc = std::system(cmd.c_str());
    std::ifstream err(dir / "err.txt");
    std::string errText((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    // EXPECT and not ASSERT, because the fatal form needs a function that returns void.
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << cmd << "\n" << errText;
    std::ifstream in(dir / "state.json");
    // With exceptions off, a missing or malformed state file gives a discarded value, for which
    // is_object() is false; runs without --state-out end this way too.
    auto j = nlohmann::json::parse(in, nullptr, false);
    // Keeps a later run that writes no state from returning this one's.
    fs::remove(dir / "state.json");
    return j;
  }
};

TEST_F(HelpSession, WrongMoveUndoHintWinThenTheProgressMovesToAFreshInstall) {
  Boot({.level = 25});
  ASSERT_TRUE(driver->WaitIdle());
  RunFor(0.1);
  Line("wait-idle");
  auto plan = testsupport::PlanHere();
  ASSERT_TRUE(plan && plan->line.solved);
  // A wrong first move: any tap off the line that does not end the play.
  auto off = testsupport::MoveOffLine(plan->board, plan->line.actions);
  ASSERT_TRUE(off);
  Line("# a wrong move, taken back");
  Step(board::ActionKind::Tap, plan->board.map.Coord(off->tile));
  ASSERT_EQ(HelpMgr::Instance().UndoDepth(), 1);
  Line("tap-ui " + UiPath("MainWindow", "MainWindow/btnUndo"));
  Line("wait 0.1");
  ASSERT_TRUE(TapUi("MainWindow", "MainWindow/btnUndo"));
  RunFor(0.1);
  ASSERT_EQ(gm().moveCount, 0);
  Line("# a hint, followed");
  Line("tap-ui " + UiPath("MainWindow", "MainWindow/btnHint"));
  ASSERT_TRUE(TapUi("MainWindow", "MainWindow/btnHint"));
  auto hint = HelpMgr::Instance().shownStep();
  ASSERT_TRUE(hint);
  Step(hint->kind, hint->tile);
  Line("# the rest of a winning line");
  // Planned again from the present board, since the hinted step has moved it on from the one the
  // first plan was made for.
  auto now = testsupport::PlanHere();
  ASSERT_TRUE(now);
  for (auto& a : now->line.actions) Step(a.kind, now->board.map.Coord(a.tile));
  ASSERT_EQ(gm().gameStatus, GameStatus::Win);
  Line("wait 1.5");
  Line("tap-ui " + UiPath("VictoryWindow", "VictoryWindow/bg/btncontinue"));
  Line("wait 0.5");
  // Read while the in-process game still exists; these are the numbers the executable has to
  // arrive at.
  const int rotates = Count(GameItemType::Rotate), clears = Count(GameItemType::Clear);
  const int moves = gm().moveCount;
  game.reset();

  // The process id keeps test runs going on at the same time in separate folders.
  fs::path dir = fs::temp_directory_path() / ("hexodus_help_session_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before the executable reads it.
  std::ofstream(dir / "session.txt") << script;
  const std::string a = "'" + (dir / "a").string() + "'", state = "'" + (dir / "state.json").string() + "'";
  auto played = RunGame("--headless --seed 1 --data-dir " + a + " --pref LEVEL_ID_TOTAL=25 --pref LEVEL_ID_TOTAL_Pre=25 "
                        "--pref LEVEL_ID_MAP=25 --input '" + (dir / "session.txt").string() + "' --state-out " + state,
                        dir);
  ASSERT_TRUE(played.is_object()) << script;
  EXPECT_EQ(played["level_total"], 26) << script;
  EXPECT_EQ(played["items"]["Rotate"], rotates);
  EXPECT_EQ(played["items"]["Clear"], clears);
  EXPECT_EQ(played["hint"]["stock"], HelpMgr::kHintStart - 1);
  // Entries count from zero, so 24 is level 25. The undone wrong move is not part of the best,
  // because the undo put moveCount back to 0.
  EXPECT_EQ(played["level_select"]["entries"][24]["best"], moves);

  RunGame("--data-dir " + a + " --export-progress '" + (dir / "progress.txt").string() + "'", dir);
  RunGame("--data-dir '" + (dir / "b").string() + "' --import-progress '" + (dir / "progress.txt").string() + "'", dir,
          "y");
  // No script and no --pref values this time, so level 26 has to come from the progress imported
  // into b.
  auto moved = RunGame("--headless --seed 1 --seconds 1 --data-dir '" + (dir / "b").string() + "' --state-out " + state, dir);
  ASSERT_TRUE(moved.is_object());
  EXPECT_EQ(moved["level_total"], 26);
  EXPECT_EQ(moved["level_map"], 26);
  EXPECT_EQ(moved["game_status"], "Playing");
  EXPECT_EQ(moved["items"], played["items"]);
  EXPECT_EQ(moved["hint"]["stock"], played["hint"]["stock"]);
  EXPECT_EQ(moved["level_select"]["entries"], played["level_select"]["entries"]);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace screentest
