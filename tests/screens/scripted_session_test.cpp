// A scripted session of the executable (--input) that plays the first three levels through the
// user interface, the rotate lesson included, and stops on level 4; its exit snapshot
// (--state-out) reports the screens. The moves come from the level tool's solver on the shipped
// maps, so the session follows the maps as they are redesigned.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "screens_fixture.h"
#include "support/run_game.h"

namespace fs = std::filesystem;

namespace screentest {
namespace {

class ScriptedSession : public ScreensTest {
 protected:
  std::string script;
  int rotatesUsed = 0;

  void Line(const std::string& l) { script += l + "\n"; }
  void TapChar(engine::Vector2Int v) {
    Line("tap-char " + std::to_string(v.x) + " " + std::to_string(v.y));
    Line("wait-idle");
  }
  // The moves of a level, then the victory window's continue.
  void Play(const std::vector<Step>& steps) {
    ASSERT_FALSE(steps.empty()) << "no solution for level " << gm().level_Total;
    for (const Step& s : steps) {
      ASSERT_NE(s.kind, board::ActionKind::Clear);  // the hammer is not unlocked yet
      if (s.kind == board::ActionKind::Rotate) {
        Line("tap-ui " + UiPath("MainWindow", "MainWindow/btnRotation"));
        ++rotatesUsed;
      }
      TapChar(s.tile);
    }
    Line("wait 1.5");
    Line("tap-ui " + UiPath("VictoryWindow", "VictoryWindow/bg/btncontinue"));
    Line("wait 0.5");
  }
};

TEST_F(ScriptedSession, PlaysLevelsOneToThreeThroughTheScreensAndStopsOnLevelFour) {
  // Worked out on the same maps in this process.
  Boot({.level = 1});
  Line("# level 1: the pointer is up; any first tap takes it down");
  Play(Solution());
  Boot({.level = 2});
  Line("# level 2: the rotate lesson on its tile, then taps only");
  Line("tap-ui " + UiPath("MainWindow", "MainWindow/btnRotation"));
  Line("tap-char 0 2");
  Line("wait-idle");
  ASSERT_TRUE(ScreensTest::TapUi("MainWindow", "MainWindow/btnRotation"));
  ASSERT_TRUE(ScreensTest::TapChar(TutorialMgr::kRotateLessonTile));
  ASSERT_TRUE(driver->WaitIdle());
  Play(Solution());
  Boot({.level = 3});
  Line("# level 3, with the Rotate item in hand");
  Play(Solution(1, 0));
  Boot({.level = 4});
  const int budget4 = Budget();
  game.reset();

  fs::path dir = fs::temp_directory_path() / ("hexodus_session_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "session.txt") << script;
  std::string errText;
  int rc = testsupport::RunGame("--headless --seed 1 --data-dir '" + (dir / "data").string() + "' --input '" +
                                    (dir / "session.txt").string() + "' --state-out '" + (dir / "state.json").string() + "'",
                                "", errText);
  ASSERT_EQ(rc, 0) << errText << "\n" << script;

  std::ifstream in(dir / "state.json");
  auto s = nlohmann::json::parse(in, nullptr, false);
  fs::remove_all(dir);
  ASSERT_TRUE(s.is_object());
  EXPECT_EQ(s["level_total"], 4);
  EXPECT_EQ(s["level_map"], 4);
  EXPECT_EQ(s["game_status"], "Playing");
  EXPECT_EQ(s["items"]["Rotate"], 1 - rotatesUsed);  // the lesson does not spend it
  EXPECT_EQ(s["open_windows"], nlohmann::json::array({"MainWindow"}));

  // Level 4's pointer is up, so the rotate button revealed on level 2 waits hidden.
  auto& t = s["tutorial"];
  EXPECT_EQ(t["InTutorial"], true);
  EXPECT_EQ(t["isItem"], false);
  EXPECT_EQ(t["pointer"]["shown"], true);
  EXPECT_EQ(t["pointer"]["tile"], nlohmann::json::array({-2, 3}));
  auto& p = s["main_panel"];
  EXPECT_EQ(p["level_text"], "Level 4");
  EXPECT_EQ(p["moves_text"], std::to_string(budget4) + " Moves");
  EXPECT_EQ(p["item_hint"], nullptr);
  EXPECT_EQ(p["rotation"]["unlocked"], true);
  EXPECT_EQ(p["rotation"]["visible"], false);
  EXPECT_EQ(p["rotation"]["count_text"], std::to_string(1 - rotatesUsed));
  EXPECT_EQ(p["remove"]["unlocked"], false);
  EXPECT_EQ(s["rate_count"], 0);
}

}  // namespace
}  // namespace screentest
