/*
 * Runs one shared list of checks against the preference stores, in memory and in SQLite, then
 * tests what only the file-backed store has to do: outlive a killed process, keep odd keys apart,
 * replace a damaged file and carry on when writes fail. What reached the disk is proved by opening
 * another store on the same path, so values held in memory by the first cannot hide a missing
 * write. The last two tests cover the store belonging to the current engine and the choice of the
 * data folder.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <functional>

#include "engine/engine.h"
#include "engine/paths.h"
#include "engine/prefs.h"
#include "engine/fixtures/temp_dir.h"
#include "support/fault_watch.h"

using namespace engine;
using testing_support::ReadAll;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {
// Leaves the store holding only "after" = 1, which the caller that reopens the file relies on.
void ExpectKindsAndDefaults(PreferenceStore& s) {
  s.SetInt("i", -7);
  s.SetFloat("f", 0.1f);
  s.SetString("s", "text");
  EXPECT_EQ(s.GetInt("i"), -7);
  // Compared exactly: a float widened to double and narrowed again gives the same float, so a REAL
  // column loses nothing.
  EXPECT_EQ(s.GetFloat("f"), 0.1f);
  EXPECT_EQ(s.GetString("s"), "text");
  // Read as another kind, or missing: the caller's default.
  EXPECT_EQ(s.GetFloat("i", 2.5f), 2.5f);
  EXPECT_EQ(s.GetString("i", "d"), "d");
  EXPECT_EQ(s.GetInt("f", 3), 3);
  EXPECT_EQ(s.GetInt("s", 4), 4);
  EXPECT_EQ(s.GetInt("missing", 9), 9);
  EXPECT_EQ(s.GetString("missing"), "");
  s.SetString("i", "now text");  // a key changes kind when rewritten
  EXPECT_EQ(s.GetInt("i", 1), 1);
  EXPECT_EQ(s.GetString("i"), "now text");

  EXPECT_TRUE(s.HasKey("f"));
  s.DeleteKey("f");
  EXPECT_FALSE(s.HasKey("f"));
  s.DeleteKey("never there");
  s.DeleteAll();
  EXPECT_FALSE(s.HasKey("i"));
  EXPECT_FALSE(s.HasKey("s"));
  s.SetInt("after", 1);
  EXPECT_EQ(s.GetInt("after"), 1);
}

// The ASSERT macros return from the function when they fail, so this has to be void.
void KillAfterWrites(const std::string& path) {
  // The child writes and dies at once: no destructor, no Save, no close.
  pid_t pid = fork();
  if (pid == 0) {
    ScopedLogCapture quiet;
    // Allocated with new and never deleted, so no destructor can flush or close anything on the
    // way out.
    auto* s = new SqlitePreferenceStore(path);
    s->SetInt("Gold", 42);
    s->SetString("LastSignedTime", "1/2/2024 12:00:00 AM");
    s->SetFloat("Volume", 0.75f);
    raise(SIGKILL);
    // Reached only if the signal did not end the child; the parent then sees a normal exit and its
    // WIFSIGNALED check fails.
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}
}  // namespace

TEST(Prefs, KindsDefaultsAndDeletesInBothStores) {
  {
    MemoryPreferenceStore m;
    ExpectKindsAndDefaults(m);
  }
  TempDir tmp;
  {
    SqlitePreferenceStore s((tmp / "prefs.db").string());
    ExpectKindsAndDefaults(s);
    s.SetFloat("f", 1.25f);
    EXPECT_TRUE(s.healthy());
  }
  SqlitePreferenceStore again((tmp / "prefs.db").string());
  EXPECT_EQ(again.GetInt("after"), 1);
  EXPECT_EQ(again.GetFloat("f"), 1.25f);
  EXPECT_FALSE(again.HasKey("i"));
}

TEST(Prefs, WritesSurviveAKilledProcess) {
  TempDir tmp;
  std::string path = (tmp / "prefs.db").string();
  KillAfterWrites(path);
  SqlitePreferenceStore s(path);
  EXPECT_TRUE(s.healthy());
  EXPECT_EQ(s.GetInt("Gold"), 42);
  EXPECT_EQ(s.GetString("LastSignedTime"), "1/2/2024 12:00:00 AM");
  EXPECT_EQ(s.GetFloat("Volume"), 0.75f);
}

TEST(Prefs, KeysAreStoredVerbatim) {
  TempDir tmp;
  std::string path = (tmp / "prefs.db").string();
  // The explicit length 6 keeps the zero byte and the "in" after it; built from the bare literal,
  // the key would end at "nul".
  const std::vector<std::string> keys{"'; DROP TABLE kv; --", "a\"b'c", "", "键 名", std::string("nul\0in", 6),
                                      "%", "_"};
  {
    SqlitePreferenceStore s(path);
    for (auto& k : keys) s.SetString(k, "v:" + k);
    // Under LIKE matching the stored "_" or "%" would match the one-letter "x".
    EXPECT_FALSE(s.HasKey("x"));  // "%" and "_" match only themselves
  }
  SqlitePreferenceStore s(path);
  for (auto& k : keys) EXPECT_EQ(s.GetString(k), "v:" + k) << k;
  // Taken as a pattern, this delete would remove "_" and the other keys too.
  s.DeleteKey("%");
  EXPECT_TRUE(s.HasKey("_"));
  EXPECT_FALSE(s.HasKey("%"));
}

TEST(Prefs, UnreadableFileIsMovedAsideAndAFreshStoreStarts) {
  testsupport::ExpectError("is unreadable");
  struct Case {
    const char* name;
    std::function<void(const std::string&)> spoil;
    bool movedAside;
  };
  std::vector<Case> cases{
      {"garbage", [](const std::string& p) { std::ofstream(p, std::ios::binary) << std::string(3000, '\x5a'); }, true},
      {"damaged pages",
       [](const std::string& p) {
         {
           // A real database is built and closed first, with 300 values of 100 characters so that
           // it spans many pages.
           SqlitePreferenceStore s(p);
           for (int i = 0; i < 300; ++i) s.SetString("key" + std::to_string(i), std::string(100, 'x'));
           s.Save();
         }
         // Opening with both in and out keeps the contents; out alone would truncate the file.
         std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
         // With SQLite's default 4096-byte pages, the 4000 bytes written from offset 4104 end at
         // 8103, inside the second page. The header in the first page stays intact, so the file
         // still looks like a database.
         f.seekp(4096 + 8);
         f << std::string(4000, '\xff');
       },
       true},
      {"zero length", [](const std::string& p) { std::ofstream(p, std::ios::binary).flush(); }, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedLogCapture logs;
    TempDir tmp;
    std::string path = (tmp / "prefs.db").string();
    c.spoil(path);
    // Read before the store opens the path, to compare with the file moved aside.
    std::string before = ReadAll(path);
    {
      SqlitePreferenceStore s(path);
      EXPECT_TRUE(s.healthy());
      EXPECT_FALSE(s.HasKey("key1"));
      s.SetInt("Gold", 5);
    }
    EXPECT_EQ(fs::exists(path + ".corrupt-1"), c.movedAside);
    EXPECT_EQ(logs.Contains(LogLevel::Error, "moved it to " + path + ".corrupt-1"), c.movedAside);
    if (c.movedAside) {
      EXPECT_EQ(ReadAll(path + ".corrupt-1"), before);  // kept as it was, for a look
    }
    SqlitePreferenceStore s(path);
    EXPECT_EQ(s.GetInt("Gold"), 5);
  }
  // A second bad file does not overwrite the first one moved aside.
  ScopedLogCapture logs;
  TempDir tmp;
  std::string path = (tmp / "prefs.db").string();
  for (int i = 0; i < 2; ++i) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // store opens it. The second pass overwrites the fresh database left by the first.
    std::ofstream(path, std::ios::binary) << "not a database " << i;
    SqlitePreferenceStore s(path);
  }
  EXPECT_EQ(ReadAll(path + ".corrupt-1"), "not a database 0");
  EXPECT_EQ(ReadAll(path + ".corrupt-2"), "not a database 1");
}

TEST(Prefs, UnusableFolderOrFailedWritesKeepValuesInMemory) {
  testsupport::ExpectError("cannot be opened");
  testsupport::ExpectError("failed (no such table: kv)");
  testsupport::ExpectError("could not be written");
  ScopedLogCapture logs;
  TempDir tmp;
  tmp.Write("file", "a file, not a folder");
  // "file" is a regular file, so nothing can be created beneath it.
  SqlitePreferenceStore nowhere((tmp / "file/prefs.db").string());
  EXPECT_FALSE(nowhere.healthy());
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "values are kept in memory only"));
  ExpectKindsAndDefaults(nowhere);

  // A write the file refuses (here: its table vanished under it) is logged once; the game
  // still reads what it wrote.
  std::string path = (tmp / "prefs.db").string();
  SqlitePreferenceStore s(path);
  s.SetInt("Kept", 1);
  ASSERT_TRUE(s.healthy());
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "DROP TABLE kv", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  // Drops earlier messages, so the count below covers just the three changes that follow.
  logs.sink().Clear();
  s.SetInt("Gold", 10);
  s.SetString("Name", "x");
  s.DeleteKey("Kept");
  EXPECT_FALSE(s.healthy());
  EXPECT_EQ(logs.Count("changes are kept in memory"), 1);
  EXPECT_EQ(s.GetInt("Gold"), 10);
  EXPECT_EQ(s.GetString("Name"), "x");
  EXPECT_FALSE(s.HasKey("Kept"));
  // The table is still gone, so this Save cannot succeed, and it must not lose the values held in
  // memory.
  s.Save();
  EXPECT_EQ(s.GetInt("Gold"), 10);

  // Once the file takes writes again, Save writes what was kept in memory.
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // The new table holds "Kept" again, so the last check passes only if Save also carries out the
  // delete that failed earlier, not just the two writes.
  ASSERT_EQ(sqlite3_exec(other,
                         "CREATE TABLE kv(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, ival INTEGER, fval REAL, sval TEXT);"
                         "INSERT INTO kv VALUES('Kept', 0, 1, NULL, NULL)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(other);
  s.Save();
  SqlitePreferenceStore reopened(path);
  EXPECT_EQ(reopened.GetInt("Gold"), 10);
  EXPECT_EQ(reopened.GetString("Name"), "x");
  EXPECT_FALSE(reopened.HasKey("Kept"));
}

TEST(Prefs, EachEngineHasItsOwnStoreMemoryByDefault) {
  // Held outside the engine's scope so the store outlives it; otherwise a new store could land at
  // the same address and confuse the pointer comparison below.
  auto installed = std::make_shared<MemoryPreferenceStore>();
  {
    Engine e;
    EXPECT_TRUE(dynamic_cast<MemoryPreferenceStore*>(&Prefs::Get()));
    Prefs::Get().SetInt("a", 1);
    Prefs::Install(installed);
    EXPECT_EQ(&Prefs::Get(), installed.get());
    EXPECT_FALSE(Prefs::Get().HasKey("a"));
  }
  Engine fresh;
  EXPECT_NE(&Prefs::Get(), installed.get());
  EXPECT_FALSE(Prefs::Get().HasKey("a"));
}

TEST(Paths, DataFolderFromOverrideOrXdgAndCreated) {
  TempDir tmp;
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied because setenv may invalidate the pointer from getenv; afterwards old only tells
  // whether the variable was set.
  std::string saved = old ? old : "";
  fs::path dir;
  setenv("XDG_DATA_HOME", (tmp / "xdg").c_str(), 1);
  ASSERT_TRUE(Paths::DataDir(dir));
  EXPECT_EQ(dir, tmp / "xdg/hexodus");
  EXPECT_TRUE(fs::is_directory(dir));

  setenv("XDG_DATA_HOME", "relative/path", 1);  // ignored, as the XDG rules say
  EXPECT_EQ(Paths::DataDirCandidate().filename(), "hexodus");
  EXPECT_NE(Paths::DataDirCandidate(), fs::path("relative/path/hexodus"));

  Paths::SetDataDir(tmp / "chosen/deeper");
  ASSERT_TRUE(Paths::DataDir(dir));
  EXPECT_EQ(dir, tmp / "chosen/deeper");
  // A regular file where a parent folder is needed makes creation fail, and the error has to name
  // the path.
  tmp.Write("blocker", "");
  Paths::SetDataDir(tmp / "blocker/data");
  std::string error;
  EXPECT_FALSE(Paths::DataDir(dir, &error));
  EXPECT_NE(error.find("blocker"), std::string::npos);
  Paths::SetDataDir({});
  // A variable that was absent is removed again, since set-but-empty is a different state for
  // later tests in this process.
  if (old)
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}
