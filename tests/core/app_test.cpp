// Runs the built executable as a player or a script would.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "support/run_game.h"

namespace fs = std::filesystem;

namespace {

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folders.
    // Ids are reused, so a leftover folder of the same name is removed first.
    dir = fs::temp_directory_path() / ("hexodus_app_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Exit code of one run; its stderr is kept in `err`. Every argument is ours, quoted.
  int Run(const std::string& args, const std::string& env = "") {
    // Every run is offscreen: test machines have no display.
    std::string all = args.find("--headless") == std::string::npos ? "--headless " + args : args;
    // The redirect file is the same for every run of a test, so `err` describes the latest run
    // only.
    return testsupport::RunGame(all, env, dir / "stderr.txt", err);
  }
  nlohmann::ordered_json State(const fs::path& p) {
    std::ifstream f(p);
    // With exceptions switched off, a missing or malformed file yields a discarded value instead
    // of a throw. Callers notice it because the value is not an object and matches none of the
    // expected fields.
    return nlohmann::ordered_json::parse(f, nullptr, false);
  }

  fs::path dir;
  std::string err;
};

TEST_F(AppTest, AValueWrittenInOneRunIsReadInTheNext) {
  fs::path data = dir / "data", out = dir / "state.json";
  std::string common = "--headless --frames 3 --seed 7 --today 2024-01-14 --data-dir '" + data.string() +
                       "' --state-out '" + out.string() + "'";
  // NAME=VALUE stores a preference; the bare NAME in the second run only asks for it to be
  // reported. The 12 read there can therefore only come from the data folder.
  ASSERT_EQ(Run(common + " --pref LEVEL_ID_TOTAL=12"), 0) << err;
  EXPECT_TRUE(fs::exists(data / "prefs.db"));
  auto first = State(out);
  ASSERT_TRUE(first.is_object());
  // The ordered JSON type keeps the keys as they stand in the file, which is what makes a check on
  // the first key meaningful.
  EXPECT_EQ(first.begin().key(), "state");
  EXPECT_EQ(first["state"], "Main");
  EXPECT_EQ(first["pre_state"], "Loading");
  EXPECT_EQ(first["frame"], 3);

  // Without this, a second run that wrote nothing would be judged by the first run's file.
  fs::remove(out);
  ASSERT_EQ(Run(common + " --pref LEVEL_ID_TOTAL"), 0) << err;
  EXPECT_EQ(State(out)["prefs"]["LEVEL_ID_TOTAL"], 12);
}

TEST_F(AppTest, BadOptionsPrintUsage) {
  // The dates fail for different reasons: 2024-02-30 is well formed but not in the calendar, since
  // that February has 29 days, while "tomorrow" is no date at all.
  const char* bad[] = {"--bogus", "--frames abc", "--fixed-dt 0", "--today 2024-02-30", "--today tomorrow",
                       "--seed -1"};
  for (const char* args : bad) {
    EXPECT_EQ(Run(std::string(args) + " --data-dir '" + (dir / "d").string() + "'"), 2) << args;
    EXPECT_NE(err.find("--data-dir"), std::string::npos) << args << ": " << err;
  }
  // All the refused runs named this same folder, so one check shows that none of them got as far
  // as creating the store.
  EXPECT_FALSE(fs::exists(dir / "d" / "prefs.db"));
  EXPECT_EQ(Run("--help"), 0);
}

TEST_F(AppTest, AnUnusableDataFolderStopsBeforeWritingAnything) {
  // A folder cannot be created beneath a regular file, whatever the user's permissions, so the
  // failure also occurs when the tests run as root.
  std::ofstream(dir / "plain-file") << "x";
  fs::path out = dir / "state.json";
  EXPECT_EQ(Run("--frames 1 --data-dir '" + (dir / "plain-file" / "data").string() + "' --state-out '" +
                out.string() + "'"),
            3);
  EXPECT_NE(err.find("data folder"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(AppTest, MissingResourcesAreReportedAndTheRunGoesOn) {
  // The asset root exists and has its Resources folder, but nothing in it, so the run fails on
  // loading the scene and not on finding the root.
  fs::create_directories(dir / "empty" / "Resources");
  fs::path out = dir / "state.json", log = dir / "run.log";
  EXPECT_EQ(Run("--frames 2 --data-dir '" + (dir / "data").string() + "' --state-out '" + out.string() +
                    "' --log-file '" + log.string() + "'",
                "HEXODUS_ASSETS='" + (dir / "empty").string() + "'"),
            0)
      << err;
  EXPECT_EQ(State(out)["state"], "None");
  std::ifstream f(log);
  std::stringstream s;
  s << f.rdbuf();
  EXPECT_NE(s.str().find("The scene Main could not be loaded"), std::string::npos) << s.str();
  EXPECT_NE(err.find("could not be loaded"), std::string::npos);  // problems still reach stderr
}

TEST_F(AppTest, TheConsoleShowsProblemsAndTheDataFolderKeepsTheWholeLog) {
  fs::path data = dir / "data";
  std::string common = "--frames 2 --data-dir '" + data.string() + "'";
  ASSERT_EQ(Run(common), 0) << err;
  // Start-up logs both levels, so a run without --verbose must drop the information lines from
  // stderr and still let the warnings through.
  EXPECT_EQ(err.find("[I]"), std::string::npos) << err;
  EXPECT_NE(err.find("[W]"), std::string::npos) << err;
  std::ifstream f(data / "hexodus.log");
  std::stringstream s;
  s << f.rdbuf();
  EXPECT_NE(s.str().find("[I] LoadTable:<shop> start ..."), std::string::npos) << s.str();

  ASSERT_EQ(Run(common + " --verbose"), 0) << err;
  EXPECT_NE(err.find("[I] LoadTable:<shop> start ..."), std::string::npos) << err;
}

TEST_F(AppTest, TheLanguageOptionIsKeptAsThePlayersChoice) {
  fs::path data = dir / "data", out = dir / "state.json";
  std::string common = "--frames 2 --data-dir '" + data.string() + "' --state-out '" + out.string() + "'";
  EXPECT_EQ(Run(common + " --language xx"), 2);
  EXPECT_NE(err.find("en, zh-CN, zh-TW, de"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(out));

  // Upper case is accepted and stored as "ja". The German LANG shows that the option outranks the
  // environment.
  ASSERT_EQ(Run(common + " --language JA", "LANG=de_DE.UTF-8"), 0) << err;
  EXPECT_EQ(State(out)["settings"]["language"], "ja");
  EXPECT_EQ(State(out)["language"], 22);
  EXPECT_EQ(State(out)["texts"]["level"], "レベル1");
  EXPECT_EQ(State(out)["texts"]["windows"]["MainWindow"][1], "残り4手");
  // No option this time and LANG is still German, so "ja" can only be the choice kept in the data
  // folder by the run before.
  ASSERT_EQ(Run(common, "LANG=de_DE.UTF-8"), 0) << err;
  EXPECT_EQ(State(out)["settings"]["language"], "ja");
}

TEST_F(AppTest, AScriptedTapReportsTheSoundsItStarted) {
  fs::path data = dir / "data", out = dir / "state.json", script = dir / "taps.txt";
  // Level 1: the lower figure walks up, bumps nothing and falls off the board.
  std::ofstream(script) << "wait 1\ntap-char -1 2\nwait 3\n";
  std::string common = "--data-dir '" + data.string() + "' --state-out '" + out.string() + "' --input '" +
                       script.string() + "'";
  ASSERT_EQ(Run(common), 0) << err;
  auto audio = State(out)["audio"];
  EXPECT_EQ(audio["music"], "music");
  EXPECT_EQ(audio["recent_sounds"], (nlohmann::ordered_json{"tap", "walk", "fall"})) << audio.dump();
  EXPECT_EQ(audio["sounds_started"], 3);

  // Sound and music switched off: the taps are silent and no music plays.
  fs::remove_all(data);
  ASSERT_EQ(Run(common + " --pref OpenSound=0 --pref OpenMusic=0"), 0) << err;
  audio = State(out)["audio"];
  EXPECT_EQ(audio["music"], nullptr);
  EXPECT_EQ(audio["sounds_started"], 0);
  // A braced list whose items are all pairs starting with a string is read as an object, not as an
  // array. The ordered type also compares key order, so the order here matters.
  EXPECT_EQ(State(out)["settings"], (nlohmann::ordered_json{
                                        {"music", false}, {"sound", false}, {"vibration", true}, {"language", "en"}}));
}

}  // namespace
