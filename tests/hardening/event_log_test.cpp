// The analytics event logs in the data folder, when their file stops taking lines mid-run: the
// game says so once, keeps the lines, and writes them in order once the file takes lines again.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "engine/engine.h"
#include "engine/fixtures/temp_dir.h"
#include "engine/log.h"
#include "sdk/services/AnalyticsServices.h"
#include "support/run_game.h"

namespace fs = std::filesystem;

TEST(EventLogFile, LinesTheFileRefusesAreKeptAndWrittenLater) {
  testsupport::ExpectError("the file takes no more lines");
  engine::ScopedLogCapture logs;
  engine::Engine e;
  testing_support::TempDir tmp;
  sdk_services::EventLog log("test");
  ASSERT_TRUE(log.SetFolder(tmp.path()));
  const fs::path file = tmp / "events-test.jsonl", aside = tmp / "aside";
  log.Append("a");

  // The path stops being a file the game can write (as root, a folder in its place is what
  // refuses every write).
  fs::rename(file, aside);
  fs::create_directory(file);
  log.Append("b");
  log.Append("c");
  EXPECT_EQ(log.unwritten(), 2u);
  EXPECT_EQ(logs.Count("takes no more lines"), 1);

  fs::remove(file);
  fs::rename(aside, file);
  log.Append("d");
  EXPECT_EQ(log.unwritten(), 0u);
  std::istringstream lines(testing_support::ReadAll(file));
  std::string names;
  for (std::string line; std::getline(lines, line);) names += nlohmann::json::parse(line)["name"].get<std::string>();
  EXPECT_EQ(names, "abcd");
}

// A headless run of a given date stamps its events with the game's own clock: that date's
// midnight plus the time the game loop has run, not the wall clock's few real seconds.
TEST(EventLogFile, AHeadlessRunStampsEventsWithTheGamesClock) {
  testing_support::TempDir tmp;
  testsupport::Launch l;
  // A store install, so the level events reach the product-analytics log too.
  l.args = {"--headless", "--mute", "--data-dir", tmp.path().string(), "--seed", "1", "--today", "2024-06-01",
            "--install-source", "com.android.vending", "--autoplay", "1"};
  auto o = testsupport::RunGame(l);
  ASSERT_TRUE(o.exited && o.code == 0) << o.Describe() << o.err;
  std::vector<std::string> stamps;
  for (auto& f : fs::directory_iterator(tmp.path())) {
    if (f.path().extension() != ".jsonl") continue;
    std::istringstream lines(testing_support::ReadAll(f.path()));
    for (std::string line; std::getline(lines, line);) stamps.push_back(nlohmann::json::parse(line)["time"]);
  }
  ASSERT_FALSE(stamps.empty());
  std::sort(stamps.begin(), stamps.end());
  EXPECT_EQ(stamps.front(), "2024-06-01T00:00:00Z");
  // Winning level 1 takes the game several seconds (the run takes about one).
  EXPECT_GT(stamps.back(), "2024-06-01T00:00:04Z");
  EXPECT_LT(stamps.back(), "2024-06-01T00:10:00Z");
}
