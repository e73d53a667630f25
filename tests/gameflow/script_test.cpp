// Scripted sessions (--input), the play's exit snapshot (--state-out) and the executable's
// --autoplay.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "driver/PlayState.h"
#include "gameflow/play_fixture.h"
#include "ui/BaseWindow.h"
#include "support/run_game.h"

using engine::Vector2Int;
using namespace playtest;

namespace {

class ScriptTest : public PlayTest {
 protected:
  // Gives the empty string when the script ran through and the driver's error text otherwise, so
  // one comparison checks success and shows the reason on failure. A null `quit` is passed on when
  // the caller does not ask.
  std::string Run(const std::string& script, bool* quit = nullptr) {
    std::string error;
    bool ok = driver.RunScript(script, error, quit);
    return ok ? "" : error;
  }
};

// Either character can leave with one tap, so two moves empty the board and win with three of the
// five moves left.
const char* kLevel = "budget 5\ntile 0 0\ntile 0 1\ntile 1 0\nchar white 0 0 Upper\nchar white 1 0 Upper\n";

TEST_F(ScriptTest, ASessionTapsWaitsAndQuits) {
  LoadLevel(kLevel);
  // Taken before the script starts: the first tap moves only the character on (0,0), so this point
  // still hits the one on (1,0) later.
  auto p = PlayDriver::CharScreenPoint({1, 0});
  ASSERT_TRUE(p);
  float t0 = engine::engine().time().time;
  bool quit = false;
  EXPECT_EQ(Run("# two moves\n\nwait-idle\ntap-char 0 0\nwait 0.5\nwait-idle\n  tap-screen " + std::to_string(p->x) +
                    " " + std::to_string(p->y) + "\nwait-idle\nquit\nwait 100\n",
                &quit),
            "");
  EXPECT_TRUE(quit);
  EXPECT_EQ(gm().moveCount, 2);
  EXPECT_EQ(gm().gameStatus, GameStatus::Win);
  // Measured in game time. The `wait 100` after `quit` would alone push this past 20 seconds, so
  // the bound shows that the script ended at `quit`.
  EXPECT_LT(engine::engine().time().time - t0, 20.0f);
}

TEST_F(ScriptTest, ABadLineStopsWithItsNumberAndTheReason) {
  LoadLevel(kLevel);
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"jump 1 2", "line 1: unknown command \"jump\""},
      {"wait", "line 1: \"wait\" takes one value"},
      {"wait -1", "line 1: \"-1\" is not a number of seconds"},
      {"\n# nothing here\ntap-char 9 9", "line 3: no character stands on tile (9, 9)"},
      {"tap-tile 0 x", "line 1: \"0 x\" is not a tile coordinate"},
      {"wait-idle now", "line 1: \"wait-idle\" takes 0 values"},
      {"tap-ui", "line 1: \"tap-ui\" needs the path"},
      {"tap-ui No/Such/Thing", "line 1: no active object at \"No/Such/Thing\""},
  };
  for (const Case& c : cases) {
    std::string error = Run(c.script);
    // rfind from position 0 can match only at the start, so each expected text is a prefix and the
    // full message may go on after it.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.script << " -> " << error;
  }
  EXPECT_EQ(gm().moveCount, 0);
}

TEST_F(ScriptTest, TapUiPressesTheControlAtThatPath) {
  LoadLevel(kLevel);
  // Spends a move first, so that the counter falling from 1 to 0 proves the restart happened.
  Tap({0, 0});
  ASSERT_TRUE(driver.WaitIdle());
  ASSERT_EQ(gm().moveCount, 1);
  auto win = WindowMgr::Instance().GetWindow("MainWindow");
  ASSERT_TRUE(win && win->gameObject());
  engine::Transform* restart = win->gameObject()->transform().Find("MainWindow/btnRestart");
  ASSERT_TRUE(restart);
  std::string path;
  // Climbs from the button to the root, putting each name in front, which gives a root-first path
  // without a trailing slash. Find above searches from the window's own transform, so its shorter
  // path is not the full one.
  for (engine::Transform* t = restart; t; t = t->parent()) path = t->gameObject()->name() + (path.empty() ? "" : "/") + path;
  EXPECT_EQ(Run("tap-ui " + path + "\n"), "");
  EXPECT_EQ(gm().moveCount, 0);  // the main screen's restart
  EXPECT_EQ(gm().leftMoveCount, 5);
}

TEST_F(ScriptTest, TheSnapshotNamesLevelsMovesItemsAndEveryCharacter) {
  LoadLevel(kLevel);
  Tap({0, 0});
  // Taken right after the tap, without waiting for rest: the move is already counted, while the
  // tapped character is still listed on its starting tile, so both characters are expected.
  auto j = PlayState::Snapshot();
  EXPECT_EQ(j["level_total"], 3);
  EXPECT_EQ(j["level_map"], 1);
  EXPECT_EQ(j["left_moves"], 4);
  EXPECT_EQ(j["move_count"], 1);
  EXPECT_EQ(j["game_status"], "Playing");
  EXPECT_EQ(j["items"]["Rotate"], 1);
  EXPECT_EQ(j["items"]["Clear"], 1);
  EXPECT_EQ(j["click_status"], "Normal");
  ASSERT_EQ(j["characters"].size(), 2u);
  auto& c = j["characters"][0];
  EXPECT_EQ(c["name"], "white_1");
  EXPECT_EQ(c["tile"], nlohmann::ordered_json::array({0, 0}));
  EXPECT_EQ(c["type"], "White");
  EXPECT_EQ(c["direction"], "Upper");
  EXPECT_EQ(c["status"], "Idle");
  EXPECT_EQ(c["locked"], true);
  // The same values are in the exit snapshot.
  auto all = game->host().State();
  EXPECT_EQ(all["move_count"], 1);
  EXPECT_EQ(all["max_level_count"], gm().MaxLevelCount);
}

// Runs the built executable and returns its exit code; both of its outputs in `out`.
int RunHexodus(const std::string& args, std::string& out) {
  auto o = testsupport::RunGameShell(args);
  out = o.out + o.err;
  // -1 stands for a run that did not exit normally, which neither expected code, 0 or 2, can
  // match.
  return o.exited ? o.code : -1;
}

TEST(HexodusCommandLine, AutoplayAndInputReportThroughTheExitCode) {
  // The process id keeps test processes running at the same time out of each other's directory.
  auto dir = std::filesystem::temp_directory_path() / ("hexodus_play_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string out;
  int rc = RunHexodus("--headless --data-dir " + dir.string() + " --seed 3 --autoplay 2 --state-out " + (dir / "s.json").string() +
                          " --log-file " + (dir / "log.txt").string(),
                      out);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("autoplay: won 2/2 levels"), std::string::npos) << out;
  std::ifstream s(dir / "s.json");
  auto j = nlohmann::json::parse(s, nullptr, false);
  // The new data directory holds no progress, so play starts at level 1 and two wins lead to 3.
  EXPECT_EQ(j["level_total"], 3);
  EXPECT_TRUE(j.contains("characters"));

  std::ofstream(dir / "bad.txt") << "wait-idle\nfly away\n";
  out.clear();
  rc = RunHexodus("--headless --data-dir " + dir.string() + " --input " + (dir / "bad.txt").string() + " --log-file " +
                      (dir / "log.txt").string(),
                  out);
  EXPECT_EQ(rc, 2);
  EXPECT_NE(out.find("line 2: unknown command \"fly\""), std::string::npos) << out;
  std::filesystem::remove_all(dir);
}

}  // namespace
