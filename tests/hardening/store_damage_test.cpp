// A damaged store file, or a data folder that stops taking writes in the middle of a session:
// the game starts or goes on, says what happened, and keeps every value it still can.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <sqlite3.h>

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
  more.insert(more.begin(), {"--today", "2024-03-01"});
  return Headless(data, more);
}

nlohmann::json Snapshot(const fs::path& p) { return nlohmann::json::parse(ReadAll(p), nullptr, false); }

// Runs SQL on the store file as another program would; the first column of the last row.
std::string Sql(const fs::path& db, const std::string& sql) {
  sqlite3* h = nullptr;
  std::string last;
  if (sqlite3_open(db.c_str(), &h) == SQLITE_OK)
    sqlite3_exec(
        h, sql.c_str(),
        [](void* out, int n, char** cols, char**) {
          if (n > 0 && cols[0]) *static_cast<std::string*>(out) = cols[0];
          return 0;
        },
        &last, nullptr);
  sqlite3_close(h);
  return last;
}

// Changes one byte of the key `key` in the key index, leaving the table as it was.
void SpoilIndexEntry(const fs::path& db, const std::string& key) {
  Sql(db, "PRAGMA wal_checkpoint(TRUNCATE)");
  int page = std::stoi(Sql(db, "SELECT rootpage FROM sqlite_master WHERE name = 'sqlite_autoindex_kv_1'"));
  int size = std::stoi(Sql(db, "PRAGMA page_size"));
  std::string bytes = ReadAll(db);
  size_t from = size_t(page - 1) * size_t(size), at = from;
  // The entry itself, not a longer key it begins.
  while ((at = bytes.find(key, at)) != std::string::npos && at < from + size_t(size) && bytes[at + key.size()] == '_')
    ++at;
  ASSERT_LT(at, from + size_t(size)) << key << " not in the index page";
  std::fstream f(db, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(std::streamoff(at + key.size() - 1));
  f.put(char(bytes[at + key.size() - 1] + 1));
}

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
      // Lookups go through the index: a damaged entry hid the level and the next write added a
      // second row for it.
      {"a damaged key index", [](const fs::path& db) { SpoilIndexEntry(db, "LEVEL_ID_TOTAL"); },
       {"prefs.db is unreadable (integrity check:", "moved it to"}, true, 0},
      // The right columns without the unique key: an older row for the level comes first.
      {"a table without its unique key",
       [](const fs::path& db) {
         Sql(db,
             "CREATE TABLE old(key TEXT, kind INTEGER NOT NULL, ival INTEGER, fval REAL, sval TEXT);"
             "INSERT INTO old VALUES('LEVEL_ID_TOTAL', 0, 1, NULL, NULL);"
             "INSERT INTO old SELECT key, kind, ival, fval, sval FROM kv ORDER BY rowid;"
             "DROP TABLE kv; ALTER TABLE old RENAME TO kv; PRAGMA wal_checkpoint(TRUNCATE);");
       },
       {"prefs.db is unreadable (the table has no unique key)", "moved it to"}, true, 0},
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
    if (c.keepsProgress) {
      EXPECT_EQ(Sql(db, "SELECT count(*) - count(DISTINCT key) FROM kv"), "0");  // one row a key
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

// Whether user `uid` may run `path`: every folder on the way searchable, the file executable.
bool UserCanRun(uid_t uid, const std::string& path) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(2);
    ::_exit(::access(path.c_str(), X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A store file the game may read but not write: every change would be lost, so it does not start.
// Root may write any file, so a root test runs the game as "nobody".
TEST(DamagedStore, AReadOnlyStoreIsRefusedAtStart) {
  constexpr uid_t kNobody = 65534;
  if (::geteuid() == 0 && !UserCanRun(kNobody, GameBinary()))
    GTEST_SKIP() << "user nobody cannot reach the game at " << GameBinary()
                 << " (a folder on the way is private), so root cannot be shown a read-only store";
  TempDir tmp;
  fs::path data = tmp / "data", db = data / "prefs.db";
  ASSERT_EQ(RunGame(Game(data, {"--autoplay", "1"})).code, 0);
  Sql(db, "PRAGMA wal_checkpoint(TRUNCATE)");
  Launch l = Game(data, {"--frames", "10"});
  if (::geteuid() == 0) {
    l.user = kNobody;
    fs::permissions(tmp.path(), fs::perms::all, fs::perm_options::add);  // the folder stays writable
    fs::permissions(data, fs::perms::all, fs::perm_options::add);
  }
  for (const char* f : {"prefs.db-wal", "prefs.db-shm"}) fs::remove(data / f);
  fs::permissions(db, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  std::string before = ReadAll(db);
  Outcome o = RunGame(l);
  ASSERT_TRUE(o.exited) << o.Describe();
  ASSERT_NE(o.code, 126) << "cannot run the game as nobody";
  EXPECT_EQ(o.code, 3) << o.err;
  EXPECT_NE(o.err.find("hexodus: the data folder " + data.string() + " is not writable: " + db.string() +
                       " is read-only"),
            std::string::npos)
      << o.err;
  EXPECT_EQ(ReadAll(db), before);
}

// Another process holds the store's write lock. A frame waits a few milliseconds for it at most;
// the changes stay pending and are written once the lock goes. If it never goes, the game says
// so in the window and on stderr and exits non-zero.
TEST(DamagedStore, ALockedStoreNeverStallsAFrameAndLosesNothingSilently) {
  for (bool released : {true, false}) {
    SCOPED_TRACE(released ? "lock released after the autoplay" : "lock held to the end");
    TempDir tmp;
    fs::path data = tmp / "data", db = data / "prefs.db", out = tmp / "state.json";
    Outcome warm = RunGame(Game(data, {"--autoplay", "1", "--write-log", (tmp / "w1.log").string()}));
    ASSERT_EQ(warm.code, 0) << warm.err;

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    GameProcess p(Game(data, {"--autoplay", "3", "--frames", "300", "--write-log", (tmp / "w2.log").string(),
                              "--state-out", out.string(), "--pref", "LEVEL_ID_TOTAL"}));
    // Three levels took over 20 s when each write waited out a 2 s lock.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until && p.RunFor(0.002)) {
      if (released && p.out().find("autoplay: won") != std::string::npos) break;  // now in its extra frames
    }
    if (released) sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    Outcome o = p.Finish(10);
    if (!released) sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_TRUE(o.exited) << o.Describe() << "\n" << o.err;
    EXPECT_NE(o.out.find("autoplay: won 3/3 levels"), std::string::npos) << o.out;
    std::string said = Lines(ProblemLines(o.err));
    EXPECT_NE(said.find("failed (database is locked); changes are kept in memory"), std::string::npos) << said;

    StoreState want;
    for (const char* f : {"w1.log", "w2.log"}) {
      WriteLog log = ReadWriteLog(tmp / f);
      ASSERT_EQ(log.problem, "");
      for (auto& w : log.committed) Apply(want, w);
    }
    StoreRead got = ReadStoreCopy(db, tmp / "scratch");
    ASSERT_TRUE(got.ok) << got.problem;
    EXPECT_TRUE(SameState(want, got.values)) << Differences(want, got.values);
    auto state = Snapshot(out);
    EXPECT_EQ(state["prefs"]["LEVEL_ID_TOTAL"], 5);  // what the player saw
    if (released) {
      EXPECT_EQ(o.code, 0) << o.err;
      EXPECT_EQ(std::get<int>(got.values.at("LEVEL_ID_TOTAL")), 5);
    } else {
      EXPECT_EQ(o.code, 3);
      EXPECT_NE(said.find("hexodus: "), std::string::npos);
      EXPECT_NE(said.find("could not be written (database is locked); they are lost"), std::string::npos) << said;
      EXPECT_EQ(std::get<int>(got.values.at("LEVEL_ID_TOTAL")), 2);
      EXPECT_NE(state["open_windows"].dump().find("CVMsgTipWindow"), std::string::npos) << state["open_windows"];
    }
  }
}

// The map a stored map number wraps round to, then the next one, which a won level moves to.
static long long MapAfterWin(long long stored, int maps) {
  long long wrapped = ((stored - 1) % maps + maps) % maps + 1;
  return wrapped % maps + 1;
}

// Numbers in the store that no game could have written come back into their ranges, with a
// warning: the map wraps round as after a win, the level count stays far from overflow, item
// counts are never negative, and a number wider than 32 bits is held, not cut.
TEST(DamagedStore, StoredNumbersOutOfRangeAreBroughtBackIntoIt) {
  struct Case {
    const char* key;
    long long stored;
    const char* field;  // in the snapshot after one won level
    std::function<long long(int maps)> reads;  // what it reads after the win
    const char* says;
  };
  const std::vector<Case> cases{
      {"LEVEL_ID_MAP", 41, "level_map", [](int maps) { return MapAfterWin(41, maps); }, "not a map"},
      {"LEVEL_ID_MAP", 999, "level_map", [](int maps) { return MapAfterWin(999, maps); }, "not a map"},
      {"LEVEL_ID_MAP", 0, "level_map", [](int maps) { return MapAfterWin(0, maps); }, "not a map"},
      {"LEVEL_ID_MAP", -2147483648LL, "level_map", [](int maps) { return MapAfterWin(-2147483648LL, maps); },
       "not a map"},
      {"LEVEL_ID_TOTAL", 2147483647, "level_total", [](int) { return 1000000001; }, "outside 1 to 1000000000"},
      {"LEVEL_ID_TOTAL", 99999999999LL, "level_total", [](int) { return 1000000001; }, "holds 99999999999"},
      {"LEVEL_ID_TOTAL", 0, "level_total", [](int) { return 2; }, "outside 1 to 1000000000"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.key, c.stored));
    TempDir tmp;
    fs::path data = tmp / "data", db = data / "prefs.db", out = tmp / "state.json";
    ASSERT_EQ(RunGame(Game(data, {"--frames", "1"})).code, 0);
    Sql(db, fmt::format("INSERT OR REPLACE INTO kv(key, kind, ival) VALUES('{}', 0, {});"
                        "INSERT OR REPLACE INTO kv(key, kind, ival) VALUES('GameItem_Clear', 0, -5)",
                        c.key, c.stored));
    Outcome o = RunGame(Game(data, {"--autoplay", "1", "--state-out", out.string()}));
    ASSERT_TRUE(o.exited) << o.Describe();
    EXPECT_FALSE(ReportsFault(o.err)) << o.err;
    EXPECT_EQ(o.code, 0) << o.err;
    std::string said = Lines(ProblemLines(o.err));
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_NE(said.find("\"GameItem_Clear\" is -5, outside 0 to"), std::string::npos) << said;
    auto state = Snapshot(out);
    EXPECT_EQ(state[c.field].get<long long>(), c.reads(state["max_level_count"].get<int>())) << state.dump();
    EXPECT_GT(state["left_moves"].get<int>(), 0);  // a board to play, not an empty one
  }
}
