// A damaged store file, or a data folder that stops taking writes in the middle of a session:
// the game starts or goes on, says what happened, and keeps every value it still can.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "engine/fixtures/temp_dir.h"
#include "support/run_game.h"
#include "hardening/store_check.h"

namespace fs = std::filesystem;
using namespace testsupport;
using namespace hardening;
using testing_support::ReadAll;
using testing_support::TempDir;

namespace {

Launch Game(const fs::path& data, std::vector<std::string> more) {
  Launch l;
  l.args = {"--headless", "--data-dir", data.string(), "--seed", "1", "--today", "2024-03-01"};
  l.args.insert(l.args.end(), more.begin(), more.end());
  return l;
}

nlohmann::json Snapshot(const fs::path& p) { return nlohmann::json::parse(ReadAll(p), nullptr, false); }

std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (auto& l : lines) s += l + "\n";
  return s;
}

}  // namespace

TEST(DamagedStore, TheGameStartsSaysSoAndKeepsWhatCanBeRead) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& db)> spoil;
    std::vector<std::string> says;  // lines (in part) the start must print
    bool keepsProgress;             // the level reached before the damage is still there
    int exitCode;
  };
  const std::vector<Case> cases{
      {"garbage", [](const fs::path& db) { std::ofstream(db, std::ios::binary) << std::string(5000, '\x5a'); },
       {"prefs.db is unreadable", "moved it to", "recovered 0 values"}, false, 0},
      // The last page gone: the table's rows are all on the pages that are left.
      {"truncated",
       [](const fs::path& db) { fs::resize_file(db, fs::file_size(db) - 4096); },
       {"prefs.db is unreadable", "moved it to"}, true, 0},
      {"zero length", [](const fs::path& db) { std::ofstream(db, std::ios::binary).flush(); },
       {"prefs.db is empty (0 bytes)"}, false, 0},
      // Not a file the store can open at all: the game stops before anything is lost.
      {"a folder in its place",
       [](const fs::path& db) {
         fs::remove(db);
         fs::create_directories(db / "x");
       },
       {"cannot open the preference store"}, false, 3},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    fs::path data = tmp / "data", db = data / "prefs.db", out = tmp / "state.json";
    // Two levels won: the store says level 3.
    Outcome warm = RunGame(Game(data, {"--autoplay", "2"}));
    ASSERT_EQ(warm.code, 0) << warm.err;
    StoreRead before = ReadStoreCopy(db, tmp / "scratch");
    ASSERT_TRUE(before.ok) << before.problem;
    ASSERT_EQ(std::get<int>(before.values.at("LEVEL_ID_TOTAL")), 3);

    c.spoil(db);
    std::string spoiled = fs::is_regular_file(db) ? ReadAll(db) : "";
    Outcome o = RunGame(Game(data, {"--frames", "60", "--state-out", out.string(), "--pref", "LEVEL_ID_TOTAL"}));
    ASSERT_TRUE(o.exited) << o.Describe() << "\n" << o.err;
    EXPECT_EQ(o.code, c.exitCode) << o.err;
    std::string said = Lines(ProblemLines(o.err));
    std::vector<std::string> says = c.says;
    if (c.keepsProgress) says.push_back(fmt::format("recovered {} values", before.values.size()));
    for (auto& line : says) EXPECT_NE(said.find(line), std::string::npos) << line << " not in:\n" << said;
    if (c.exitCode != 0) continue;

    auto state = Snapshot(out);
    EXPECT_EQ(state["state"], "Main");
    EXPECT_EQ(state["prefs"]["LEVEL_ID_TOTAL"], c.keepsProgress ? nlohmann::json(3) : nlohmann::json(nullptr));
    if (said.find("moved it to") != std::string::npos) {
      EXPECT_EQ(ReadAll(data / "prefs.db.corrupt-1"), spoiled);  // kept as it was, for a look
    }
    // The fresh store is sound, and the next start opens it without a word.
    Outcome next = RunGame(Game(data, {"--frames", "1"}));
    EXPECT_EQ(next.code, 0);
    EXPECT_EQ(next.err.find("Preference store"), std::string::npos) << next.err;
  }
}

// The folder stops taking writes mid-run. Tests run as root, where a read-only folder still takes
// writes, and a file system cannot be remounted read-only under files open for writing; so the
// disk fills instead: a file size limit (RLIMIT_FSIZE, SIGXFSZ ignored) lets the store's write-ahead
// log take a few writes, then every write fails as on a full disk.
TEST(DamagedStore, ADiskThatFillsMidRunLosesNothingTheGameCanKeep) {
  TempDir tmp;
  fs::path data = tmp / "data", db = data / "prefs.db", out = tmp / "state.json";
  Outcome warm = RunGame(Game(data, {"--autoplay", "1", "--write-log", (tmp / "w1.log").string()}));
  ASSERT_EQ(warm.code, 0) << warm.err;

  // 32 KiB for the shared-memory index SQLite maps, room for a few 4 KiB pages of log after it.
  Launch full = Game(data, {"--autoplay", "4", "--write-log", (tmp / "w2.log").string(), "--state-out",
                            out.string(), "--pref", "LEVEL_ID_TOTAL"});
  full.fileSizeLimit = 40 * 1024;
  Outcome o = RunGame(full);
  ASSERT_TRUE(o.exited) << o.Describe() << "\n" << o.err;
  // It goes on: every level is still played, and it says what happened.
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_NE(o.out.find("autoplay: won 4/4 levels"), std::string::npos) << o.out;
  std::string said = Lines(ProblemLines(o.err));
  EXPECT_NE(said.find("failed (disk I/O error); changes are kept in memory"), std::string::npos) << said;
  // At quit the checkpoint empties the log, and what was kept in memory fits again.
  EXPECT_NE(said.find("changes kept in memory are written now"), std::string::npos) << said;

  StoreState want;
  for (const char* f : {"w1.log", "w2.log"}) {
    WriteLog log = ReadWriteLog(tmp / f);
    ASSERT_EQ(log.problem, "");
    for (auto& w : log.committed) Apply(want, w);
  }
  StoreRead got = ReadStoreCopy(db, tmp / "scratch");
  ASSERT_TRUE(got.ok) << got.problem;
  EXPECT_TRUE(SameState(want, got.values)) << Differences(want, got.values);
  int level = Snapshot(out)["prefs"]["LEVEL_ID_TOTAL"].get<int>();
  EXPECT_EQ(level, 6);
  EXPECT_EQ(std::get<int>(got.values.at("LEVEL_ID_TOTAL")), level);
}
