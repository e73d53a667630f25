// The analytics event logs in the data folder, when their file stops taking lines mid-run: the
// game says so once, keeps the lines, and writes them in order once the file takes lines again.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/engine.h"
#include "engine/fixtures/temp_dir.h"
#include "engine/log.h"
#include "sdk/services/AnalyticsServices.h"
#include "support/fault_watch.h"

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
