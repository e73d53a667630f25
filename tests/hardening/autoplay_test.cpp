// A long headless session through the executable, with the solver tapping every level. In the
// sanitizer build (the asan preset) this is the run that shows the game clean: the executable is
// built with the same sanitizers, so a leak, a bad access or undefined behaviour fails it.
//
// HEXODUS_AUTOPLAY_LEVELS sets the number of levels (default 10; 40, all the maps, takes about
// half a minute under the sanitizers).
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "engine/fixtures/temp_dir.h"
#include "support/run_game.h"
#include "hardening/store_check.h"

using namespace testsupport;
using namespace hardening;

TEST(Autoplay, ASessionOfManyLevelsRunsClean) {
  const char* env = std::getenv("HEXODUS_AUTOPLAY_LEVELS");
  const int levels = env && *env ? std::atoi(env) : 10;
  testing_support::TempDir tmp;
  Launch l;
  l.args = {"--headless", "--autoplay", std::to_string(levels), "--data-dir", (tmp / "data").string(), "--seed", "1",
            "--today", "2024-03-01"};
  Outcome o = RunGame(l, 600);
  ASSERT_TRUE(o.exited) << o.Describe() << "\n" << o.err;
  EXPECT_FALSE(ReportsFault(o.err)) << o.err;
  EXPECT_EQ(o.code, 0) << o.out << o.err.substr(o.err.size() > 4000 ? o.err.size() - 4000 : 0);
  EXPECT_NE(o.out.find(fmt::format("autoplay: won {0}/{0} levels", levels)), std::string::npos) << o.out;
}

// Ctrl-C or SIGTERM ends every kind of run within a frame, as a stop of the plain loop does:
// exit 0, the store holding every write the run reported.
TEST(Autoplay, AStopSignalEndsEveryKindOfRunWithTheStoreWritten) {
  testing_support::TempDir tmp;
  auto script = tmp.Write("long.txt", "wait 100000\n");
  struct Case {
    const char* name;
    std::vector<std::string> run;
    int sig;
  };
  const std::vector<Case> cases{
      {"plain loop", {"--seconds", "100000"}, SIGINT},
      {"autoplay", {"--autoplay", "100000"}, SIGINT},
      {"autoplay", {"--autoplay", "100000"}, SIGTERM},
      {"script", {"--input", script.string()}, SIGTERM},
      {"script", {"--input", script.string()}, SIGINT},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(fmt::format("{}, signal {}", c.name, c.sig));
    auto data = tmp / "data", log = tmp / "writes.log";
    std::filesystem::remove_all(data);
    std::filesystem::remove(log);
    Launch l;
    l.args = {"--headless", "--data-dir", data.string(), "--seed", "1", "--today", "2024-03-01", "--write-log",
              log.string()};
    l.args.insert(l.args.end(), c.run.begin(), c.run.end());
    GameProcess p(l);
    ASSERT_TRUE(p.RunFor(1.5)) << "ended by itself";
    p.Signal(c.sig);
    Outcome o = p.Finish(10);  // the bad case ran on for hours
    ASSERT_TRUE(o.exited) << o.Describe() << "\n" << o.err;
    EXPECT_EQ(o.code, 0) << o.err;
    StoreState want;
    WriteLog w = ReadWriteLog(log);
    ASSERT_EQ(w.problem, "");
    EXPECT_TRUE(w.inFlight.empty());
    for (auto& e : w.committed) Apply(want, e);
    StoreRead got = ReadStoreCopy(data / "prefs.db", tmp / "scratch");
    ASSERT_TRUE(got.ok) << got.problem;
    EXPECT_TRUE(SameState(want, got.values)) << Differences(want, got.values);
  }
}
